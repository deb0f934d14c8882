// game_pad_scene_test.cpp -- the play buttons on a pad, scripted as the live driver hears one: a
// button press judged at its own moment, an axis past its threshold, pads plugged in and pulled
// out mid-play, and the options screen binding a pad input and keeping it in Options.txt
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kit.h"
#include "options/options.h"
#include "play/play.h"
#include "scenes.h"
#include "shell/shell.h"
#include "support/game_player.h"
#include "support/play_fixture.h"
#include "support/scene_fixture.h"

namespace {

// At 48 kHz a tick (441 sample frames) is 0.55125 of a frame, so notes on whole ticks fall at
// every fraction of a frame.
constexpr int kRate = 48000;
constexpr double kFramesPerTick = 441.0 / (kRate / 60.0);
const char* const kPadButtons[kButtonCount] = {"a", "b", "x", "y", "leftshoulder"};

// Script lines for the driver, each applied by the message step of the frame it names; `age`
// frames (0 to 1) before the coming frame's read for a press between frames.
void Queue(const std::string& verb, double age = 0.0) {
  const long frame = kit::ScriptFramesRun();
  char line[160];
  if (age > 0.0 && age < 1.0) {
    std::snprintf(line, sizeof line, "%.9f %s\n", frame - age, verb.c_str());
  } else {
    std::snprintf(line, sizeof line, "%ld %s\n", frame, verb.c_str());
  }
  std::vector<kit::ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(kit::ParseScript(line, &events, &error)) << error << ": " << line;
  kit::ScriptQueue(events);
}

class PadPlay : public scenetest::PlaySceneTest {
 protected:
  void SetUp() override {
    StartUndrawnKit("pad-play");
    ChoosePlaySong();
    for (int b = 0; b < kButtonCount; b++) Options.pads[b] = kit::PadInputFromName(kPadButtons[b]);
  }
  void TearDown() override { StopPlayScene(); }

