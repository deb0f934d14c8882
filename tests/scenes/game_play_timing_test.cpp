// game_play_timing_test.cpp -- where a press is judged: a bot pressing exactly on every note at
// sub-frame moments, judged at the frame that sees the press or at the press itself
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "scenes.h"
#include "shell/shell.h"
#include "support/game_player.h"
#include "support/ogg_fixture.h"
#include "support/play_fixture.h"
#include "support/scene_fixture.h"

namespace {

namespace fs = std::filesystem;

// At 48 kHz a tick (441 sample frames) is 0.55125 of a frame, so notes on whole ticks fall at
// every fraction of a frame, not on a few.
constexpr int kRate = 48000;
constexpr double kFramesPerTick = 441.0 / (kRate / 60.0);
constexpr int kNotes = 150;
constexpr int kFirstNote = 300;
constexpr int kNoteGap = 23;

class PlayTiming : public scenetest::PlaySceneTest {
 protected:
  void SetUp() override {
    StartUndrawnKit("timing");
    ChoosePlaySong();
    const float seconds = (kFirstNote + kNotes * kNoteGap) * 441.0f / kRate + 1.0f;
    WriteSong(scenetest::EvenLevel(kNotes, kFirstNote, kNoteGap),
              scenetest::ToneOgg(seconds, kRate, 0.1f));
  }
  void TearDown() override { StopPlayScene(); }

  // Plays the song with every note pressed exactly at its time, between frames; returns the mean
  // judged distance of the hits in ms (late positive).
  double PlayOnTheNotes(bool atPress) {
    Options.judgeAtPress = atPress;
    SceneCode = ScenePlayLoad;
    EXPECT_TRUE(RunFrame());
    const double ticksPerFrame = 1.0 / kFramesPerTick;
    int frames = 0;
    while (SceneCode == ScenePlay && frames < 10000) {
      for (int b = 0; b < kButtonCount; b++) kit::ScriptSetKey(Options.keys[b], false);
      if (playState.musicWaiting == 0) {
        // The clock the coming frame samples, and the one of the frame before it.
        const double clock = kit::GetSoundPosition(MusicHandle) / 441.0;
        for (int n = 0; n < kNotes; n++) {
          const double t = kFirstNote + n * kNoteGap;
          if (t <= clock - ticksPerFrame || t > clock) continue;
          kit::ScriptKeyDownBefore(Options.keys[n % 5], (clock - t) * kFramesPerTick);
        }
      }
      EXPECT_TRUE(RunFrame());
      frames++;
    }
    EXPECT_EQ(SceneCode, SceneResultInit);
    EXPECT_EQ(playState.hitOffsetCount, kNotes);
    const double meanTicks = playState.hitOffsetSum / std::max(1, playState.hitOffsetCount);
    return meanTicks * 441.0 * 1000.0 / kRate;
  }
};

// Judged at the frame, a press is late by the time to the frame that sees it: half a frame on
// average, 8.3 ms at 60 frames a second. Judged at its moment, it is on the note.
TEST_F(PlayTiming, PressesBetweenFramesAreLateByHalfAFrameOnlyWhenJudgedAtTheFrame) {
  const double atFrame = PlayOnTheNotes(false);
  std::printf("mean judged distance, judged at the frame: %+.3f ms\n", atFrame);
  EXPECT_GT(atFrame, 7.5);
  EXPECT_LT(atFrame, 9.2);
}

TEST_F(PlayTiming, PressesBetweenFramesAreOnTheNoteWhenJudgedAtThePress) {
  const double atPress = PlayOnTheNotes(true);
  std::printf("mean judged distance, judged at the press: %+.3f ms\n", atPress);
  EXPECT_LT(std::fabs(atPress), 1.0);
}

}  // namespace
