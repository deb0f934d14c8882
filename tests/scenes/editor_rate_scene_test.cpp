// editor_rate_scene_test.cpp -- R slows the music to 75, 50 and 25 % with its pitch kept: the
// cursor and the metronome follow the stretched music at every rate, and the rate and its kind
// are shown only when it is not 100 %
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "chart.h"
#include "editor.h"
#include "kit.h"
#include "support/editor_player.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Chord;
using scenetest::ReleaseAll;
using scenetest::Step;
using scenetest::TraceHas;

const testing::Environment* const folder = testing::AddGlobalTestEnvironment(
    new scenetest::DemoSetEditor("kestrune_editor_rate_scene", true));

struct EditorRate : testing::Test {
  void SetUp() override {
    ReleaseAll();
    kit::ScriptSetMouse(600, 470);
    Step();
    if (editorAssets.music != kNoMusic) kit::StopSound(editorAssets.music);
    ResetEditorState();
    Chord({kit::KeyLCtrl, kit::KeyO});
    ASSERT_NE(editorAssets.music, kNoMusic);
    gridSettings = GridSettings{};  // 60 BPM: a beat every 100 ticks
    CursorTime = ResumeTime = 0;
  }
};

}  // namespace

TEST_F(EditorRate, RStepsTheRateAndShiftRStepsBack) {
  EXPECT_EQ(PlaybackRatePercent(), 100);
  for (int want : {75, 50, 25, 100, 75}) {
    Chord({kit::KeyR});
    EXPECT_EQ(PlaybackRatePercent(), want);
  }
  kit::ScriptSetKey(kit::KeyLShift, true);
  Chord({kit::KeyR});
  EXPECT_EQ(PlaybackRatePercent(), 100);
  Chord({kit::KeyR});
  EXPECT_EQ(PlaybackRatePercent(), 25);
  kit::ScriptSetKey(kit::KeyLShift, false);
  kit::ClearTrace();
  Step();
  EXPECT_TRUE(TraceHas("text=25%"));
  EXPECT_TRUE(TraceHas("text=音程維持")) << "the panel says the pitch is kept";
  EXPECT_TRUE(kit::GetSoundPitchKept(editorAssets.music));
  // A load keeps the rate and gives it to the new music.
  Chord({kit::KeyLCtrl, kit::KeyO});
  EXPECT_EQ(PlaybackRatePercent(), 25);
  Chord({kit::KeySpace});
  Step(119);
  EXPECT_NEAR(CursorTime, 50, 2);
  Chord({kit::KeySpace});
}

TEST_F(EditorRate, TheCursorAndTheMetronomeFollowTheMusicAtEveryRate) {
  for (int presses = 0; presses < 4; presses++) {
    ResetPlaybackRate();
    for (int i = 0; i < presses; i++) Chord({kit::KeyR});
    const int percent = PlaybackRatePercent();
    SCOPED_TRACE(percent);
    CursorTime = ResumeTime = 0;
    kit::ScriptSetKey(kit::KeyLCtrl, true);
    Chord({kit::KeySpace});
    kit::ScriptSetKey(kit::KeyLCtrl, false);
    ASSERT_TRUE(playing);
    ASSERT_EQ(NextClickTime, 100);
    EXPECT_EQ(kit::GetSoundPitchKept(editorAssets.music), percent != 100);
    // 300 frames of 735 sample frames a frame at the full rate are 500 ticks.
    int frames = 1;
    bool clicked = false;
    while (frames < 300) {
      const std::int32_t due = NextClickTime;
      Step();
      frames++;
      if (NextClickTime != due) {
        // The click came on the first frame whose cursor passed the beat.
        EXPECT_GT(CursorTime, due);
        EXPECT_LE(CursorTime - due, 2);
        clicked = true;
      }
      const std::int32_t heard =
          static_cast<std::int32_t>(kit::GetSoundPosition(editorAssets.music) / kTickFrames);
      EXPECT_LE(std::abs(CursorTime - heard), 2);
    }
    EXPECT_TRUE(clicked);
    EXPECT_NEAR(CursorTime, 500.0 * percent / 100.0, 2.5);
    Chord({kit::KeySpace});
    EXPECT_FALSE(playing);
  }
}

TEST_F(EditorRate, AtTheFullRateNothingIsShown) {
  kit::ClearTrace();
  Step();
  EXPECT_TRUE(TraceHas("text="));
  for (const char* shown : {"text=100%", "text=75%", "text=50%", "text=25%", "text=音程維持"}) {
    EXPECT_FALSE(TraceHas(shown)) << shown;
  }
}
