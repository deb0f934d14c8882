// game_options_scene_test.cpp -- the options screen on the scripted driver: moving and changing,
// rebinding with its refusals, and both calibrations proposing the offset the presses show
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "kit.h"
#include "options/options.h"
#include "scenes.h"
#include "shell/shell.h"
#include "support/game_player.h"
#include "support/scene_fixture.h"

namespace {

using scenetest::Frames;
using scenetest::Tap;

class OptionsScene : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScriptedKit("options", 1024, 768));
    scenetest::MakeGameFolder("options-scene");
    Assets = AssetTable{};
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    Options = PlayerOptions{};
    OptionsToSave = false;
    BeatSound = -1;
    MusicHandle = -1;
    SceneCode = SceneOptionsInit;
    ASSERT_TRUE(RunFrame());
    ASSERT_EQ(SceneCode, SceneOptions);
  }
  void TearDown() override {
    Options = PlayerOptions{};
    OptionsToSave = false;
    BeatSound = -1;
    StopScriptedKit();
  }
  void ToRow(int row) {
    while (optionsState.row != row) Tap(kit::KeyDown);
  }
  // Presses a play button `lateMs` after each beat of the running calibration, at the moment
  // between frames where that falls; returns when the calibration has ended.
  void PressAfterEachBeat(double lateMs) {
    int frames = 0;
    while (optionsState.mode == ModeCalibrate && frames < 1000) {
      kit::ScriptSetKey(Options.keys[2], false);
      // The time since the latest beat at the moment the coming frame reads the input.
      double since = 0.0;
      if (optionsState.visual) {
        since = (optionsState.calibrationFrame % kFramesPerBeat) / 60.0;
      } else {
        since =
            kit::GetSoundPosition(BeatSound) / static_cast<double>(kit::GetSoundRate(BeatSound));
      }
      const double late = lateMs / 1000.0;
      if (since >= late && since - 1.0 / 60.0 < late) {
        kit::ScriptKeyDownBefore(Options.keys[2], (since - late) * 60.0);
      }
      ASSERT_TRUE(RunFrame());
      frames++;
    }
  }
};

TEST_F(OptionsScene, ArrowsMoveAndChangeAndTabGoesBackToTheSelect) {
  Tap(kit::KeyRight);
  Tap(kit::KeyRight);
  EXPECT_EQ(Options.audioOffsetMs, 2);
  Tap(kit::KeyDown);
  Tap(kit::KeyLeft);
  EXPECT_EQ(Options.visualOffsetMs, -1);
  ToRow(RowJudgement);
  Tap(kit::KeyReturn);
  EXPECT_TRUE(Options.judgeAtPress);
  // Held, the value runs on after a moment.
  ToRow(RowAudioOffset);
  Tap(kit::KeyRight, 40);
  EXPECT_EQ(Options.audioOffsetMs, 2 + 1 + 20);
  Tap(kit::KeyTab);
  // Back in the select, which a Tab still held does not leave again.
  EXPECT_EQ(SceneCode, SceneSelect);
  EXPECT_EQ(scenetest::ReadFile("Options.txt").substr(0, 20), "audio_offset_ms=23\r\n");
}

// The library row switches between the first 16 songs and the whole library, written as
// library=all and left out again at the default.
TEST_F(OptionsScene, TheLibraryRowSwitchesToTheWholeLibraryAndBack) {
  ToRow(RowLibrary);
  kit::ClearTrace();
  Tap(kit::KeyReturn);
  EXPECT_TRUE(Options.libraryAll);
  EXPECT_TRUE(scenetest::TraceHas("text=曲の一覧  Song library"));
  Tap(kit::KeyTab);
  EXPECT_NE(scenetest::ReadFile("Options.txt").find("library=all\r\n"), std::string::npos);
  SceneCode = SceneOptionsInit;
  ASSERT_TRUE(RunFrame());
  ToRow(RowLibrary);
  Tap(kit::KeyLeft);
  EXPECT_FALSE(Options.libraryAll);
  Tap(kit::KeyTab);
  EXPECT_EQ(scenetest::ReadFile("Options.txt").find("library="), std::string::npos);
}

TEST_F(OptionsScene, EscapeGoesBackWithoutEndingTheGame) {
  kit::ScriptSetKey(kit::KeyEscape, true);
  ASSERT_TRUE(RunFrame());
  EXPECT_EQ(SceneCode, SceneSelectInit);
  // Still held while the select starts: the game goes on.
  EXPECT_TRUE(RunFrame());
  EXPECT_TRUE(RunFrame());
  kit::ScriptSetKey(kit::KeyEscape, false);
  EXPECT_TRUE(RunFrame());
  kit::ScriptSetKey(kit::KeyEscape, true);
  EXPECT_FALSE(RunFrame()) << "a new Escape in the select ends the game as before";
  kit::ScriptSetKey(kit::KeyEscape, false);
}

