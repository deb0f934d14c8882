// kit_datadir_test.cpp -- where a program works: beside its own data nothing changes; installed
// it works in the user's data folder, seeded from the install, and reads Date/ from both
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kit.h"
#include "support/ogg_fixture.h"
#include "support/png_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names in a folder, recursively, as relative paths.
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> names;
  if (!fs::exists(root)) return names;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    names.push_back(fs::relative(e.path(), root).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A temporary world for each case: an install (prefix/bin, prefix/share/kestrune with Date/ and
// a demo song), a build-like folder with its own Date/, a home, and the environment pointing
// there. The case starts in `start`; the folder, the environment and the kit are restored after.
class DataFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "kit-datadir-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = fs::path(pattern);
    previous = fs::current_path();
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
      const char* value = getenv(name);
      saved.push_back(value ? value : "");
      had.push_back(value != nullptr);
    }
    prefix = root / "prefix";
    shared = prefix / "share/kestrune";
    fs::create_directories(prefix / "bin");
    WriteFile(shared / "Date/Graph/a.txt", "installed a");
    WriteFile(shared / "Date/Graph/b.txt", "installed b");
    WriteFile(shared / "Musics/Demo/Setting.txt", "demo song");
    WriteFile(root / "build/Date/Graph/a.txt", "build a");
    home = root / "home";
    fs::create_directories(home);
    start = root / "start";
    fs::create_directories(start);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    fs::current_path(start);
  }
  void TearDown() override {
    fs::current_path(previous);
    const char* names[] = {"HOME", "XDG_DATA_HOME"};
    for (size_t i = 0; i < saved.size(); ++i) {
      if (had[i]) {
        setenv(names[i], saved[i].c_str(), 1);
      } else {
        unsetenv(names[i]);
      }
    }
    kit::ClearDataFallbacks();
    kit::SetWritesAllowed(true);
    fs::remove_all(root);
  }
  // The game as installed in prefix/bin.
  kit::DataFolderSetup Installed() {
    kit::DataFolderSetup setup;
    setup.program = "kestrune";
    setup.programFolder = (prefix / "bin").string();
    setup.installedData = "../share/kestrune";
    setup.userFolder = "kestrune";
    setup.seeds = {"Musics"};
    setup.seedGiven = true;
    return setup;
  }
  fs::path Here() { return fs::current_path(); }
  std::string Read(const char* path) {
    std::string bytes;
    return kit::ReadWholeFile(path, &bytes) ? bytes : "(unreadable)";
  }

  fs::path root, previous, prefix, shared, home, start;
  std::vector<std::string> saved;
  std::vector<bool> had;
};

// Installed in the games layout or the plain one, the program names both folders: the one that
// holds a Date/ is the data, whichever comes first.
TEST_F(DataFolders, OfSeveralInstalledDataFoldersTheOneHoldingDateIsRead) {
  const char* const lists[] = {"../share/games/kestrune:../share/kestrune",
                               "../share/kestrune:../share/games/kestrune"};
  for (const char* list : lists) {
    SCOPED_TRACE(list);
    kit::ClearDataFallbacks();
    fs::current_path(start);
    kit::DataFolderSetup setup = Installed();
    setup.installedData = list;
    EXPECT_EQ(kit::EnterDataFolder(setup), kit::DataEntered);
    EXPECT_EQ(Here(), home / ".local/share/kestrune");
    EXPECT_EQ(Read("Date/Graph/b.txt"), "installed b");
  }
}

TEST_F(DataFolders, BesideItsOwnWritableDataTheProgramStaysWhereItWasStarted) {
  kit::DataFolderSetup setup = Installed();
  setup.programFolder = (root / "build").string();
  EXPECT_EQ(kit::EnterDataFolder(setup), kit::DataUnchanged);
  EXPECT_EQ(Here(), start);
  // Nothing is read from elsewhere and nothing is made.
  EXPECT_EQ(Read("Date/Graph/a.txt"), "(unreadable)");
  EXPECT_TRUE(kit::WritesAllowed());
  EXPECT_TRUE(Tree(home).empty());
  EXPECT_TRUE(Tree(start).empty());
}

