// editor_command_test.cpp -- the editor's command line: --help, --version, [--user-data] [DIR]
// and the lines it refuses; and the installed editor's folders
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "editor.h"
#include "kit.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::ReadFile;

// Copies the words by value because ScoreMakerCommand takes writable char pointers; argv points
// into those copies, which live until the call returns.
int RunCommand(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return ScoreMakerCommand(static_cast<int>(argv.size()), argv.data(), "../share/kestrune/editor");
}

// Each case starts in an empty folder of its own, next to an install in root/prefix whose
// editor data are the staged ones.
class EditorCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's inside the buffer it is given, so the pattern has to be a writable
    // string and holds the real folder name afterwards.
    std::string pattern = testing::TempDir() + "kestrune-editor-command-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    previous = fs::current_path();
    fs::create_directories(root / "start");
    // The cases change the working folder of the whole process. Starting in an empty one lets them
    // prove that nothing was written there.
    fs::current_path(root / "start");
  }
  void TearDown() override {
    // Step out of the temporary tree before it is deleted. The environment variable, the data
    // fallbacks and the write switch belong to the process as well, and would otherwise leak into
    // the next case.
    fs::current_path(previous);
    unsetenv("XDG_DATA_HOME");
    kit::ClearDataFallbacks();
    kit::SetWritesAllowed(true);
    fs::remove_all(root);
  }
  // Builds root/prefix like an installed tree and returns its data folder, so that a case can
  // compare files with it. Date is only linked, while the three demo files are real copies.
  fs::path Install() {
    const fs::path staged(KESTRUNE_EDITOR_DIR);
    const fs::path data = root / "prefix/share/kestrune/editor";
    fs::create_directories(root / "prefix/bin");
    fs::create_directories(data);
    fs::create_directory_symlink(staged / "Date", data / "Date");
    for (const char* name : {"music0.ogg", "Level0.txt", "config0.txt"}) {
      fs::copy_file(staged / name, data / name);
    }
    return data;
  }
  // The editor started installed, run for a few frames, saving or not.
  void RunInstalled(const std::string& given, bool userData, bool save) {
    kit::DataFolderSetup setup = EditorDataFolders("../share/kestrune/editor", given, userData);
    // The relative data path is resolved from the program's folder. Pointing that at prefix/bin
    // makes ../share/kestrune/editor lead to prefix/share/kestrune/editor, the tree Install made,
    // instead of somewhere near the test binary.
    setup.programFolder = (root / "prefix/bin").string();
    ASSERT_EQ(kit::EnterDataFolder(setup), kit::DataEntered);
    // The data folder is already entered, so the empty argument list makes RunFrames call
    // ScoreMakerMain directly and skip the command line.
    RunFrames({}, save);
  }
  // Runs ScoreMakerMain (or the command line) for five frames; with `save`, Ctrl+S is held from
  // the third.
  int RunFrames(std::vector<std::string> args, bool save) {
    kit::ScriptedOptions options;
    options.maxFrames = 5;
    for (int key : {kit::KeyLCtrl, kit::KeyS}) {
      if (!save) break;
      kit::ScriptEvent down;
      // Frames count from 0, so 2 is the third. No release is scripted, which keeps both keys down
      // through the last of the five frames.
      down.frame = 2;
      down.a = key;
      options.events.push_back(down);
    }
    kit::UseScriptedDriver(options);
    return args.empty() ? ScoreMakerMain() : RunCommand(args);
  }
  fs::path root, previous;
};

// One command line with what it must leave behind. Both patterns have to cover the entire stream,
// so a stray line on either one fails the case.
struct LineCase {
  std::vector<std::string> args;
  int status;
  const char* out;  // a pattern the whole of standard output matches
  const char* err;  // a pattern the whole of standard error matches
};

