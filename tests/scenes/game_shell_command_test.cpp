// game_shell_command_test.cpp -- the game's command line: --help, --version, --data DIR and the
// lines it refuses; and the installed game's start in the user's data folder
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "scenes.h"
#include "shell/shell.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::ReadFile;
using scenetest::WriteFile;

// Runs the command line with stdout and stderr captured; nothing may be left in `dir`.
struct CommandRun {
  int status = -1;
  std::string out, err;
};
CommandRun RunCommand(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  CommandRun run;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.status = KestruneCommand(static_cast<int>(argv.size()), argv.data(), "../share/kestrune");
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

// Each case starts in an empty folder of its own.
class GameCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "kestrune-command-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    previous = fs::current_path();
    fs::create_directories(root / "start");
    fs::current_path(root / "start");
  }
  void TearDown() override {
    fs::current_path(previous);
    kit::ClearDataFallbacks();
    kit::SetWritesAllowed(true);
    fs::remove_all(root);
  }
  // Runs the game through its command line on the scripted driver for a few frames.
  int RunFrames(std::vector<std::string> args, int frames) {
    kit::ScriptedOptions options;
    options.maxFrames = frames;
    kit::UseScriptedDriver(options);
    // The boot runs only in a program's first frame.
    SceneCode = SceneBoot;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return KestruneCommand(static_cast<int>(argv.size()), argv.data(), "../share/kestrune");
  }
  fs::path root, previous;
};

struct LineCase {
  std::vector<std::string> args;
  int status;
  const char* out;  // a pattern the whole of standard output matches
  const char* err;  // a pattern the whole of standard error matches
};

TEST_F(GameCommand, HelpVersionAndRefusedLinesEndAtOnceAndWriteNothing) {
  const LineCase cases[] = {
      {{"kestrune", "--help"},
       0,
       "usage: kestrune \\[--data DIR\\]\n[\\s\\S]*--version[\\s\\S]*",
       ""},
      {{"kestrune", "-h"}, 0, "usage: kestrune [\\s\\S]*", ""},
      {{"kestrune", "--version"}, 0, "kestrune [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
      {{"kestrune", "--bogus"}, 2, "", "kestrune: unexpected argument --bogus\n\nusage: [\\s\\S]*"},
      {{"kestrune", "Musics"}, 2, "", "kestrune: unexpected argument Musics\n\nusage: [\\s\\S]*"},
      {{"kestrune", "--data"}, 2, "", "kestrune: --data needs a folder\n\nusage: [\\s\\S]*"},
      {{"kestrune", "--data="}, 2, "", "kestrune: --data needs a folder\n\nusage: [\\s\\S]*"},
      {{"kestrune", "--data", "a", "--data", "b"},
       2,
       "",
       "kestrune: --data given twice\n[\\s\\S]*"},
      {{"kestrune", "--test-play", "a.txt", "m.ogg", "0"},
       2,
       "",
       "kestrune: --test-play needs LEVEL MUSIC TICK SPEED\n\nusage: [\\s\\S]*"},
      {{"kestrune", "--test-play", "a.txt", "m.ogg", "-1", "100"},
       2,
       "",
       "kestrune: --test-play: not a tick: -1\n\nusage: [\\s\\S]*"},
      {{"kestrune", "--test-play", "a.txt", "m.ogg", "12x", "100"},
       2,
       "",
       "kestrune: --test-play: not a tick: 12x\n\nusage: [\\s\\S]*"},
      {{"kestrune", "--test-play", "a.txt", "m.ogg", "0", "0"},
       2,
       "",
       "kestrune: --test-play: not a speed: 0\n\nusage: [\\s\\S]*"},
      {{"kestrune", "--test-play", "a", "m", "0", "1", "--test-play", "a", "m", "0", "1"},
       2,
       "",
       "kestrune: --test-play given twice\n[\\s\\S]*"},
      {{"kestrune", "--data", "no/such/folder"},
       1,
       "",
       "kestrune: the data folder no/such/folder does not exist\n"},
  };
  for (const LineCase& c : cases) {
    const std::string line = c.args.size() > 1 ? c.args[1] : "";
    CommandRun run = RunCommand(c.args);
    EXPECT_EQ(run.status, c.status) << line;
    EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out))) << line << ": " << run.out;
    EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << line << ": " << run.err;
    EXPECT_EQ(fs::current_path(), root / "start") << line;
    EXPECT_TRUE(fs::is_empty(root / "start")) << line;
  }
}

