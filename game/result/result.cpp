// result.cpp -- the result scene: the score, the verdict, the judgement figures and the ranking;
// Tab on the complete result shows the play's timing page
#include "result/result.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "kit.h"
#include "play/playoptions.h"
#include "play/playresult.h"
#include "replay/replay.h"
#include "replay/timing.h"
#include "shell/shell.h"
#include "songs/songs.h"

// Shows a finished play's result as one timeline driven by a frame counter. ResultInit resets the
// shared state, completes the miss count and fixes the verdict; ResultStep then runs once a frame
// and compares the counter with fixed frame numbers to decide what falls in, fades, counts up or
// sounds. The score is entered in the ranking on frame 0, long before the table is drawn. A button
// press first jumps to the finished picture, and a later one, or the timeline's end, returns to
// the title.
ResultState resultState;

namespace {

// The target lies past kSkipBefore, so the next press after a skip ends the scene instead of
// skipping again. It also lies past the last entrance and flash.
constexpr int kSkipTarget = 1001;
constexpr int kSkipBefore = 1000;
constexpr int kEndFrame = 2200;
constexpr int kButtonsFrom = 120;
constexpr int kBarWidth = 704;
constexpr int kScoreDigits = 9;
constexpr int kFigureDigits = 4;

// Comet colours by index: the lane colours.
const int kCometColour[5][3] = {
    {255, 0, 0}, {255, 128, 0}, {255, 255, 0}, {0, 255, 0}, {0, 0, 255}};

// PlayScreenshot uses 0 for no picture; -1 is turned away as well, so neither is drawn or freed.
bool HoldsImage(int handle) { return handle != 0 && handle != -1; }

// Without a song the rate is 0, which makes any score above 0 a clear.
std::int32_t ClearRateOfPlay() {
  const SongEntry* song = resultState.playedSong;
  return song != nullptr ? song->clearRate[resultState.playedLevel] : 0;
}

// The height is left to the caller: ResultInit scatters the pieces over the screen, while
// StepConfetti puts a fallen one back above the top.
void RestartConfetti(ConfettiPiece& piece) {
  piece.x = static_cast<float>(GameRandom() % kScreenWidth);
  piece.r = GameRandom() % 256;
  piece.g = GameRandom() % 256;
  piece.b = GameRandom() % 256;
}

void StepComets(int t) {
  // Every 120 frames, from frame 0 on, one free comet starts; the break limits it to one, and when
  // none is free nothing happens.
  if (t % 120 == 0) {
    for (Comet& c : resultState.comets) {
      if (c.direction != -1) continue;
      c.direction = GameRandom() % 4;
      // Directions 0 to 3 travel right, left, down and up, each starting beyond the edge it comes
      // from.
      if (c.direction == 0) c.x = -256, c.y = GameRandom() % 736;
      if (c.direction == 1) c.x = kScreenWidth, c.y = GameRandom() % 736;
      if (c.direction == 2) c.y = -128, c.x = GameRandom() % kScreenWidth;
      if (c.direction == 3) c.y = 896, c.x = GameRandom() % kScreenWidth;
      c.colour = GameRandom() % 5;
      break;
    }
  }
  kit::SetBlend(kit::BlendAlpha, 128);
  for (Comet& c : resultState.comets) {
    if (c.direction == -1) continue;
    const int* rgb = kCometColour[c.colour];
    kit::SetColourMultiplier(rgb[0], rgb[1], rgb[2]);
    // The copy outlives the reset to -1 below. Without it, a vertical comet would be drawn
    // unrotated in its last frame.
    int direction = c.direction;
    // A comet that leaves the screen in this frame is still drawn once.
    if (direction == 0 && ++c.x > 1280) c.direction = -1;
    if (direction == 1 && --c.x < -256) c.direction = -1;
    if (direction == 2 && ++c.y > 896) c.direction = -1;
    if (direction == 3 && --c.y < -128) c.direction = -1;
    if (direction <= 1)
      kit::DrawImage(c.x, c.y, Assets.comet, true);
    else
      kit::DrawImageRotated(c.x, c.y, 1.0, kPi / 2, Assets.comet, true);
    kit::SetColourMultiplier(255, 255, 255);
  }
  kit::SetBlend(kit::BlendOpaque, 0);
}

void StepConfetti() {
  for (ConfettiPiece& piece : resultState.confetti) {
    if (piece.y > kScreenHeight) {
      piece.y = -100;
      RestartConfetti(piece);
    }
    kit::SetColourMultiplier(piece.r, piece.g, piece.b);
    // The height is read as degrees, and its sine, -1 to 1, serves as an angle in radians for both
    // swing and tilt. At y 90 the angle is 1, which shifts the piece about 84 right and 54 down.
    double a = std::sin(piece.y / 57.29577951308232);
    kit::DrawImageRotatedF(static_cast<float>(piece.x + 100 * std::sin(a)),
                           static_cast<float>(piece.y + 100 * std::cos(a)), 1.0, a,
                           Assets.paperPiece, true);
    piece.y += 1;
  }
  kit::SetColourMultiplier(255, 255, 255);
}

// The fall of a panel that drops in from above: 0 once it has landed at frame `land`.
double Drop(int t, int land) { return t < land ? (t - land) * (t - land) / 12.0 : 0.0; }

// Digits of value, ones digit at onesX and each higher one `pitch` pixels to the left.
void DrawDigits(std::int64_t value, int digits, int onesX, int y, const int (&cells)[10]) {
  // The value must not be negative, since its remainder indexes cells directly; callers clamp it
  // to 0 first. Leading zeros are drawn and digits beyond the count are dropped.
  for (int p = 0; p < digits; ++p) {
    kit::DrawImage(onesX - 24 * p, y, cells[value % 10], true);
    value /= 10;
  }
}

// The opening height of a judgement label that starts opening at frame `from`.
double LabelHalfHeight(int t, int from) {
  if (t < from) return 0;
  // The opening speeds up and meets the full size exactly: 5 at five frames, 16.2 at nine, and 20
  // at ten.
  if (t < from + 10) return (t - from) * (t - from) / 5.0;
  return 20;
}

void DrawLabels(int t) {
  for (int k = 0; k < 3; ++k) {
    float c = static_cast<float>(356 + 50 * k);
    // The six labels open three frames apart, down the left column from 580 to 586, then down the
    // right from 589 to 595.
    float h = static_cast<float>(LabelHalfHeight(t, 580 + 3 * k));
    if (h > 0) kit::DrawImageStretchedF(184, c - h, 384, c + h, Assets.gradeLabels[k], true);
    h = static_cast<float>(LabelHalfHeight(t, 589 + 3 * k));
    if (h > 0) kit::DrawImageStretchedF(510, c - h, 710, c + h, Assets.gradeLabels[k + 3], true);
  }
}

void DrawFigures(int t) {
  // The fade runs from 0 at frame 700 to 252 at 763; one frame later the formula would give 256,
  // so plain drawing takes over.
  if (t < 764) kit::SetBlend(kit::BlendAlpha, 4 * t - 2800);
  const std::int32_t right[3] = {playResult.gradeCount[3], playResult.missCount,
                                 playResult.maxCombo};
  for (int k = 0; k < 3; ++k) {
    int y = 336 + 50 * k;
    DrawDigits(std::max(playResult.gradeCount[k], 0), kFigureDigits, 456, y, Assets.figureDigits);
    DrawDigits(std::max(right[k], 0), kFigureDigits, 782, y, Assets.figureDigits);
  }
  if (t < 764) kit::SetBlend(kit::BlendOpaque, 0);
}

// The play as written enters the song's ranking; at another rate, the rate's own.
void EnterPlayRanking() {
  const SongEntry& song = *resultState.playedSong;
  if (PlaysAsWritten(playOptions)) {
    UpdateRanking(song, resultState.playedLevel, playResult.score);
    return;
  }
  // A modded play enters nothing; the level's own three best are shown as they are.
  if (HasMods(playOptions)) {
    ShowRanking(song, resultState.playedLevel);
    return;
  }
  UpdateRateRanking(song, resultState.playedLevel, playOptions.ratePercent, playResult.score);
}

// Beside the ranking, how the play differed from the level as written; nothing when it did not.
void DrawPlayedMarks() {
  if (PlaysAsWritten(playOptions)) return;
  const unsigned gold = kit::Colour(236, 200, 110);
  const unsigned dim = kit::Colour(190, 196, 230);
  constexpr int kLeft = 690, kPitch = 28;
  int y = 548;
  if (playOptions.ratePercent != kPlainRatePercent) {
    char rate[16] = {};
    FormatRate(playOptions.ratePercent, rate, sizeof rate);
    char text[64] = {};
    std::snprintf(text, sizeof text, "速さ %s%s", rate, Options.pitchKept ? "  ピッチ維持" : "");
    kit::DrawText(kLeft, y, text, gold, Assets.font24);
    y += kPitch;
    // The windows are the chart's ticks, so a faster rate judges tighter in real time.
    kit::DrawText(kLeft, y, "判定幅は譜面の tick のまま", dim, Assets.font24);
    y += kPitch;
    kit::DrawText(kLeft, y, "windows in chart ticks", dim, Assets.font24);
    y += kPitch;
  }
  char lines[kModLines][kModLineBytes] = {};
  const int count = DescribeMods(playOptions, false, lines);
  for (int i = 0; i < count; i++, y += kPitch)
    kit::DrawText(kLeft, y, lines[i], gold, Assets.font24);
  kit::DrawText(kLeft, y, HasMods(playOptions) ? "ランキング対象外" : "この速さの自己ベスト", dim,
                Assets.font24);
  kit::DrawText(kLeft, y + kPitch, HasMods(playOptions) ? "not ranked" : "best three at this rate",
                dim, Assets.font24);
}

// Under the marks: that this was a replay, and whether it reached the score it keeps.
void DrawWatchedMarks() {
  const ReplayResult& kept = replayWatch.replay.result;
  bool same = kept.score == playResult.score && kept.missCount == playResult.missCount &&
              kept.maxCombo == playResult.maxCombo;
  for (int g = 0; g < 4; g++) same = same && kept.gradeCount[g] == playResult.gradeCount[g];
  constexpr int kLeft = 690;
  kit::DrawText(kLeft, 690, "リプレイ REPLAY", kit::Colour(236, 200, 110), Assets.font24);
  char text[96] = {};
  if (same) {
    std::snprintf(text, sizeof text, "記録と一致 the kept score");
  } else {
    std::snprintf(text, sizeof text, "記録と違います kept: %d", kept.score);
  }
  kit::DrawText(kLeft, 718, text, same ? kit::Colour(190, 196, 230) : kit::Colour(255, 110, 110),
                Assets.font24);
}

void DrawRanking(int t) {
  // The panel first appears in the frame after the white flash peaks, which hides its sudden
  // arrival.
  if (t > 856) {
    kit::DrawImage(153, 540, Assets.rankingPanel, true);
    for (int r = 0; r < 3; ++r)
      DrawDigits(std::max(RankingTable[resultState.playedLevel][r], 0), kScoreDigits, 432,
                 554 + 64 * r, Assets.figureDigits);
  }
  // The flash rises from 0 at frame 824 to full white at 856 and is gone again by 888.
  kit::SetBlend(kit::BlendAdd, 255 - std::min(8 * std::abs(856 - t), 255));
  kit::DrawBox(0, 0, kScreenWidth, kScreenHeight, kit::Colour(255, 255, 255), true);
  kit::SetBlend(kit::BlendOpaque, 0);
}

void DrawOpeningFade(int t) {
  // The last play picture darkens over 60 frames, the screen stays black for 60 more, then the
  // black thins out to show the scene. The middle stretch sets no blend and relies on the opaque
  // mode StepComets leaves.
  if (t < 60) {
    if (HoldsImage(PlayScreenshot)) kit::DrawImage(0, 0, PlayScreenshot, false);
    kit::SetBlend(kit::BlendAlpha, t * 255 / 60);
  } else if (t >= 120) {
    kit::SetBlend(kit::BlendAlpha, 255 + (120 - t) * 255 / 60);
  }
  kit::DrawBox(0, 0, kScreenWidth, kScreenHeight, kit::Colour(0, 0, 0), true);
  kit::SetBlend(kit::BlendOpaque, 0);
}

}  // namespace

