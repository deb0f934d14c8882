// game_testplay_scene_test.cpp -- the editor's test play in the game: a level from a tick in the
// real play, stopped by Escape, its stop and summary on standard output
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "kit.h"
#include "support/scene_fixture.h"
#include "testplay/testplay.h"

namespace fs = std::filesystem;

namespace {

struct PlayRun {
  int status = -1;
  std::string out;
};

// The level played from `start` on the scripted driver with `script` ("FRAME VERB ARGS" lines).
PlayRun TestPlay(const std::string& level, std::int32_t start, const std::string& script) {
  scenetest::WriteFile("test-level.txt", level);
  kit::ScriptedOptions options;
  std::string error;
  EXPECT_TRUE(kit::ParseScript(script, &options.events, &error)) << error;
  options.maxFrames = 2000;
  options.skipDrawing = true;
  kit::UseScriptedDriver(options);
  TestPlayRequest request;
  request.level = "test-level.txt";
  request.music = KESTRUNE_GAME_DIR "/Musics/CometRunner/music.ogg";
  request.startTick = start;
  request.speed = 100;
  PlayRun run;
  testing::internal::CaptureStdout();
  run.status = TestPlayMain(request);
  run.out = testing::internal::GetCapturedStdout();
  return run;
}

struct GameTestPlay : testing::Test {
  static void SetUpTestSuite() { scenetest::MakeGameFolder("kestrune_game_testplay_scene"); }
};

}  // namespace

TEST_F(GameTestPlay, EscapeStopsThePlayAndOnlyTheNotesFromTheStartUpToTheStopCount) {
  // One note before the start, two passed unplayed, one after the stop.
  const std::string level = "100\t,1\t,0\n600\t,1\t,0\n700\t,2\t,0\n5000\t,3\t,0\n";
  const PlayRun run = TestPlay(level, 500, "240 down Escape\n");
  EXPECT_EQ(run.status, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      run.out, m,
      std::regex("test-play stop=([0-9]+) score=0 grades=0/0/0/0 miss=2 max_combo=0\n")))
      << run.out;
  const int stop = std::stoi(m[1]);
  // Four seconds of play from tick 500.
  EXPECT_GT(stop, 800);
  EXPECT_LT(stop, 1000);
}

TEST_F(GameTestPlay, APressOnTheNoteIsJudgedByThePlaysOwnRules) {
  // Tick 600 lies a second after the start: the press at frame 60 meets it; the note before the
  // start, left out of the play, neither misses nor breaks the combo of the hit after it.
  const PlayRun run =
      TestPlay("100\t,2\t,0\n600\t,1\t,0\n", 500, "60 down D\n62 up D\n120 down Escape\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      std::regex_match(run.out, std::regex("test-play stop=[0-9]+ score=[1-9][0-9]* "
                                           "grades=[01]/[01]/[01]/[01] miss=0 max_combo=1\n")))
      << run.out;
}

TEST_F(GameTestPlay, AMissingLevelOrMusicEndsWithStatus2AndNoSummary) {
  TestPlayRequest request;
  request.level = "no-such-level.txt";
  request.music = KESTRUNE_GAME_DIR "/Musics/CometRunner/music.ogg";
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  testing::internal::CaptureStdout();
  EXPECT_EQ(TestPlayMain(request), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  scenetest::WriteFile("test-level.txt", "600\t,1\t,0\n");
  request.level = "test-level.txt";
  request.music = "no-such-music.ogg";
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  testing::internal::CaptureStdout();
  EXPECT_EQ(TestPlayMain(request), 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