  void WriteLevel(const std::string& level, double seconds) {
    WriteSong(level, scenetest::ToneOgg(seconds, kRate, 0.1f));
  }
  // Plays the song to its result, handing `each` the clock in ticks the coming frame samples
  // (once the music runs) before every frame's message step.
  void Play(const std::function<void(double)>& each) {
    SceneCode = ScenePlayLoad;
    ASSERT_TRUE(scenetest::Frame());
    for (int frames = 0; SceneCode == ScenePlay && frames < 20000; frames++) {
      if (playState.musicWaiting == 0) each(kit::GetSoundPosition(MusicHandle) / 441.0);
      ASSERT_TRUE(scenetest::Frame());
    }
    EXPECT_EQ(SceneCode, SceneResultInit);
  }
};

// Every note pressed on its pad button exactly at its time, between frames: judged at the press,
// a hit is on its note; judged at the frame, half a frame late on average.
TEST_F(PadPlay, AButtonPressIsJudgedAtItsOwnMoment) {
  constexpr int kNotes = 120, kFirst = 300, kGap = 23;
  WriteLevel(scenetest::EvenLevel(kNotes, kFirst, kGap), (kFirst + kNotes * kGap) * 0.0092 + 1.0);
  for (bool atPress : {true, false}) {
    Options.judgeAtPress = atPress;
    Queue("pad-add 0");
    std::vector<int> release;  // the buttons to let go of in the coming frame
    Play([&](double clock) {
      for (int b : release) Queue("pad-up 0 " + std::string(kPadButtons[b]));
      release.clear();
      for (int n = 0; n < kNotes; n++) {
        const double t = kFirst + n * kGap;
        if (t <= clock - 1.0 / kFramesPerTick || t > clock) continue;
        Queue("pad-down 0 " + std::string(kPadButtons[n % 5]), (clock - t) * kFramesPerTick);
        release.push_back(n % 5);
      }
    });
    EXPECT_EQ(playState.hitOffsetCount, kNotes);
    const double meanMs =
        playState.hitOffsetSum / std::max(1, playState.hitOffsetCount) * 441.0 * 1000.0 / kRate;
    std::printf("judged at the %s: mean distance %+.3f ms\n", atPress ? "press" : "frame", meanMs);
    if (atPress) {
      EXPECT_LT(std::fabs(meanMs), 1.0);
    } else {
      EXPECT_GT(meanMs, 7.5);
      EXPECT_LT(meanMs, 9.2);
    }
    Queue("pad-remove 0");
  }
}

// The trigger presses past half its travel, holds on while it stays above 30 %, and lets go
// below; a push short of half presses nothing.
TEST_F(PadPlay, AnAxisPastItsThresholdPressesAndBackLetsGo) {
  Options.pads[0] = kit::PadInputFromName("lefttrigger+");
  WriteLevel("300\t,1\t,200\t\r\n900\t,1\t,0\t\r\n", 12.0);
  Queue("pad-add 0");
  struct Move {
    double tick;
    int value;
    int held;  // button 1 in the frame that sees it
  };
  const Move moves[] = {{300, 20000, 1}, {400, 12000, 1}, {520, 8000, 0},
                        {700, 15000, 0}, {900, 17000, 1}, {950, 0, 0}};
  int next = 0;
  std::vector<int> want, got;
  bool check = false;
  Play([&](double clock) {
    if (check) got.push_back(ButtonState[0].held > 0 ? 1 : 0);
    check = false;
    if (next < 6 && clock >= moves[next].tick) {
      Queue("pad-axis 0 lefttrigger " + std::to_string(moves[next].value));
      want.push_back(moves[next].held);
      check = true;
      next++;
    }
  });
  EXPECT_EQ(next, 6);
  EXPECT_EQ(got, want);
  EXPECT_EQ(playResult.gradeCount[0] + playResult.gradeCount[1], 2);
}

// No pad at the start: one plugged in mid-play plays; pulled out while it holds a long note, its
// button lets go there; another plugged in later plays on.
TEST_F(PadPlay, PadsPluggedInAndPulledOutMidPlay) {
  WriteLevel("600\t,1\t,400\t\r\n1400\t,1\t,0\t\r\n", 18.0);
  enum Stage { Before, Added, Down, Removed, Again, Pressed };
  int stage = Before;
  int removedScore = -1, removedFrame = -1, frame = 0;
  int heldAfterRemoval = -1, scoreAtTail = -1;
  Play([&](double clock) {
    frame++;
    if (frame == removedFrame + 1) heldAfterRemoval = ButtonState[0].held;
    if (frame == removedFrame + 2) removedScore = playResult.score;
    if (stage == Removed && clock >= 1000 && scoreAtTail < 0) scoreAtTail = playResult.score;
    if (stage == Before && clock >= 300) {
      EXPECT_EQ(kit::PadsPlugged(), 0);
      Queue("pad-add 3");
      stage = Added;
    } else if (stage == Added && clock >= 600) {
      Queue("pad-down 3 a");
      stage = Down;
    } else if (stage == Down && clock >= 800) {
      EXPECT_GT(ButtonState[0].held, 0);
      Queue("pad-remove 3");
      removedFrame = frame;
      stage = Removed;
    } else if (stage == Removed && clock >= 1100) {
      Queue("pad-add 4");
      stage = Again;
    } else if (stage == Again && clock >= 1400) {
      Queue("pad-down 4 a");
      stage = Pressed;
    }
  });
  EXPECT_EQ(stage, Pressed);
  EXPECT_EQ(heldAfterRemoval, 0);
  // The hold earned nothing after the pad went, though the note ran on to tick 1000.
  EXPECT_GE(removedScore, 0);
  EXPECT_EQ(scoreAtTail, removedScore);
  EXPECT_EQ(playResult.gradeCount[0] + playResult.gradeCount[1], 2);
  EXPECT_EQ(kit::PadsPlugged(), 1);
}

// A button whose key and pad input both go down before one poll was pressed at the earlier of
// the two; a later down of either while the other holds it is no new press.
TEST_F(PadPlay, AButtonPressedOnItsKeyAndPadAtOnceBeganWithTheEarlier) {
  Queue("pad-add 0");
  // The loop's order: the message step, the poll, then the frame presented.
  double polledAt = 0;
  auto step = [&] {
    ASSERT_EQ(kit::ProcessMessages(), 0);
    PollButtons();
    polledAt = kit::ClockSeconds();
    kit::Present();
  };
  ASSERT_NO_FATAL_FAILURE(step());
  for (bool keyFirst : {true, false}) {
    Queue("pad-down 0 a", keyFirst ? 0.25 : 0.75);
    kit::ScriptKeyDownBefore(Options.keys[0], keyFirst ? 0.75 : 0.25);
    ASSERT_NO_FATAL_FAILURE(step());
    EXPECT_TRUE(AskButton(ButtonPress));
    EXPECT_NEAR((polledAt - ButtonDownMoment(0)) * 60.0, 0.75, 1e-6) << keyFirst;
    kit::ScriptSetKey(Options.keys[0], false);
    ASSERT_NO_FATAL_FAILURE(step());
    kit::ScriptKeyDownBefore(Options.keys[0], 0.5);
    ASSERT_NO_FATAL_FAILURE(step());
    EXPECT_FALSE(AskButton(ButtonPress)) << "the pad held it all along";
    Queue("pad-up 0 a");
    kit::ScriptSetKey(Options.keys[0], false);
    ASSERT_NO_FATAL_FAILURE(step());
    EXPECT_EQ(ButtonState[0].held, 0);
  }
  // The pad alone, long after the key's last down.
  Queue("pad-down 0 a", 0.5);
  ASSERT_NO_FATAL_FAILURE(step());
  EXPECT_NEAR((polledAt - ButtonDownMoment(0)) * 60.0, 0.5, 1e-6);
}

class PadOptions : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScriptedKit("pad-options", 1024, 768));
    dir = scenetest::MakeGameFolder("pad-options-scene");
    Assets = AssetTable{};
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    Options = PlayerOptions{};
    OptionsToSave = false;
    BeatSound = -1;
    MusicHandle = -1;
  }
  void TearDown() override {
    Options = PlayerOptions{};
    OptionsToSave = false;
    BeatSound = -1;
    SetScreenLine(ScreenLineOptions, "");
    StopScriptedKit();
  }
  void Open() {
    SceneCode = SceneOptionsInit;
    ASSERT_TRUE(scenetest::Frame());
    ASSERT_EQ(SceneCode, SceneOptions);
  }
  void Press(int key) {
    kit::ScriptSetKey(key, true);
    ASSERT_TRUE(scenetest::Frame());
    kit::ScriptSetKey(key, false);
    ASSERT_TRUE(scenetest::Frame());
  }
  scenetest::fs::path dir;
};