TEST_F(OptionsScene, RebindingRefusesABoundKeyAndTheGamesOwnKeys) {
  ToRow(RowKey1 + 1);
  struct Case {
    int key;
    int expected;  // button 1's key afterwards
  };
  const Case cases[] = {{kit::KeyJ, kit::KeyF},      {kit::KeyF12, kit::KeyF},
                        {kit::KeyEscape, kit::KeyF}, {kit::KeyTab, kit::KeyF},
                        {kit::KeyG, kit::KeyG},      {kit::KeyF, kit::KeyF}};
  for (const Case& c : cases) {
    Tap(kit::KeyReturn);
    ASSERT_EQ(optionsState.mode, ModeRebind);
    Tap(c.key);
    if (SceneCode != SceneOptions) {
      // F12 goes to the title whatever the scene; come back for the next case.
      SceneCode = SceneOptionsInit;
      ASSERT_TRUE(RunFrame());
      ToRow(RowKey1 + 1);
    }
    EXPECT_EQ(optionsState.mode, ModeBrowse) << c.key;
    EXPECT_EQ(Options.keys[1], c.expected) << c.key;
  }
}

TEST_F(OptionsScene, AudioCalibrationWithPressesThirtyMsLateProposesThirty) {
  ToRow(RowCalibrateAudio);
  Tap(kit::KeyReturn);
  ASSERT_EQ(optionsState.mode, ModeCalibrate);
  ASSERT_NE(BeatSound, -1) << "the beat sound is staged under Date/Sounds";
  PressAfterEachBeat(30.0);
  ASSERT_EQ(optionsState.mode, ModeProposal);
  std::printf("audio calibration: proposed %+.3f ms, spread %.3f ms from %d presses\n",
              optionsState.proposal.offsetMs, optionsState.proposal.spreadMs, optionsState.presses);
  EXPECT_GE(optionsState.presses, kCalibrationBeats - 1);
  EXPECT_NEAR(optionsState.proposal.offsetMs, 30.0, 1.0);
  EXPECT_LT(optionsState.proposal.spreadMs, 1.0);
  Tap(kit::KeyReturn);
  EXPECT_EQ(Options.audioOffsetMs, 30);
}

TEST_F(OptionsScene, VisualCalibrationWithPressesFortyMsAfterTheFlashProposesForty) {
  ToRow(RowCalibrateVisual);
  Tap(kit::KeyReturn);
  ASSERT_EQ(optionsState.mode, ModeCalibrate);
  PressAfterEachBeat(40.0);
  ASSERT_EQ(optionsState.mode, ModeProposal);
  std::printf("visual calibration: proposed %+.3f ms, spread %.3f ms\n",
              optionsState.proposal.offsetMs, optionsState.proposal.spreadMs);
  EXPECT_NEAR(optionsState.proposal.offsetMs, 40.0, 1.0);
  Tap(kit::KeyEscape);
  EXPECT_EQ(Options.visualOffsetMs, 0) << "a proposal left is not taken";
  EXPECT_EQ(SceneCode, SceneOptions);
}

bool Drawn(int image) { return scenetest::TraceHas(" DrawImage h=" + std::to_string(image) + " "); }

// The screen is drawn with its own pictures, not boxes: the frame, a label a row and the cursor
// on the row chosen.
TEST_F(OptionsScene, DrawsItsFrameLabelsAndCursorPictures) {
  ToRow(RowJudgement);
  kit::ClearTrace();
  ASSERT_TRUE(RunFrame());
  ASSERT_GT(Assets.optionsFrame, 0) << "the pictures are taken in on the first visit";
  EXPECT_TRUE(Drawn(Assets.optionsFrame));
  for (int row = 0; row < RowLibrary; row++) {
    EXPECT_TRUE(Drawn(Assets.optionsLabels[row])) << row;
  }
  const std::string cursorAtRow =
      " DrawImage h=" + std::to_string(Assets.optionsCursor) +
      " x=72 y=" + std::to_string(126 + RowJudgement * (400 / kOptionsRows)) + " ";
  EXPECT_TRUE(scenetest::TraceHas(cursorAtRow));
  EXPECT_FALSE(scenetest::TraceHas(" DrawBox ")) << "no plain boxes";
}

// The eye's calibration lights the beat marker on the beat and keeps it at rest between; the
// ear's never lights it.
TEST_F(OptionsScene, TheBeatMarkerLightsOnlyInTheEyesCalibration) {
  struct Case {
    int row;
    bool lights;
  };
  for (const Case c : {Case{RowCalibrateVisual, true}, Case{RowCalibrateAudio, false}}) {
    ToRow(c.row);
    Tap(kit::KeyReturn);
    ASSERT_EQ(optionsState.mode, ModeCalibrate);
    kit::ClearTrace();
    Frames(kFramesPerBeat);
    EXPECT_TRUE(Drawn(Assets.optionsBeat[0])) << c.row;
    EXPECT_EQ(Drawn(Assets.optionsBeat[1]), c.lights) << c.row;
    Tap(kit::KeyEscape);
    ASSERT_EQ(optionsState.mode, ModeBrowse);
  }
}

// The proposal drops the two presses farthest from the median before it takes the mean.
TEST(OffsetProposal, DropsTheTwoFarthestAndNeedsFourPresses) {
  const double presses[] = {30, 31, 29, 30, 250, -180, 30, 30};
  const OffsetProposal p = ProposeOffset(presses, 8);
  ASSERT_TRUE(p.made);
  EXPECT_DOUBLE_EQ(p.offsetMs, 30.0);
  EXPECT_NEAR(p.spreadMs, std::sqrt(2.0 / 6.0), 1e-9);
  EXPECT_FALSE(ProposeOffset(presses, 3).made);
}

}  // namespace
