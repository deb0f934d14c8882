// editor_testplay_scene_test.cpp -- F5 starts the game's test play with the chart, the music, the
// start tick and the speed, waits, and puts the cursor where the play stopped (a stand-in game)
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chart.h"
#include "editor.h"
#include "kit.h"
#include "support/editor_player.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Chord;
using scenetest::ReadFile;
using scenetest::ReleaseAll;
using scenetest::Step;
using scenetest::WriteFile;

class EditorFolder : public testing::Environment {
 public:
  void SetUp() override {
    scenetest::MakeEditorFolder("kestrune_editor_testplay_scene");
    const fs::path staged(KESTRUNE_EDITOR_DIR);
    fs::copy_file(staged / "music0.ogg", "music5.ogg");
    fs::copy_file(staged / "Level0.txt", "Level5.txt");
    // Cursor 1000, a single tempo of 90 in 4/4: a measure is 266.7 ticks.
    WriteFile("config5.txt", "1000\r\n4\r\n0\r\n90\r\n1\r\n1\r\n");
    kit::ScriptedOptions options;
    options.trace = true;
    kit::UseScriptedDriver(options);
    StartEditor();
  }
  void TearDown() override { kit::Shutdown(); }
};

const testing::Environment* const folder = testing::AddGlobalTestEnvironment(new EditorFolder);

// A stand-in for the game: it keeps its arguments and the level it was given, then says `say`
// and ends with `status`.
std::string MakeFakeGame(const char* name, const std::string& say, int status) {
  const fs::path path = fs::absolute(name);
  WriteFile(
      path,
      "#!/bin/sh\nprintf '%s\\n' \"$@\" > args.txt\npwd > folder.txt\ncp \"$2\" level-seen.txt\n"
      "printf '" +
          say + "'\nexit " + std::to_string(status) + "\n");
  fs::permissions(path, fs::perms::owner_all);
  return path.string();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct EditorTestPlay : testing::Test {
  void SetUp() override {
    ReleaseAll();
    kit::ScriptSetMouse(600, 470);
    Step();
    if (editorAssets.music != kNoMusic) kit::StopSound(editorAssets.music);
    ResetEditorState();
    LoadNumber = 5;
    Chord({kit::KeyLCtrl, kit::KeyO});
    ASSERT_EQ(CursorTime, 1000);
    fs::remove("args.txt");
    fs::remove("level-seen.txt");
    messagesBefore = kit::RecordedMessages().size();
  }
  void TearDown() override { unsetenv("KESTRUNE_GAME_PROGRAM"); }
  std::vector<std::string> NewMessages() const {
    const std::vector<std::string>& all = kit::RecordedMessages();
    return std::vector<std::string>(all.begin() + messagesBefore, all.end());
  }
  size_t messagesBefore = 0;
};

}  // namespace

TEST_F(EditorTestPlay, F5HandsTheGameTheChartMusicStartAndSpeedAndTakesItsStop) {
  const std::string game = MakeFakeGame(
      "fake-game", "loading\\ntest-play stop=4321 score=7 grades=1/0/0/0 miss=2 max_combo=1\\n", 0);
  setenv("KESTRUNE_GAME_PROGRAM", game.c_str(), 1);
  const std::string chartBefore = FormatLevelText(editChart);
  Chord({kit::KeyF5});
  const std::vector<std::string> args = Lines(ReadFile("args.txt"));
  ASSERT_EQ(args.size(), 5u);
  EXPECT_EQ(args[0], "--test-play");
  EXPECT_EQ(args[2], fs::absolute("music5.ogg").string());
  EXPECT_EQ(args[3], "733");  // a measure before 1000
  EXPECT_EQ(args[4], std::to_string(kTestPlaySpeed));
  // The game got the chart as it stands; the temporary file is gone afterwards.
  EXPECT_EQ(ReadFile("level-seen.txt"), kit::ToCrLf(chartBefore));
  EXPECT_FALSE(fs::exists(args[1]));
  EXPECT_EQ(Lines(ReadFile("folder.txt")), std::vector<std::string>{fs::current_path().string()});
  EXPECT_EQ(CursorTime, 4321);
  EXPECT_EQ(FormatLevelText(editChart), chartBefore);
  EXPECT_FALSE(ChartHasUnsavedChanges());
  EXPECT_EQ(NewMessages(),
            (std::vector<std::string>{
                "テストプレイ: test-play stop=4321 score=7 grades=1/0/0/0 miss=2 max_combo=1"}));
  // Playback goes on from there.
  EXPECT_EQ(ResumeTime, 4321);
}

TEST_F(EditorTestPlay, AGameThatFailsOrIsMissingIsSaidAndTheCursorStays) {
  const std::string game = MakeFakeGame("failing-game", "", 3);
  const std::string silent = MakeFakeGame("silent-game", "nothing\\n", 0);
  const struct {
    std::string program;
    std::string message;
  } cases[] = {
      {game, "テストプレイ: テストプレイできませんでした: " + game + " ended with status 3"},
      {silent, "テストプレイ: テストプレイできませんでした: " + silent + " ended with status 0"},
      {fs::absolute("no-such-game").string(),
       "テストプレイ: テストプレイできませんでした: ゲームが見つかりません (the game program was "
       "not found)"},
  };
  for (const auto& c : cases) {
    setenv("KESTRUNE_GAME_PROGRAM", c.program.c_str(), 1);
    messagesBefore = kit::RecordedMessages().size();
    Chord({kit::KeyF5});
    EXPECT_EQ(NewMessages(), std::vector<std::string>{c.message});
    EXPECT_EQ(CursorTime, 1000);
  }
}

TEST(TestPlayStop, TheStopTickIsReadFromTheGamesLastStopLine) {
  const struct {
    std::string output;
    bool found;
    std::int32_t stop;
  } cases[] = {
      {"test-play stop=120 score=0\n", true, 120},
      {"a\ntest-play stop=5 x\ntest-play stop=77 y\n", true, 77},
      {"test-play stop=\n", false, 0},
      {"test-play stop=-4\n", false, 0},
      {"test-play stop=99999999999\n", false, 0},
      {"stop=12\n", false, 0},
  };
  for (const auto& c : cases) {
    std::int32_t stop = 0;
    std::string summary;
    EXPECT_EQ(ReadTestPlayStop(c.output, &stop, &summary), c.found) << c.output;
    if (c.found) {
      EXPECT_EQ(stop, c.stop) << c.output;
    }
  }
}

TEST(TestPlayStart, AMeasureOfTheTempoAtTheCursorBeforeIt) {
  ResetEditorState();
  gridSettings.bpm = 120;
  gridSettings.beatsPerMeasure = 3;
  CursorTime = 1000;
  EXPECT_EQ(TestPlayStartTick(), 850);
  CursorTime = 100;
  EXPECT_EQ(TestPlayStartTick(), 0);
  auto map = std::make_shared<TempoMap>();
  map->sections = {{0, 120, 4}, {900, 60, 2}};
  gridSettings.tempo = map;
  CursorTime = 1000;
  EXPECT_EQ(TestPlayStartTick(), 800);
  CursorTime = 850;
  EXPECT_EQ(TestPlayStartTick(), 650);
}
