// game_options_scene_test.cpp -- the options screen on the scripted driver: moving and changing,
// rebinding with its refusals, and both calibrations proposing the offset the presses show
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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
  // Presses a play button `lateMs` (and the case's jitter) after each of `beats` beats of the
  // running calibration, at the moment between frames where that falls; returns when the
  // calibration has ended, with the clicks the ear's track sounded. The eye's beat is the frame
  // that first draws the lit marker; the ear's is the click's place on its looping track, whose
  // loops are counted here and carried on by the frame clock once it has stopped.
  int PressAfterEachBeat(double lateMs, const double* jitterMs = nullptr, int beats = 16) {
    const double frameMs = 1000.0 / 60.0;
    const int rate = kit::GetSoundRate(BeatSound);
    const double beatMs = optionsState.visual ? kFramesPerBeat * frameMs
                                              : kit::GetSoundLength(BeatSound) * 1000.0 / rate;
    long loops = 0, lastPosition = 0;
    int clicks = optionsState.visual ? 0 : 1;
    double now = 0.0;  // ms since the first beat at which the coming frame reads the input
    bool carried = false;
    for (int frames = 0; optionsState.mode == ModeCalibrate && frames < 1000; frames++) {
      kit::ScriptSetKey(Options.keys[2], false);
      if (optionsState.visual) {
        now = optionsState.calibrationFrame * frameMs;
      } else if (!carried && kit::IsSoundPlaying(BeatSound) != 0) {
        const long position = kit::GetSoundPosition(BeatSound);
        if (position < lastPosition) {
          loops++;
          clicks++;
        }
        lastPosition = position;
        now = (loops * static_cast<double>(kit::GetSoundLength(BeatSound)) + position) * 1000.0 /
              rate;
      } else {
        carried = true;
        now += frameMs;
      }
      for (int k = 0; k < beats; k++) {
        const double moment = k * beatMs + lateMs + (jitterMs ? jitterMs[k] : 0.0);
        if (moment > now - frameMs && moment <= now) {
          kit::ScriptKeyDownBefore(Options.keys[2], (now - moment) / frameMs);
        }
      }
      EXPECT_TRUE(RunFrame());
    }
    kit::ScriptSetKey(Options.keys[2], false);
    return clicks;
  }
  void StartCalibrationRow(int row) {
    ToRow(row);
    Tap(kit::KeyReturn);
    ASSERT_EQ(optionsState.mode, ModeCalibrate);
    ASSERT_NE(BeatSound, -1) << "the beat sound is staged under Date/Sounds";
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
  ToRow(RowHitErrorBar);
  Tap(kit::KeyReturn);
  EXPECT_TRUE(Options.hitErrorBar);
  Tap(kit::KeyLeft);
  Tap(kit::KeyRight);
  EXPECT_TRUE(Options.hitErrorBar) << "each arrow turns it over";
  // Held, the value runs on after a moment.
  ToRow(RowAudioOffset);
  Tap(kit::KeyRight, 40);
  EXPECT_EQ(Options.audioOffsetMs, 2 + 1 + 20);
  Tap(kit::KeyTab);
  // Back in the select, which a Tab still held does not leave again.
  EXPECT_EQ(SceneCode, SceneSelect);
  EXPECT_EQ(scenetest::ReadFile("Options.txt").substr(0, 20), "audio_offset_ms=23\r\n");
  EXPECT_NE(scenetest::ReadFile("Options.txt").find("\r\nhit_error_bar=on\r\n"), std::string::npos);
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
                        {kit::KeyG, kit::KeyG},      {kit::KeyCapsLock, kit::KeyCapsLock},
                        {kit::KeyF, kit::KeyF}};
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

