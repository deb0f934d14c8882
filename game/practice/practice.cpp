// practice.cpp -- the practice set-up: the section on a density graph, loop, rate and mods, and
// the last practice play's section result
#include "practice/practice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit.h"
#include "play/play.h"

PracticeState practiceState;

namespace {

const unsigned kWhite = kit::Colour(255, 255, 255);
const unsigned kGold = kit::Colour(236, 200, 110);
const unsigned kDim = kit::Colour(170, 178, 214);
constexpr int kRowTop = 150;
constexpr int kRowPitch = 34;
constexpr int kLabelLeft = 96;
constexpr int kValueLeft = 420;
constexpr int kGraphLeft = 96, kGraphTop = 470, kGraphWidth = 832, kGraphHeight = 90;
constexpr int kResultTop = 590;
constexpr int kRepeatAfterFrames = 20;
constexpr int kCoarseSteps = 10;  // a step with Shift held
// Ticks a second of the chart's time (44.1 kHz music: 441 sample frames a tick).
constexpr int kTicksPerSecond = 100;
constexpr int kTenthTicks = kTicksPerSecond / 10;
constexpr int kBeatsPerMeasure = 4;

bool Edge(const char now[kit::kKeyCount], int key) {
  return now[key] != 0 && practiceState.keysBefore[key] == 0;
}

int StepCount(const PracticeState& s) {
  return std::max(1, (s.lastTick - s.firstTick + s.stepTicks - 1) / s.stepTicks);
}

// Reads the level for its graph and length, and sets the section to the whole level.
void SetUpLevel(const SongEntry* song, int level) {
  PracticeState& s = practiceState;
  s.song = song;
  s.level = level;
  s.loaded = false;
  s.hasResult = false;
  s.lastTick = std::max(0, song->lengthSeconds) * kTicksPerSecond;
  char path[kSongPathBytes] = {};
  std::snprintf(path, sizeof path, "Musics\\%s\\level%d.txt", song->folder, level + 1);
  ResetPlayState(song->speed[level], song->clearRate[level]);
  if (LoadChartFile(path, song->chartOffset)) {
    s.loaded = true;
    for (int k = 0; k < chart.lineCount; k++) {
      const Note& n = chart.notes[k];
      if (n.time != kSpareTime) s.lastTick = std::max(s.lastTick, n.time + n.length + 1);
    }
  }
  // A measure of the song's tempo, counted from the chart's offset; else a tenth of a second.
  if (song->bpm > 0) {
    s.stepTicks = std::max(1, kBeatsPerMeasure * 60 * kTicksPerSecond / song->bpm);
    s.firstTick = song->chartOffset >= 0 ? song->chartOffset % s.stepTicks : 0;
  } else {
    s.stepTicks = kTenthTicks;
    s.firstTick = 0;
  }
  s.startStep = 0;
  s.endStep = StepCount(s);
  CountDensity(&s);
}

void ChangeRow(int by) {
  PracticeState& s = practiceState;
  PlayOptions& o = playOptions;
  switch (s.row) {
    case RowStart:
      s.startStep = std::clamp(s.startStep + by, 0, s.endStep - 1);
      return;
    case RowEnd:
      s.endStep = std::clamp(s.endStep + by, s.startStep + 1, StepCount(s));
      return;
    case RowLoop:
      s.loop = !s.loop;
      return;
    case RowRate:
      o.ratePercent = SteppedRate(o.ratePercent, by);
      return;
    case RowMirror:
      o.mirror = !o.mirror;
      o.random = o.random && !o.mirror;
      return;
    case RowRandom:
      o.random = !o.random;
      o.mirror = o.mirror && !o.random;
      return;
    case RowNoFail:
      o.noFail = !o.noFail;
      return;
    case RowAuto:
      o.autoPlay = !o.autoPlay;
      return;
    default:
      return;
  }
}

void StartPracticePlay() {
  PracticeState& s = practiceState;
  PlayOptions& o = playOptions;
  o.practice = true;
  o.sectionStart = SectionStartTick(s);
  o.sectionEnd = SectionEndTick(s);
  o.sectionLoop = s.loop;
  const int beatTicks = s.song->bpm > 0 ? 60 * kTicksPerSecond / s.song->bpm : kTicksPerSecond / 2;
  o.countInTicks = kCountInBeats * beatTicks;
  SceneCode = ScenePlayLoad;
}

void LeaveToSelect() {
  playOptions.practice = false;
  // A practice play let go of the select's pictures: the title's set, which holds them, comes
  // back whole before the select shows.
  if (practiceState.hasResult) {
    EnterTitlePictures();
    FinishLoading();
  }
  SceneCode = SceneSelectInit;
}

// "12.3 s" or "measure 5 (12.3 s)" for a tick.
void DescribeTick(const PracticeState& s, std::int32_t step, char* text, int size) {
  const std::int32_t tick = s.firstTick + step * s.stepTicks;
  const double seconds = static_cast<double>(tick) / kTicksPerSecond;
  if (s.song != nullptr && s.song->bpm > 0) {
    std::snprintf(text, size, "小節 measure %d  (%.1f s)", step + 1, seconds);
  } else {
    std::snprintf(text, size, "%.1f s", seconds);
  }
}

void RowValue(int row, char* text, int size) {
  const PracticeState& s = practiceState;
  const PlayOptions& o = playOptions;
  switch (row) {
    case RowStart:
      DescribeTick(s, s.startStep, text, size);
      return;
    case RowEnd:
      DescribeTick(s, s.endStep, text, size);
      return;
    case RowLoop:
      std::snprintf(text, size, "%s", s.loop ? "する on" : "しない off");
      return;
    case RowRate:
      FormatRate(o.ratePercent, text, size);
      if (Options.pitchKept)
        std::snprintf(text + std::strlen(text), size - std::strlen(text),
                      "  ピッチ維持 pitch kept (P)");
      return;
    case RowMirror:
      std::snprintf(text, size, "%s", o.mirror ? "on" : "off");
      return;
    case RowRandom:
      std::snprintf(text, size, "%s", o.random ? "on" : "off");
      return;
    case RowNoFail:
      std::snprintf(text, size, "%s", o.noFail ? "on" : "off");
      return;
    default:
      std::snprintf(text, size, "%s", o.autoPlay ? "on" : "off");
      return;
  }
}

constexpr const char* kRowLabels[kPracticeRows] = {
    "始め Start",    "終わり End",      "ループ Loop",          "速さ Rate",
    "ミラー Mirror", "ランダム Random", "ノーフェイル No fail", "オート Auto"};

void DrawRows() {
  const PracticeState& s = practiceState;
  for (int row = 0; row < kPracticeRows; row++) {
    const int y = kRowTop + row * kRowPitch;
    const unsigned colour = row == s.row ? kGold : kWhite;
    if (row == s.row) kit::DrawText(kLabelLeft - 28, y, ">", kGold, Assets.font24);
    kit::DrawText(kLabelLeft, y, kRowLabels[row], colour, Assets.font24);
    char text[96] = {};
    RowValue(row, text, sizeof text);
    kit::DrawText(kValueLeft, y, text, colour, Assets.font24);
  }
}

void DrawGraph() {
  const PracticeState& s = practiceState;
  kit::SetBlend(kit::BlendAlpha, 120);
  kit::DrawBox(kGraphLeft, kGraphTop, kGraphLeft + kGraphWidth, kGraphTop + kGraphHeight,
               kit::Colour(0, 0, 0), true);
  // The section behind the bars.
  const double span = std::max(1, s.lastTick);
  const int x1 = kGraphLeft + static_cast<int>(kGraphWidth * SectionStartTick(s) / span);
  const int x2 =
      kGraphLeft + static_cast<int>(kGraphWidth * std::min<double>(SectionEndTick(s), span) / span);
  kit::DrawBox(x1, kGraphTop, std::max(x2, x1 + 1), kGraphTop + kGraphHeight,
               kit::Colour(90, 80, 40), true);
  kit::SetBlend(kit::BlendOpaque, 0);
  const int most = std::max(1, *std::max_element(s.density, s.density + kDensityBins));
  const int barWidth = kGraphWidth / kDensityBins;
  for (int b = 0; b < kDensityBins; b++) {
    const int h = s.density[b] * (kGraphHeight - 4) / most;
    if (h <= 0) continue;
    const int x = kGraphLeft + b * barWidth;
    kit::DrawBox(x + 1, kGraphTop + kGraphHeight - h, x + barWidth - 1, kGraphTop + kGraphHeight,
                 kit::Colour(150, 190, 255), true);
  }
}

void DrawResult() {
  const PracticeState& s = practiceState;
  if (!s.hasResult) return;
  char text[160] = {};
  std::snprintf(text, sizeof text,
                "区間の結果 Section: PERFECT %d  GREAT %d  GOOD %d  FAIR %d  MISS %d",
                s.gradeCount[0], s.gradeCount[1], s.gradeCount[2], s.gradeCount[3], s.missCount);
  kit::DrawText(kGraphLeft, kResultTop, text, kGold, Assets.font24);
  if (s.hitCount > 0) {
    std::snprintf(text, sizeof text, "平均のずれ mean timing %+.1f ms (%s)  通した回数 passes %d",
                  s.meanOffsetMs, s.meanOffsetMs >= 0.0 ? "late" : "early", s.passes);
  } else {
    std::snprintf(text, sizeof text, "ヒットなし no hits  通した回数 passes %d", s.passes);
  }
  kit::DrawText(kGraphLeft, kResultTop + 32, text, kWhite, Assets.font24);
}

// A practice play just ended: its section's figures, from the play's own counts.
void TakeResult() {
  PracticeState& s = practiceState;
  s.hasResult = true;
  for (int g = 0; g < 4; g++) s.gradeCount[g] = playResult.gradeCount[g];
  s.passes = practicePlay.passes;
  s.missCount = practicePlay.missCount + PassedUnhitNotes();
  s.hitCount = playState.hitOffsetCount;
  const double ticks = playState.hitOffsetSum / std::max(1, playState.hitOffsetCount);
  s.meanOffsetMs = ticks * kTickFrames * 1000.0 / std::max(1, practicePlay.ownRate);
}

}  // namespace

