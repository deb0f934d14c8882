// game_replay_timing_test.cpp -- the timing a play keeps and shows: presses made at known distances
// from their notes, a skipped note, a long note let go early, the level's file that keeps the plays
// and the hit-error bar that draws them
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "replay/timing.h"
#include "result/result.h"
#include "scenes.h"
#include "shell/shell.h"
#include "support/game_player.h"
#include "support/ogg_fixture.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// At 44.1 kHz a tick is 10 ms and a frame 1.67 ticks.
constexpr int kRate = 44100;
constexpr double kFramesPerTick = 0.6;
constexpr int kTaps = 60;
constexpr int kFirstNote = 300;
constexpr int kNoteGap = 30;
constexpr int kLongAt = kFirstNote + kTaps * kNoteGap;
constexpr int kLongLength = 200;
constexpr int kLongLetGo = 100;  // ticks after the long note's head
constexpr int kSkipped = 7;      // this tap is never pressed
constexpr int kLongLane = 3;

// The press's distance from tap n in ticks (late positive): every grade, both sides.
double PressDistance(int n) {
  const double kDistances[] = {-1.3, 0.4, 2.7, -5.2, 8.6, -12.1, 0.05, 3.3};
  return kDistances[n % 8];
}

std::string Music(float seconds) {
  std::vector<float> pcm(static_cast<std::size_t>(seconds * kRate), 0.0f);
  for (std::size_t k = 0; k < pcm.size(); ++k) pcm[k] = 0.1f * std::sin(0.05f * k);
  return EncodeOgg(pcm, kRate, 1, 0.1f);
}

class KeptTiming : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    StartScriptedKit("timing");
    Assets = AssetTable{};
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    for (int& sound : LaneSounds) sound = -1;
    SongEntry& song = scenetest::ChooseOnlySong("Song");
    song.speed[0] = 100;
    song.clearRate[0] = 7000;
    std::string level;
    for (int n = 0; n < kTaps; n++) {
      level += std::to_string(kFirstNote + n * kNoteGap) + "\t," + std::to_string(n % 5 + 1) +
               "\t,0\t\r\n";
    }
    level += std::to_string(kLongAt) + "\t," + std::to_string(kLongLane) + "\t," +
             std::to_string(kLongLength) + "\t\r\n";
    scenetest::WriteFile(root / "Musics" / "Song" / "level1.txt", level);
    scenetest::WriteFile(root / "Musics" / "Song" / "music.ogg",
                         Music((kLongAt + kLongLength) / 100.0f + 1.0f));
  }
  void TearDown() override {
    Options = PlayerOptions{};
    MusicHandle = -1;
    PlayScreenshot = 0;
    SongCount = 0;
    StopScriptedKit();
  }

  // Plays the level judged at the press, then runs the result's first frames (which keep it).
  void Play() {
    Options.judgeAtPress = true;
    SceneCode = ScenePlayLoad;
    ASSERT_TRUE(RunFrame());
    const double ticksPerFrame = 1.0 / kFramesPerTick;
    int frames = 0;
    while (SceneCode == ScenePlay && frames < 10000) {
      for (int b = 0; b < kButtonCount; b++) kit::ScriptSetKey(Options.keys[b], false);
      if (playState.musicWaiting == 0) {
        const double clock = kit::GetSoundPosition(MusicHandle) / 441.0;
        for (int n = 0; n < kTaps; n++) {
          const double t = kFirstNote + n * kNoteGap + PressDistance(n);
          if (n == kSkipped || t <= clock - ticksPerFrame || t > clock) continue;
          kit::ScriptKeyDownBefore(Options.keys[n % 5], (clock - t) * kFramesPerTick);
        }
        if (clock >= kLongAt && clock < kLongAt + kLongLetGo) {
          kit::ScriptSetKey(Options.keys[kLongLane - 1], true);
        }
      }
      ASSERT_TRUE(RunFrame());
      frames++;
    }
    ASSERT_EQ(SceneCode, SceneResultInit);
    scenetest::Frames(2);
  }

  std::vector<TimingPlay> Kept() {
    std::vector<TimingPlay> plays;
    std::string why;
    EXPECT_TRUE(ParseTimingFile(scenetest::ReadFile(root / "Musics" / "Song" / "timing1.txt"),
                                &plays, &why))
        << why;
    return plays;
  }
};