// The ear's calibration finds latencies of a beat and more whole, from presses early or late,
// steady or a little uneven; it sounds exactly the 16 clicks it counts.
TEST_F(OptionsScene, AudioCalibrationMeasuresLatenciesWithoutFoldingThem) {
  const double steady[kCalibrationBeats] = {};
  const double uneven[kCalibrationBeats] = {15, -15, 10, -10, 5, -5, 12, -12,
                                            8,  -8,  15, -15, 0, 3,  -3, 0};
  struct Case {
    double lateMs;
    const double* jitter;
    double within;
  };
  const Case cases[] = {{30, steady, 1.0},  {-40, steady, 1.0}, {240, uneven, 6.0},
                        {300, steady, 1.0}, {480, steady, 1.0}, {600, steady, 1.0}};
  for (const Case& c : cases) {
    StartCalibrationRow(RowCalibrateAudio);
    const int clicks = PressAfterEachBeat(c.lateMs, c.jitter);
    EXPECT_EQ(clicks, kCalibrationBeats) << c.lateMs;
    ASSERT_EQ(optionsState.mode, ModeProposal) << c.lateMs << ": " << optionsState.noticeText;
    std::printf("audio calibration %+.0f ms: proposed %+.3f ms, spread %.3f ms, %d presses\n",
                c.lateMs, optionsState.proposal.offsetMs, optionsState.proposal.spreadMs,
                optionsState.presses);
    EXPECT_GE(optionsState.answered, kCalibrationBeats - 1) << c.lateMs;
    EXPECT_NEAR(optionsState.proposal.offsetMs, c.lateMs, c.within);
    Tap(kit::KeyReturn);
    EXPECT_EQ(Options.audioOffsetMs, static_cast<int>(std::lround(optionsState.proposal.offsetMs)));
    Options.audioOffsetMs = 0;
  }
}

// Presses scattered too widely to trust propose nothing: the screen says so and asks again.
TEST_F(OptionsScene, AnUnevenCalibrationIsRefusedWithAMessage) {
  const double scattered[kCalibrationBeats] = {150, -150, 120, -120, 90, -90, 140, -140,
                                               100, -100, 130, -130, 60, -60, 110, -110};
  StartCalibrationRow(RowCalibrateAudio);
  PressAfterEachBeat(200, scattered);
  EXPECT_EQ(optionsState.mode, ModeBrowse);
  EXPECT_FALSE(optionsState.proposal.trusted);
  EXPECT_NE(std::string(optionsState.noticeText).find("try again"), std::string::npos)
      << optionsState.noticeText;
  EXPECT_EQ(Options.audioOffsetMs, 0) << "nothing was proposed to take";
  kit::ClearTrace();
  ASSERT_TRUE(RunFrame());
  EXPECT_TRUE(scenetest::TraceHas("try again")) << "on screen";
}

// A press on a 17th beat answers no click: only the 16 the screen counts are measured.
TEST_F(OptionsScene, APressPastTheSixteenthClickIsNotCounted) {
  StartCalibrationRow(RowCalibrateAudio);
  EXPECT_EQ(PressAfterEachBeat(30, nullptr, kCalibrationBeats + 1), kCalibrationBeats);
  EXPECT_EQ(optionsState.presses, kCalibrationBeats + 1);
  EXPECT_EQ(optionsState.answered, kCalibrationBeats);
}

// F12 and Escape during the ear's calibration stop its click at once.
TEST_F(OptionsScene, LeavingTheCalibrationStopsItsClick) {
  for (int key : {kit::KeyF12, kit::KeyEscape}) {
    if (SceneCode != SceneOptions) {
      SceneCode = SceneOptionsInit;
      ASSERT_TRUE(RunFrame());
    }
    StartCalibrationRow(RowCalibrateAudio);
    Frames(10);
    ASSERT_NE(kit::IsSoundPlaying(BeatSound), 0);
    Tap(key);
    EXPECT_EQ(kit::IsSoundPlaying(BeatSound), 0) << key;
    EXPECT_EQ(SceneCode, key == kit::KeyF12 ? SceneTitle : SceneOptions) << key;
    Frames(40);
    EXPECT_EQ(kit::IsSoundPlaying(BeatSound), 0) << key;
  }
}