// The comparison is strict and uses whole numbers in 64 bits: with a rate of 7500 and a maxScore
// of 1000000, 750000 fails and 750001 clears.
bool IsCleared(std::int32_t score, std::int32_t clearRate, std::int32_t maxScore) {
  return std::int64_t{score} * 10000 > std::int64_t{clearRate} * maxScore;
}

// Unlike IsCleared, this accepts a score equal to the threshold, as the play screen's gauge does.
bool ReachesThreshold(double shownScore, std::int32_t clearRate, std::int32_t maxScore) {
  // The product is a whole number, so comparing it with the floor of the exact shown x 10000
  // (well inside a double's 53 bits) decides C <= shown exactly.
  double scaled = std::floor(shownScore * 10000.0);
  return std::int64_t{clearRate} * maxScore <= static_cast<std::int64_t>(scaled);
}

int VerdictCell(bool isCleared, std::int32_t maxCombo, std::int32_t noteCount) {
  if (!isCleared) return 1;
  // The play's combo leaves out the chart's first note.
  return std::int64_t{maxCombo} + 1 >= noteCount ? 2 : 0;
}

void ResultInit() {
  // Every comet free; their places are set when they start.
  resultState = ResultState{};
  timingPage = TimingPage{};
  timingPage.tabWasDown = kit::CheckKey(kit::KeyTab) == 1;
  for (ConfettiPiece& piece : resultState.confetti) {
    piece.y = static_cast<float>(GameRandom() % kScreenHeight);
    RestartConfetti(piece);
  }
  playResult.missCount += CountUnhitNotes();
  FinishPlayTiming();
  resultState.playedSong = CurrentSongEntry();
  resultState.playedLevel = CurrentLevelIndex();
  resultState.cleared = playOptions.noFail || IsCleared(playResult.score, ClearRateOfPlay(),
                                                        std::max(ChartMaxScore(), 1));
}