// Enter on a button's row waits for a key or a pad input; the pad's binds it beside the key,
// is kept in Options.txt as its own line and reads back; another button cannot take it, and
// Delete takes it off again.
TEST_F(PadOptions, ARowTakesAPadInputThatIsSavedAndReadBack) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Queue("pad-add 0");
  // A press while browsing binds nothing.
  Queue("pad-down 0 dpleft");
  ASSERT_TRUE(scenetest::Frame());
  Queue("pad-up 0 dpleft");
  while (optionsState.row != RowKey1 + 2) Press(kit::KeyDown);
  EXPECT_EQ(Options.pads[2], 0);
  Press(kit::KeyReturn);
  ASSERT_EQ(optionsState.mode, ModeRebind);
  Queue("pad-down 0 rightshoulder");
  ASSERT_TRUE(scenetest::Frame());
  Queue("pad-up 0 rightshoulder");
  EXPECT_EQ(optionsState.mode, ModeBrowse);
  EXPECT_EQ(Options.pads[2], kit::PadInputFromName("rightshoulder"));
  EXPECT_EQ(Options.keys[2], kit::KeyJ);
  EXPECT_NE(std::string(optionsState.noticeText).find("rightshoulder"), std::string::npos);
  char lines[kHelpLines][kHelpBytes] = {};
  OptionsRowHelp(RowKey1 + 2, lines);
  EXPECT_NE(std::string(lines[2]).find("pad input"), std::string::npos);
  // Button 4 cannot have it too.
  Press(kit::KeyDown);
  Press(kit::KeyReturn);
  Queue("pad-down 0 rightshoulder");
  ASSERT_TRUE(scenetest::Frame());
  Queue("pad-up 0 rightshoulder");
  EXPECT_EQ(Options.pads[3], 0);
  EXPECT_NE(std::string(optionsState.noticeText).find("Already"), std::string::npos);
  // A raw pad's hat binds by its own name.
  Press(kit::KeyReturn);
  Queue("pad-add 1 raw");
  Queue("pad-hat 1 0 down");
  ASSERT_TRUE(scenetest::Frame());
  EXPECT_EQ(kit::PadInputName(Options.pads[3]), "hat0down");
  Press(kit::KeyEscape);
  ASSERT_NE(SceneCode, SceneOptions);
  const std::string text = scenetest::ReadFile(dir / "Options.txt");
  EXPECT_EQ(text,
            "audio_offset_ms=0\r\nvisual_offset_ms=0\r\nkey1=D\r\nkey2=F\r\nkey3=J\r\nkey4=K\r\n"
            "key5=L\r\njudge_at=frame\r\npad3=rightshoulder\r\npad4=hat0down\r\n");
  Options = PlayerOptions{};
  ReadOptions();
  EXPECT_EQ(kit::PadInputName(Options.pads[2]), "rightshoulder");
  EXPECT_EQ(kit::PadInputName(Options.pads[3]), "hat0down");
  // Delete on the row takes the pad's input off; the key stays.
  ASSERT_NO_FATAL_FAILURE(Open());
  while (optionsState.row != RowKey1 + 2) Press(kit::KeyDown);
  Press(kit::KeyDelete);
  EXPECT_EQ(Options.pads[2], 0);
  EXPECT_EQ(Options.keys[2], kit::KeyJ);
}