TEST_F(KeptTiming, EveryPressIsKeptAtItsDistanceWithTheSkippedNoteAndTheRelease) {
  Play();
  const std::vector<TimingPlay> plays = Kept();
  ASSERT_EQ(plays.size(), 1u);
  const TimingPlay& play = plays[0];
  EXPECT_TRUE(play.judgeAtPress);
  int hits = 0, longHits = 0, misses = 0, releases = 0;
  for (const TimingEvent& e : play.events) {
    if (e.kind == kTimingHit && e.note < kTaps) {
      // Records are sorted by time and there are no bar lines: record n is tap n.
      const double expectedMs = PressDistance(e.note) * 10.0;
      EXPECT_NEAR(e.distanceMs, expectedMs, 0.05) << "tap " << e.note;
      EXPECT_EQ(e.grade, GradeOfDistance(static_cast<int>(std::fabs(PressDistance(e.note)))));
      EXPECT_EQ(e.lane, e.note % 5 + 1);
      EXPECT_NEAR(e.songMs, (kFirstNote + e.note * kNoteGap) * 10.0, 0.01);
      hits++;
    } else if (e.kind == kTimingHit) {
      EXPECT_EQ(e.note, kTaps);
      longHits++;
    } else if (e.kind == kTimingMiss) {
      EXPECT_EQ(e.note, kSkipped);
      misses++;
    } else if (e.kind == kTimingRelease) {
      EXPECT_EQ(e.note, kTaps);
      EXPECT_EQ(e.lane, kLongLane);
      EXPECT_NEAR(e.songMs, (kLongAt + kLongLength) * 10.0, 0.01);
      // Let go in the frame that first saw the key up: within a frame of the moment.
      const double early = (kLongLetGo - kLongLength) * 10.0;
      EXPECT_GE(e.distanceMs, early - 0.01);
      EXPECT_LT(e.distanceMs, early + 1000.0 / 60.0 + 0.01);
      releases++;
    }
  }
  EXPECT_EQ(hits, kTaps - 1);
  EXPECT_EQ(longHits, 1);
  EXPECT_EQ(misses, 1);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(play.score, playResult.score);
}

TEST_F(KeptTiming, EachPlayIsAddedToTheFile) {
  Play();
  Play();
  const std::vector<TimingPlay> plays = Kept();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(TimingFileText({plays[0]}), TimingFileText({plays[1]}));
}

TEST_F(KeptTiming, ADamagedFileIsSetAsideWholeAndTheNewOneStartsWithThisPlay) {
  const std::string damaged = "kestrune-timing 1\nplay score=1 audio_offset_ms=0 judge_at=frame";
  scenetest::WriteFile(root / "Musics" / "Song" / "timing1.txt", damaged);
  Play();
  EXPECT_EQ(scenetest::ReadFile(root / "Musics" / "Song" / "timing1.txt.damaged"), damaged);
  EXPECT_EQ(Kept().size(), 1u);
}

// The complete result's timing page: Tab opens it over the result, which waits; each hit is a dot
// at its moment and distance, each miss a red line; the proposal is the mean, and Enter takes it.
TEST_F(KeptTiming, TheTimingPageShowsEveryNoteAndTakesTheOffsetItProposes) {
  Play();
  const std::vector<TimingPlay> plays = Kept();
  ASSERT_EQ(plays.size(), 1u);
  scenetest::Frames(130);
  scenetest::Tap(Options.keys[0]);  // the show skipped to the complete result
  ASSERT_EQ(SceneCode, SceneResult);
  EXPECT_FALSE(timingPage.open);
  kit::ClearTrace();
  scenetest::Tap(kit::KeyTab);
  ASSERT_TRUE(timingPage.open);
  const int frameBefore = resultState.frame;
  double sum = 0;
  int hits = 0;
  for (const TimingEvent& e : plays[0].events) {
    const int x = TimingGraphX(e.songMs, (kLongAt + kLongLength) * 10.0);
    if (e.kind == kTimingMiss) {
      EXPECT_TRUE(scenetest::TraceHas("DrawBox x1=" + std::to_string(x) +
                                      " y1=70 x2=" + std::to_string(x + 1) + " y2=330 col=ff3c3c"));
      continue;
    }
    if (e.kind != kTimingHit) continue;
    sum += e.distanceMs, hits++;
    if (e.note >= kTaps) continue;
    // Late above the middle, early below; the graph's middle is y 200 and 150 ms is 130 pixels.
    const int y = 200 - static_cast<int>(std::lround(PressDistance(e.note) * 10.0 * 130 / 150));
    EXPECT_TRUE(
        scenetest::TraceHas("DrawBox x1=" + std::to_string(x - 2) + " y1=" + std::to_string(y - 2)))
        << "tap " << e.note;
  }
  const double mean = sum / hits;
  ASSERT_GE(hits, kProposalLeastPresses);
  ASSERT_GT(std::fabs(mean), kProposalLeastMeanMs);
  EXPECT_TRUE(timingPage.summary.proposes);
  EXPECT_EQ(timingPage.summary.proposedMs, std::lround(mean));
  EXPECT_TRUE(scenetest::TraceHas("set the audio offset by " + std::string(mean > 0 ? "+" : "-") +
                                  std::to_string(std::labs(std::lround(mean))) + " ms"));
  scenetest::Frames(2000);
  EXPECT_EQ(SceneCode, SceneResult) << "the result waits for the page";
  EXPECT_EQ(resultState.frame, frameBefore);
  scenetest::Tap(Options.keys[0]);
  EXPECT_EQ(SceneCode, SceneResult) << "a play key does not leave the page";
  scenetest::Tap(kit::KeyReturn);
  EXPECT_EQ(Options.audioOffsetMs, std::lround(mean));
  EXPECT_NE(scenetest::ReadFile(root / "Options.txt")
                .find("audio_offset_ms=" + std::to_string(std::lround(mean)) + "\r\n"),
            std::string::npos);
  scenetest::Tap(kit::KeyReturn);
  EXPECT_EQ(Options.audioOffsetMs, std::lround(mean)) << "taken once";
  scenetest::Tap(kit::KeyTab);
  EXPECT_FALSE(timingPage.open);
  scenetest::Tap(Options.keys[0]);
  EXPECT_EQ(SceneCode, SceneTitle) << "the result goes on as before";
}