std::int32_t SectionStartTick(const PracticeState& s) {
  return s.firstTick + s.startStep * s.stepTicks;
}
std::int32_t SectionEndTick(const PracticeState& s) {
  return s.firstTick + s.endStep * s.stepTicks;
}

void CountDensity(PracticeState* s) {
  for (std::int32_t& bin : s->density) bin = 0;
  const double span = std::max(1, s->lastTick);
  for (int k = 0; k < chart.lineCount; k++) {
    const Note& n = chart.notes[k];
    if (n.lane < 1 || n.lane > kLaneCount || n.time == kSpareTime || n.time < 0) continue;
    const int bin = static_cast<int>(kDensityBins * (n.time / span));
    s->density[std::clamp(bin, 0, kDensityBins - 1)]++;
  }
}

bool PracticeTakesEscape() { return SceneCode == ScenePractice; }

void PracticeInit() {
  // The preview would sound over the set-up.
  if (MusicHandle != -1 && MusicHandle != 0) {
    kit::StopSound(MusicHandle);
    kit::FreeSound(MusicHandle);
    MusicHandle = 0;
  }
  PracticeState& s = practiceState;
  const bool back = playOptions.practice;
  if (back) TakeResult();
  const SongEntry* song = CurrentSongEntry();
  const int level = CurrentLevelIndex();
  if (song != nullptr && (song != s.song || level != s.level)) SetUpLevel(song, level);
  if (back) s.hasResult = true;
  playOptions.practice = false;
  s.frame = 0;
  // Keys already down (the key that opened the set-up, the one that ended the play) are not
  // presses here.
  kit::GetKeyStates(s.keysBefore);
}