TEST_F(EditorCommand, HelpVersionAndRefusedLinesEndAtOnceAndWriteNothing) {
  // The first word stands for the program name. The patterns use [\s\S]* for the rest of the usage
  // text because a dot does not match a line break in std::regex.
  const LineCase cases[] = {
      {{"x", "--help"}, 0, "usage: kestrune-scoremaker \\[--user-data\\] \\[DIR\\]\n[\\s\\S]*", ""},
      {{"x", "-h"}, 0, "usage: kestrune-scoremaker [\\s\\S]*", ""},
      {{"x", "--version"}, 0, "kestrune-scoremaker [0-9]+\\.[0-9]+\\.[0-9]+\n", ""},
      {{"x", "--bogus"},
       2,
       "",
       "kestrune-scoremaker: unexpected argument --bogus\n\nusage: [\\s\\S]*"},
      {{"x", "a", "b"}, 2, "", "kestrune-scoremaker: unexpected argument b\n\nusage: [\\s\\S]*"},
      {{"x", ""}, 2, "", "kestrune-scoremaker: the folder name is empty\n\nusage: [\\s\\S]*"},
      {{"x", "a", "--user-data"},
       2,
       "",
       "kestrune-scoremaker: give a folder or --user-data, not both\n\nusage: [\\s\\S]*"},
      {{"x", "no/such/folder"},
       1,
       "",
       "kestrune-scoremaker: the data folder no/such/folder does not exist\n"},
  };
  for (const LineCase& c : cases) {
    const std::string line = c.args.size() > 1 ? c.args[1] : "";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = RunCommand(c.args);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status) << line;
    EXPECT_TRUE(std::regex_match(out, std::regex(c.out))) << line << ": " << out;
    EXPECT_TRUE(std::regex_match(err, std::regex(c.err))) << line << ": " << err;
    // Even a refused line must not have changed folder or left a file, so both are checked after
    // each command.
    EXPECT_EQ(fs::current_path(), root / "start") << line;
    EXPECT_TRUE(fs::is_empty(root / "start")) << line;
  }
}

TEST_F(EditorCommand, AFolderGivenIsWhereTheEditorSaves) {
  fs::create_directories(root / "work");
  // The run leaves the process in the folder it entered, which is why the working folder can be
  // checked after it returns.
  EXPECT_EQ(RunFrames({"x", (root / "work").string()}, true), 0);
  EXPECT_EQ(fs::current_path(), root / "work");
  // The chart is empty: its level file is too.
  EXPECT_TRUE(fs::exists(root / "work/Level0.txt"));
  EXPECT_FALSE(ReadFile(root / "work/config0.txt").empty());
  EXPECT_TRUE(fs::is_empty(root / "start"));
}

TEST_F(EditorCommand, InstalledItWorksWhereItIsStartedWithTheInstalledDate) {
  const fs::path data = Install();
  RunInstalled("", false, true);
  EXPECT_EQ(fs::current_path(), root / "start");
  // The start folder has no Date of its own, so a valid handle here shows that the pictures and
  // sounds came from the install.
  EXPECT_NE(editorAssets.background, -1);
  EXPECT_NE(editorAssets.beatClick, -1);
  EXPECT_TRUE(fs::exists(root / "start/Level0.txt"));
  EXPECT_FALSE(fs::exists(root / "start/music0.ogg"));
  EXPECT_FALSE(fs::exists(root / "xdg"));
}

TEST_F(EditorCommand, FromTheMenuItWorksInTheUsersFolderMadeWithTheDemoSet) {
  const fs::path data = Install();
  // The xdg folder does not exist yet; the run has to create it together with the editor's folder
  // inside. TearDown unsets the variable.
  setenv("XDG_DATA_HOME", (root / "xdg").c_str(), 1);
  RunInstalled("", true, false);
  const fs::path user = root / "xdg/kestrune-scoremaker";
  EXPECT_EQ(fs::current_path(), user);
  EXPECT_NE(editorAssets.background, -1);
  for (const char* name : {"music0.ogg", "Level0.txt", "config0.txt"}) {
    EXPECT_EQ(ReadFile(user / name), ReadFile(data / name)) << name;
    // Two empty files would also compare equal, so the contents are checked as well.
    EXPECT_FALSE(ReadFile(user / name).empty()) << name;
  }
  // Date is read from the install and not copied, unlike the three demo files.
  EXPECT_FALSE(fs::exists(user / "Date"));
  EXPECT_TRUE(fs::is_empty(root / "start"));
}

}  // namespace