// Each tick's box and the mean's marker, as the trace writes them.
std::string TickAt(int x) {
  return "DrawBox x1=" + std::to_string(x - 1) + " y1=674 x2=" + std::to_string(x + 1) +
         " y2=692 col=ffffff";
}

TEST_F(KeptTiming, TheBarShowsEachPressAtItsDistanceAndTheMean) {
  Options.hitErrorBar = true;
  Play();
  const std::vector<TimingPlay> plays = Kept();
  ASSERT_EQ(plays.size(), 1u);
  double sum = 0;
  int hits = 0;
  for (const TimingEvent& e : plays[0].events) {
    if (e.kind != kTimingHit) continue;
    sum += e.distanceMs, hits++;
    if (e.note >= kTaps) continue;
    // Early left of the centre, late right, two pixels a ms.
    const int x = kHitBarCentre + static_cast<int>(std::lround(PressDistance(e.note) * 20.0));
    EXPECT_TRUE(scenetest::TraceHas(TickAt(x))) << "tap " << e.note << " at x " << x;
  }
  EXPECT_TRUE(scenetest::TraceHas(TickAt(kHitBarCentre - 242))) << "the earliest press";
  char mean[64];
  std::snprintf(mean, sizeof mean, "%d.00 678.00 col=ff503c", HitBarX(sum / hits));
  EXPECT_TRUE(scenetest::TraceHas(mean)) << mean;
}

// A tick fades out over two seconds from the frame that judged its press, and is gone after.
TEST_F(KeptTiming, EachTickFadesOverTwoSeconds) {
  ResetPlayState(100, 7000);
  playState.frame = 1000;
  const int ages[] = {0, 60, 119, 120, 500};
  for (int k = 0; k < 5; k++) {
    playState.frame = 1000 - ages[k];
    AddHitBarTick(static_cast<float>(10 * k - 20));
  }
  playState.frame = 1000;
  kit::ClearTrace();
  DrawHitErrorBar();
  std::vector<std::string> ticks;
  for (const std::string& line : kit::TraceLog()) {
    if (line.find(" y1=674 ") != std::string::npos) ticks.push_back(line);
  }
  ASSERT_EQ(ticks.size(), 3u) << "two seconds old or more: not drawn";
  const int alphas[] = {255, 128, 3};
  for (int k = 0; k < 3; k++) {
    EXPECT_NE(ticks[k].find(TickAt(HitBarX(10 * k - 20))), std::string::npos) << ticks[k];
    EXPECT_NE(ticks[k].find(":" + std::to_string(alphas[k]) + " "), std::string::npos) << ticks[k];
  }
}

TEST_F(KeptTiming, TheBarIsNotDrawnWhileItsOptionIsOff) {
  Play();
  EXPECT_FALSE(scenetest::TraceHas(" y1=674 ")) << "no tick";
  EXPECT_FALSE(scenetest::TraceHas(" y1=680 ")) << "no bar";
  EXPECT_FALSE(scenetest::TraceHas("col=ff503c")) << "no mean";
}

}  // namespace