void PracticeStep() {
  PracticeState& s = practiceState;
  char now[kit::kKeyCount] = {};
  kit::GetKeyStates(now);
  if (Edge(now, kit::KeyEscape) || s.song == nullptr) {
    LeaveToSelect();
  } else {
    if (Edge(now, kit::KeyUp)) s.row = (s.row + kPracticeRows - 1) % kPracticeRows;
    if (Edge(now, kit::KeyDown)) s.row = (s.row + 1) % kPracticeRows;
    const bool left = now[kit::KeyLeft] != 0, right = now[kit::KeyRight] != 0;
    static int heldFrames = 0;
    heldFrames = left || right ? heldFrames + 1 : 0;
    const bool step = heldFrames == 1 || (heldFrames > kRepeatAfterFrames && s.row <= RowEnd);
    const bool coarse = now[kit::KeyLShift] != 0 || now[kit::KeyRShift] != 0;
    const int by =
        step ? ((right ? 1 : 0) - (left ? 1 : 0)) * (coarse && s.row <= RowEnd ? kCoarseSteps : 1)
             : 0;
    if (by != 0) ChangeRow(by);
    if (Edge(now, kit::KeyReturn) && s.loaded) StartPracticePlay();
    // The kind of rate, the same player option as the play's intro key.
    if (Edge(now, kit::KeyP)) {
      Options.pitchKept = !Options.pitchKept;
      OptionsToSave = true;
    }
  }
  std::copy(now, now + kit::kKeyCount, s.keysBefore);

  kit::DrawImage(0, 0, Assets.titleSky, true);
  kit::DrawText(64, 48, "練習 Practice", kGold, Assets.font32);
  if (s.song != nullptr) {
    kit::DrawFormatText(64, 96, kWhite, Assets.font24, "%s  (Level %d)",
                        kit::ToUtf8(s.song->title).c_str(), s.level + 1);
  }
  DrawRows();
  DrawGraph();
  DrawResult();
  kit::DrawText(64, 700,
                s.loaded ? "↑↓ choose  ←→ change (Shift: x10)  Enter start  Esc back"
                         : "譜面が読めません / the level file cannot be read.  Esc back",
                kDim, Assets.font24);
  kit::DrawText(64, 730, "プレイ中 Backspace: ここに戻る / during the play: back here", kDim,
                Assets.font24);
  s.frame++;
}