TEST_F(DataFolders, WithNoDataBesideItOrInstalledTheProgramStaysToo) {
  kit::DataFolderSetup setup = Installed();
  setup.programFolder = (root / "start").string();
  EXPECT_EQ(kit::EnterDataFolder(setup), kit::DataUnchanged);
  EXPECT_EQ(Here(), start);
  EXPECT_TRUE(Tree(home).empty());
}

TEST_F(DataFolders, InstalledItWorksInTheUsersFolderMadeWithTheDemoSongs) {
  const std::vector<std::string> installedSongs = Tree(shared / "Musics");
  EXPECT_EQ(kit::EnterDataFolder(Installed()), kit::DataEntered);
  const fs::path user = home / ".local/share/kestrune";
  EXPECT_EQ(Here(), user);
  EXPECT_EQ(Tree(user / "Musics"), installedSongs);
  EXPECT_EQ(ReadFile(user / "Musics/Demo/Setting.txt"), "demo song");
  // Date/ comes from the install; files are written in the user's folder.
  EXPECT_EQ(Read("Date/Graph/a.txt"), "installed a");
  EXPECT_EQ(Read("date\\graph\\B.TXT"), "installed b");
  EXPECT_TRUE(kit::WriteFileAtomic("Setting.txt", "x"));
  EXPECT_EQ(ReadFile(user / "Setting.txt"), "x");
  EXPECT_FALSE(fs::exists(shared / "Setting.txt"));
  EXPECT_TRUE(Tree(start).empty());
}

TEST_F(DataFolders, XdgDataHomeNamesTheUsersFolderWhenItIsAnAbsolutePath) {
  struct Case {
    std::string xdg;
    fs::path expected;
  };
  const Case cases[] = {
      {(root / "xdg").string(), root / "xdg/kestrune"},
      {"relative/xdg", home / ".local/share/kestrune"},
      {"", home / ".local/share/kestrune"},
  };
  for (const Case& c : cases) {
    setenv("XDG_DATA_HOME", c.xdg.c_str(), 1);
    EXPECT_EQ(kit::UserDataFolder("kestrune"), c.expected.string()) << c.xdg;
  }
}

TEST_F(DataFolders, TheUsersOwnDateFileWinsAndListingsHoldBoth) {
  const fs::path user = home / ".local/share/kestrune";
  WriteFile(user / "Date/Graph/a.txt", "user a");
  WriteFile(user / "Date/Graph/c.txt", "user c");
  ASSERT_EQ(kit::EnterDataFolder(Installed()), kit::DataEntered);
  EXPECT_EQ(Read("Date/Graph/a.txt"), "user a");
  EXPECT_EQ(Read("Date/Graph/b.txt"), "installed b");
  std::vector<std::string> names;
  for (const kit::DirEntry& e : kit::ListFolder("Date/Graph")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  // Songs are not searched for in the install: the user's Musics/ is the whole library.
  fs::remove_all(user / "Musics/Demo");
  EXPECT_EQ(Read("Musics/Demo/Setting.txt"), "(unreadable)");
  EXPECT_TRUE(kit::ListFolder("Musics").empty());
}

TEST_F(DataFolders, SongsAreCopiedOnlyWhenTheUsersFolderHasNoMusics) {
  const fs::path user = home / ".local/share/kestrune";
  WriteFile(user / "Musics/Mine/Setting.txt", "my song");
  ASSERT_EQ(kit::EnterDataFolder(Installed()), kit::DataEntered);
  EXPECT_EQ(Tree(user / "Musics"), (std::vector<std::string>{"Mine", "Mine/Setting.txt"}));
}

TEST_F(DataFolders, PicturesAndSoundsLoadFromTheInstall) {
  fs::rename(testpng::WriteTestPng("datadir-pic.png", 3, 2, [](int, int) { return 0x10203040u; }),
             shared / "Date/Graph/pic.png");
  WriteFile(shared / "Date/Sounds/tone.ogg", OggTone(440.0f, 0.5f));
  ASSERT_EQ(kit::EnterDataFolder(Installed()), kit::DataEntered);
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  ASSERT_TRUE(kit::Init());
  int w = 0, h = 0;
  EXPECT_TRUE(kit::GetPixelsSize(kit::LoadPixels("Date/Graph/pic.png"), &w, &h));
  EXPECT_EQ(w * 10 + h, 32);
  EXPECT_GT(kit::GetImageSize(kit::LoadImage("Date/Graph/pic.png"), &w, &h) ? w : 0, 0);
  EXPECT_EQ(kit::GetSoundLength(kit::LoadSound("Date/Sounds/tone.ogg", 1)), 22050);
  kit::Shutdown();
}

TEST_F(DataFolders, AFileMissingFromEveryDateIsNamedOnceAndReadsAsMissing) {
  ASSERT_EQ(kit::EnterDataFolder(Installed()), kit::DataEntered);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Read("Date/Graph/gone.txt"), "(unreadable)");
  EXPECT_EQ(Read("Date/Graph/gone.txt"), "(unreadable)");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "kestrune: Date/Graph/gone.txt is missing (looked in " +
                      (home / ".local/share/kestrune/Date").string() + ", " +
                      (shared / "Date").string() + "); going on without it\n");
}