TEST_F(GameCommand, DataNamesTheFolderTheGameWorksAndWritesIn) {
  for (bool joined : {false, true}) {
    const fs::path data = root / (joined ? "joined" : "apart");
    fs::create_directories(data / "Musics");
    std::vector<std::string> args = {"kestrune", "--data", data.string()};
    if (joined) args = {"kestrune", "--data=" + data.string()};
    EXPECT_EQ(RunFrames(args, 3), 0) << args[1];
    EXPECT_EQ(fs::current_path(), data) << args[1];
    EXPECT_EQ(ReadFile(data / "Setting.txt"), kit::ToCrLf(DefaultSettingsText())) << args[1];
    EXPECT_TRUE(fs::is_empty(root / "start")) << args[1];
    fs::current_path(root / "start");
  }
}

// Setting.txt that cannot be written is said: at start (no default file could be made), over
// the first scene, and at exit in a box while the window is still there.
TEST_F(GameCommand, ASettingsFileThatCannotBeSavedIsSaid) {
  const fs::path data = root / "blocked";
  // A folder under the name: no file can replace it.
  fs::create_directories(data / "Setting.txt");
  fs::create_directories(data / "Musics");
  saveReport = SaveReport{};
  const std::size_t boxesBefore = kit::RecordedMessages().size();
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunFrames({"kestrune", "--data", data.string()}, 3), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  std::size_t lines = 0;
  for (std::size_t at = said.find("Setting.txt"); at != std::string::npos;
       at = said.find("Setting.txt", at + 1))
    lines++;
  EXPECT_EQ(lines, 2u) << "at start and at exit: " << said;
  EXPECT_NE(said.find("not saved"), std::string::npos) << said;
  ASSERT_EQ(kit::RecordedMessages().size(), boxesBefore + 1);
  EXPECT_NE(kit::RecordedMessages().back().find("Setting.txt"), std::string::npos)
      << kit::RecordedMessages().back();
  EXPECT_TRUE(fs::is_directory(data / "Setting.txt"));
  fs::current_path(root / "start");
  saveReport = SaveReport{};
}

// An install in root/prefix: the staged pictures and sounds, one demo song.
TEST_F(GameCommand, InstalledTheGameStartsInTheUsersFolderWithTheDemoSongs) {
  const fs::path shared = root / "prefix/share/kestrune";
  fs::create_directories(root / "prefix/bin");
  fs::create_directories(shared);
  fs::create_directory_symlink(fs::path(KESTRUNE_GAME_DIR) / "Date", shared / "Date");
  WriteFile(shared / "Musics/Demo/Setting.txt", "Title=Demo\r\n");
  setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
  kit::DataFolderSetup setup = GameDataFolders("../share/kestrune", "");
  setup.programFolder = (root / "prefix/bin").string();
  ASSERT_EQ(kit::EnterDataFolder(setup), kit::DataEntered);
  unsetenv("XDG_DATA_HOME");
  kit::ScriptedOptions options;
  options.maxFrames = 3;
  kit::UseScriptedDriver(options);
  SceneCode = SceneBoot;
  EXPECT_EQ(KestruneMain(), 0);
  const fs::path user = root / "xdg/kestrune";
  EXPECT_EQ(fs::current_path(), user);
  EXPECT_EQ(ReadFile(user / "Musics/Demo/Setting.txt"), "Title=Demo\r\n");
  EXPECT_EQ(ReadFile(user / "Setting.txt"), kit::ToCrLf(DefaultSettingsText()));
  // The boot found the installed pictures: the logo in its frame, the terrain's in the next two.
  EXPECT_NE(Assets.logoTop, -1);
  EXPECT_NE(Assets.terrainTexture, -1);
  EXPECT_FALSE(fs::exists(shared / "Setting.txt"));
}

}  // namespace