void ResultStep() {
  const int t = resultState.frame;
  // A watched replay's result is left with Escape too, back to its list.
  if (WatchingReplay() && kit::CheckKey(kit::KeyEscape) == 1) {
    FreePlayScreenshot();
    kit::StopSound(Assets.soundResult);
    kit::StopSound(Assets.soundFanfare);
    SceneCode = SceneReplaysInit;
    return;
  }
  // The timing page stands over the complete result, which waits for it.
  if (TimingPageOpens(t >= kSkipBefore) || timingPage.open) {
    TimingPageStep();
    return;
  }
  const std::int32_t maxScore = std::max(ChartMaxScore(), 1);

  kit::DrawImage(0, 0, Assets.titleSky, true);
  StepComets(t);
  StepConfetti();

  kit::SetClip(0, 280, kScreenWidth, kScreenHeight);
  if (t >= 270)
    kit::DrawImageF(153, static_cast<float>(287 - Drop(t, 330)), Assets.judgePanel, true);
  kit::ResetClip();
  if (t >= 180)
    kit::DrawImageF(107, static_cast<float>(83 - Drop(t, 240)), Assets.scorePanel, true);

  if (t >= 400) {
    resultState.ShownScore =
        std::min(resultState.ShownScore + maxScore / 128.0f, static_cast<float>(playResult.score));
    int width = static_cast<int>(
        std::min(kBarWidth * static_cast<double>(resultState.ShownScore) / maxScore,
                 static_cast<double>(kBarWidth)));
    int bar = ReachesThreshold(resultState.ShownScore, ClearRateOfPlay(), maxScore)
                  ? Assets.scoreBarAboveLine
                  : Assets.scoreBar;
    if (width > 0) kit::DrawImagePart(149, 116, 0, 0, width, 61, bar, true);
  }
  if (t >= 180) {
    int y = 218 - static_cast<int>(Drop(t, 240));
    DrawDigits(std::max(static_cast<std::int64_t>(resultState.ShownScore), std::int64_t{0}),
               kScoreDigits, 344, y, Assets.scoreDigits);
  }
  if (t >= 528) {
    double scale = std::min((t - 528) / 15.0, 1.0);
    int cell = VerdictCell(resultState.cleared, playResult.maxCombo, ChartNoteCount());
    kit::DrawImageRotated(700, 230, scale, 0.0, Assets.verdicts[cell], true);
  }
  if (t == 538) kit::PlaySound(Assets.soundVerdict, kit::PlayOnce, true);
  if (t == 568 && resultState.cleared) kit::PlaySound(Assets.soundFanfare, kit::PlayOnce, true);
  if (t >= 580) DrawLabels(t);
  if (t >= 700) DrawFigures(t);
  // A watched replay enters nothing: it shows the level's three best as they are.
  if (t == 0 && resultState.playedSong != nullptr && WatchingReplay()) {
    ShowRanking(*resultState.playedSong, resultState.playedLevel);
  } else if (t == 0 && resultState.playedSong != nullptr) {
    // The timing first: when both fail, the line over the result names the scores.
    SavePlayTiming(*resultState.playedSong, resultState.playedLevel,
                   CurrentTimingPlay(playResult.score));
    SaveRecordedReplay(*resultState.playedSong, resultState.playedLevel);
    EnterPlayRanking();
    // The whole library keeps each play beside the ranking; the first 16 keep the ranking alone.
    if (LibraryMode())
      RecordPlay(resultState.playedSong->folder, resultState.playedLevel, playResult.score,
                 static_cast<std::int64_t>(std::time(nullptr)));
  }
  if (t >= 824) DrawRanking(t);
  if (t >= 580) DrawPlayedMarks();
  if (t >= 580 && WatchingReplay()) DrawWatchedMarks();
  if (t < 180) DrawOpeningFade(t);

  if (AskButton(kQueryAnyPress) && t > kButtonsFrom) {
    if (t < kSkipBefore) {
      resultState.ShownScore = static_cast<float>(playResult.score);
      resultState.frame = kSkipTarget;
      return;
    }
    resultState.frame = kEndFrame;
  }
  if (resultState.frame == kEndFrame) {
    FreePlayScreenshot();
    // A watched replay goes back to its list.
    SceneCode = WatchingReplay() ? SceneReplaysInit : SceneTitleInit;
    kit::StopSound(Assets.soundResult);
    kit::StopSound(Assets.soundFanfare);
  }
  if (t == kButtonsFrom) kit::PlaySound(Assets.soundResult, kit::PlayLoop, true);
  ++resultState.frame;
}