TEST_F(DataFolders, AGivenFolderIsWorkedInAndGetsTheDemoSongs) {
  kit::DataFolderSetup setup = Installed();
  setup.given = (root / "mine").string();
  fs::create_directories(setup.given);
  ASSERT_EQ(kit::EnterDataFolder(setup), kit::DataEntered);
  EXPECT_EQ(Here(), root / "mine");
  EXPECT_EQ(ReadFile(root / "mine/Musics/Demo/Setting.txt"), "demo song");
  EXPECT_EQ(Read("Date/Graph/a.txt"), "installed a");
  EXPECT_TRUE(Tree(home).empty());
}

TEST_F(DataFolders, AGivenFolderBesideOwnDataReadsTheProgramsDate) {
  kit::DataFolderSetup setup = Installed();
  setup.programFolder = (root / "build").string();
  setup.given = (root / "mine").string();
  setup.seedGiven = false;
  fs::create_directories(setup.given);
  ASSERT_EQ(kit::EnterDataFolder(setup), kit::DataEntered);
  EXPECT_EQ(Here(), root / "mine");
  EXPECT_EQ(Read("Date/Graph/a.txt"), "build a");
  EXPECT_TRUE(Tree(root / "mine").empty());
}

TEST_F(DataFolders, AGivenFolderThatDoesNotExistStopsTheProgramAndMakesNothing) {
  kit::DataFolderSetup setup = Installed();
  setup.given = (root / "nowhere").string();
  testing::internal::CaptureStderr();
  EXPECT_EQ(kit::EnterDataFolder(setup), kit::DataFailed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kestrune: the data folder " + setup.given + " does not exist\n");
  EXPECT_EQ(Here(), start);
  EXPECT_FALSE(fs::exists(root / "nowhere"));
  EXPECT_TRUE(Tree(home).empty());
}

TEST_F(DataFolders, WithoutAUsersFolderItRunsFromTheInstallAndWritesNothing) {
  // A file where the folder should go: it cannot be made, even by root.
  WriteFile(home / ".local", "in the way");
  const std::vector<std::string> installed = Tree(prefix);
  testing::internal::CaptureStderr();
  EXPECT_EQ(kit::EnterDataFolder(Installed()), kit::DataEntered);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("kestrune: cannot make the data folder " +
                      (home / ".local/share/kestrune").string()),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("saving nothing"), std::string::npos) << said;
  EXPECT_EQ(Here(), shared);
  EXPECT_EQ(Read("Musics/Demo/Setting.txt"), "demo song");
  EXPECT_FALSE(kit::WritesAllowed());
  EXPECT_FALSE(kit::WriteFileAtomic("Setting.txt", "x"));
  EXPECT_EQ(kit::OpenFile("Musics/Demo/rankdate.rnk", "wb"), nullptr);
  EXPECT_EQ(Tree(prefix), installed);
}

TEST_F(DataFolders, AProgramFolderThatCannotBeWrittenCountsAsInstalled) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fs::permissions(root / "build", fs::perms::owner_write, fs::perm_options::remove);
  kit::DataFolderSetup setup = Installed();
  setup.programFolder = (root / "build").string();
  EXPECT_EQ(kit::EnterDataFolder(setup), kit::DataEntered);
  fs::permissions(root / "build", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(Here(), home / ".local/share/kestrune");
  EXPECT_EQ(Read("Date/Graph/a.txt"), "build a");
}

}  // namespace