// A long key name with a long pad input beside it is lettered smaller, so that it stays inside
// the panel; a short pair keeps the rows' letters.
TEST_F(PadOptions, ALongKeyAndPadPairStaysInsideThePanel) {
  Assets.font24 = kit::CreateFont(kGameFontFace, 24, 2, 1, true);
  Options.keys[2] = kit::KeyMultiply;
  Options.pads[2] = kit::PadInputFromName("righttrigger+");
  Options.pads[0] = kit::PadInputFromName("a");
  ASSERT_NO_FATAL_FAILURE(Open());
  kit::ClearTrace();
  ASSERT_TRUE(scenetest::Frame());
  // Rows 3 and 5 (from 1): the panel's top, 33 pixels a row, the value's drop.
  const std::string small = "font=" + std::to_string(Assets.font18);
  const std::string large = "font=" + std::to_string(Assets.font24);
  EXPECT_TRUE(scenetest::TraceHas(small + " x=560.00 y=264.00 col=ffffff edge=000000 "
                                          "text=NumPadMultiply  +  righttrigger+"));
  EXPECT_TRUE(
      scenetest::TraceHas(large + " x=560.00 y=198.00 col=ffffff edge=000000 text=D  +  a"));
  EXPECT_LE(560 + kit::GetTextWidth("NumPadMultiply  +  righttrigger+", Assets.font18), 940);
}

// A pad line the game cannot read is named on the options screen and set aside behind a '#';
// the rest of the file counts.
TEST_F(PadOptions, ADamagedPadLineIsNamedAndSetAside) {
  scenetest::WriteFile(dir / "Options.txt", "key1=S\npad2=wobble\npad3=b\n");
  ReadOptions();
  EXPECT_EQ(Options.keys[0], kit::KeyS);
  EXPECT_EQ(Options.pads[1], 0);
  EXPECT_EQ(kit::PadInputName(Options.pads[2]), "b");
  ASSERT_NO_FATAL_FAILURE(Open());
  EXPECT_NE(GetScreenLine(ScreenLineOptions).find("pad2=wobble is not a pad input"),
            std::string::npos)
      << GetScreenLine(ScreenLineOptions);
  ASSERT_TRUE(WriteOptions());
  const std::string text = scenetest::ReadFile(dir / "Options.txt");
  EXPECT_NE(text.find("pad3=b\r\n# pad2=wobble\r\n"), std::string::npos) << text;
}

}  // namespace