// The eye's beat is the frame the play would draw a note at the line for it: the frame after the
// beat's moment, as the play draws with the clock of the frame before. Presses on the lit
// marker's first frame, or later, propose that frame more, the offset the play then needs.
TEST_F(OptionsScene, VisualCalibrationHoldsTheFrameThePlayDrawsBehind) {
  const double frameMs = 1000.0 / 60.0;
  for (double late : {0.0, 40.0, 300.0}) {
    StartCalibrationRow(RowCalibrateVisual);
    PressAfterEachBeat(late);
    ASSERT_EQ(optionsState.mode, ModeProposal) << late;
    std::printf("visual calibration %+.0f ms after the first lit frame: proposed %+.3f ms\n", late,
                optionsState.proposal.offsetMs);
    EXPECT_NEAR(optionsState.proposal.offsetMs, late + frameMs, 1.0) << late;
    Tap(kit::KeyEscape);
    EXPECT_EQ(Options.visualOffsetMs, 0) << "a proposal left is not taken";
    EXPECT_EQ(SceneCode, SceneOptions);
  }
}

// Shift makes a step ten times larger.
TEST_F(OptionsScene, ShiftStepsTenMilliseconds) {
  kit::ScriptSetKey(kit::KeyLShift, true);
  Tap(kit::KeyRight);
  Tap(kit::KeyRight);
  kit::ScriptSetKey(kit::KeyLShift, false);
  Tap(kit::KeyLeft);
  EXPECT_EQ(Options.audioOffsetMs, 19);
}

// Every row says what it does under the rows, within the panel, whatever keys are bound; the
// calibrations name the keys before they start, and the judgement's cost to a calibration.
TEST_F(OptionsScene, EveryRowHasHelpThatFitsThePanel) {
  // The boot's font, which this fixture does not run.
  Assets.font24 = kit::CreateFont(kGameFontFace, 24, 2, 1, true);
  ASSERT_NE(Assets.font24, -1);
  struct Keys {
    int keys[kButtonCount];
  };
  const Keys bindings[] = {{{kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL}},
                           {{kit::KeyS, kit::KeyD, kit::KeySemicolon, kit::KeyCapsLock, kit::KeyM}},
                           {{kit::KeyMultiply, kit::KeySubtract, kit::KeyNumPadEnter,
                             kit::KeyApostrophe, kit::KeyScrollLock}}};
  for (const Keys& k : bindings) {
    for (bool press : {false, true}) {
      std::copy(k.keys, k.keys + kButtonCount, Options.keys);
      Options.judgeAtPress = press;
      for (int row = 0; row < kOptionsRows; row++) {
        char lines[kHelpLines][kHelpBytes] = {};
        OptionsRowHelp(row, lines);
        for (const char* line : lines) {
          EXPECT_GT(std::strlen(line), 0u) << row;
          EXPECT_LE(kHelpLeft + kit::GetTextWidth(line, Assets.font24), kHelpRight)
              << row << ": " << line;
        }
        if (row == RowCalibrateAudio && k.keys[0] == kit::KeyS) {
          EXPECT_NE(std::string(lines[1]).find("S D Semicolon CapsLock M"), std::string::npos)
              << lines[1];
        }
        if (row == RowCalibrateAudio) {
          EXPECT_EQ(std::string(lines[2]).find("8 ms") != std::string::npos, !press) << lines[2];
        }
      }
    }
  }
  Options = PlayerOptions{};
}

// The calibration rows are drawn as the rows they are, not dimmed as if they could not be used.
TEST_F(OptionsScene, TheCalibrationRowsAreNotDimmed) {
  kit::ClearTrace();
  ASSERT_TRUE(RunFrame());
  EXPECT_FALSE(scenetest::TraceHas("col=96a0c8 edge=000000 text=Enter")) << "dimmed";
  EXPECT_TRUE(scenetest::TraceHas("text=Enter"));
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
