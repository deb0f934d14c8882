// editor_recovery_test.cpp -- recovery file checks, the save's backup, and saves killed midway
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "editor.h"
#include "kit.h"
#include "support/huge_file.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Each case in a fresh folder, made the current one.
struct InFolder : ::testing::Test {
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "kestrune-recovery-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    previous = fs::current_path();
    fs::current_path(folder);
    ResetEditorState();
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(folder);
  }
  fs::path folder;
  fs::path previous;
};

// A full chart whose notes all depend on `seed`.
void FillChart(int seed) {
  for (int i = 0; i < kMaxEditNotes; i++) {
    editChart.notes[i] = EditNote{i * 25 + seed, 1 + (i + seed) % 5, (i * seed) % 300};
  }
  editChart.count = kMaxEditNotes;
}

std::string LevelBytes() { return kit::ToCrLf(FormatLevelText(editChart)); }

}  // namespace

struct RecoveryTextCase {
  const char* name;
  std::string bytes;
  bool ok;
};

TEST(RecoveryText, OnlyWhatTheEditorWritesCanBeRecovered) {
  const RecoveryTextCase cases[] = {
      {"the level writer's lines", "100\t,1\t,0\r\n250\t,0\t,0\r\n300\t,5\t,40\r\n", true},
      {"line feeds only, no tabs", "100,1,0\n200,2,30\n", true},
      {"empty", "", false},
      {"the last line cut off", "100\t,1\t,0\r\n200\t,2", false},
      {"a lane past 5", "100\t,6\t,0\r\n", false},
      {"two fields", "100\t,1\r\n", false},
      {"a minus sign", "-5\t,1\t,0\r\n", false},
      {"a number past 32 bits", "2147483648\t,1\t,0\r\n", false},
      {"the largest number", "2147483647\t,1\t,2147483647\r\n", true},
      {"letters", "1a00\t,1\t,0\r\n", false},
      {"zero bytes", std::string(64, '\0'), false},
      {"a blank line", "100\t,1\t,0\r\n\r\n", false},
      // The music's set and the config values follow the chart.
      {"with music and config", "100\t,1\t,0\r\n#music 3\r\n#config 0 4 -25 120 2 1\r\n", true},
      {"no music, config values below 1", "#music -1\r\n#config -5 0 0 0 0 -1\r\n", true},
      {"an empty chart with its grid", "#music 0\r\n#config 0 4 0 60 1 1\r\n", true},
      {"a chart line after them", "#music 0\r\n100\t,1\t,0\r\n", false},
      {"a config of five values", "#music 0\r\n#config 0 4 0 60 1\r\n", false},
      {"a music below -1", "#music -2\r\n", false},
      {"a config past 32 bits", "#config 0 4 0 2147483648 1 1\r\n", false},
      {"two music lines", "#music 0\r\n#music 1\r\n", false},
      {"a line the editor never writes", "#tempo 120\r\n", false},
      {"two spaces", "#music  0\r\n", false},
  };
  for (const RecoveryTextCase& c : cases) {
    std::string why;
    EXPECT_EQ(CheckRecoveryText(c.bytes, &why), c.ok) << c.name;
    EXPECT_EQ(why.empty(), c.ok) << c.name << ": " << why;
  }
  ResetEditorState();
  FillChart(7);
  std::string why;
  EXPECT_TRUE(CheckRecoveryText(LevelBytes(), &why)) << "a full chart: " << why;
}

using Backup = InFolder;

TEST_F(Backup, TheFileSavedOverIsKeptOnceAndASecondSaveOfTheSameChartKeepsIt) {
  EXPECT_TRUE(BackUpLevelFile("Level2.txt", "new\r\n"));
  EXPECT_FALSE(fs::exists("Level2.txt.bak")) << "no file, nothing to keep";
  WriteFile("Level2.txt", "old\r\n");
  EXPECT_TRUE(BackUpLevelFile("Level2.txt", "new\r\n"));
  EXPECT_EQ(ReadFile("Level2.txt.bak"), "old\r\n");
  EXPECT_EQ(ReadFile("Level2.txt"), "old\r\n") << "the save itself writes the level file";
  WriteFile("Level2.txt", "new\r\n");
  EXPECT_TRUE(BackUpLevelFile("Level2.txt", "new\r\n"));
  EXPECT_EQ(ReadFile("Level2.txt.bak"), "old\r\n");
}

TEST_F(Backup, ABackupThatCannotBeWrittenIsReported) {
  WriteFile("Level2.txt", "old\r\n");
  fs::create_directory("Level2.txt.bak");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BackUpLevelFile("Level2.txt", "new\r\n"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Level2.txt.bak"), std::string::npos);
}

using OutsideLinks = InFolder;

// An editor folder from a stranger may hold its save's files as links to anywhere: the save,
// the backup and the recovery file write nothing through them, and the level itself is saved.
TEST_F(OutsideLinks, TheSaveTheBackupAndTheRecoveryFileStayInTheFolder) {
  const fs::path outside = folder.string() + "-home";
  fs::create_directory(outside);
  WriteFile(outside / ".bashrc", "the user's own");
  WriteFile("Level0.txt", "100\t,1\t,0\r\n");
  fs::create_symlink(outside / ".bashrc", "Level0.txt.bak");
  fs::create_symlink("../" + outside.filename().string() + "/config0.txt", "config0.txt");
  fs::create_symlink(outside / "Level0.recover.txt", "Level0.recover.txt");
  SaveNumber = 0;
  editChart.notes[0] = EditNote{200, 2, 0};
  editChart.count = 1;

  testing::internal::CaptureStderr();
  SaveChartFiles();
  EXPECT_FALSE(WriteRecoveryFile());
  const std::string said = testing::internal::GetCapturedStderr();

  EXPECT_EQ(ReadFile("Level0.txt"), LevelBytes());
  for (const char* link : {"Level0.txt.bak", "config0.txt", "Level0.recover.txt"}) {
    EXPECT_TRUE(fs::is_symlink(link)) << link;
    EXPECT_NE(said.find(std::string("the link ") + link), std::string::npos) << said;
  }
  EXPECT_EQ(ReadFile(outside / ".bashrc"), "the user's own");
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(outside)) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{".bashrc"});
  fs::remove_all(outside);
}

using HugeFiles = InFolder;

// A recovery file or a level file of hundreds of megabytes (a hole on disk) is refused with a
// reason, after reading no more than a few pieces of it, and left as it is.
TEST_F(HugeFiles, ARecoveryFileLargerThanAnyChartIsNotOfferedAndNotReadWhole) {
  ASSERT_TRUE(hugefile::MakeHugeFile("Level0.recover.txt", "100\t,1\t,0\r\n"));
  const long long before = hugefile::BytesReadSoFar();
  if (before < 0) GTEST_SKIP() << "the system does not tell the bytes a process has read";
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  kit::ScriptSetAnswer(kit::AnswerNo);
  testing::internal::CaptureStderr();
  OfferRecovery();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_LT(hugefile::BytesReadSoFar() - before, hugefile::kEarlyStopBytes);
  EXPECT_NE(err.find("Level0.recover.txt is not offered: it is larger than any chart"),
            std::string::npos)
      << err;
  EXPECT_TRUE(kit::RecordedMessages().empty()) << "not asked, so not removed by the no";
  EXPECT_EQ(static_cast<long long>(fs::file_size("Level0.recover.txt")), hugefile::kHugeBytes);
}

TEST_F(HugeFiles, ALevelFileLargerThanAnyReaderTakesIsNotCopiedToItsBackup) {
  ASSERT_TRUE(hugefile::MakeHugeFile("Level2.txt", "100\t,1\t,0\r\n"));
  const long long before = hugefile::BytesReadSoFar();
  if (before < 0) GTEST_SKIP() << "the system does not tell the bytes a process has read";
  std::string why;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(BackUpLevelFile("Level2.txt", "200\t,1\t,0\r\n", &why));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_LT(hugefile::BytesReadSoFar() - before, hugefile::kEarlyStopBytes);
  EXPECT_EQ(why, "Level2.txt が大きすぎます（16 MiB を超えています）");
  EXPECT_NE(err.find("cannot keep Level2.txt as Level2.txt.bak: it is larger"), std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists("Level2.txt.bak"));
}

using SaveUnderKill = InFolder;

// A child saves two charts in turn, with a recovery write after each save, until it is killed at
// a random moment; whatever the moment, every file is one of the two whole, or not there. A save
// takes tens of milliseconds (each file is synced to the disk), so the kills land all over it.
TEST_F(SaveUnderKill, EveryFileIsTheOldOrTheNewOneWhole) {
  constexpr int kRounds = 30;
  FillChart(3);
  const std::string first = LevelBytes();
  FillChart(11);
  const std::string second = LevelBytes();
  WriteFile("Level1.txt", first);
  std::mt19937 random(1234);
  bool sawSecond = false;
  for (int round = 0; round < kRounds; round++) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child's own output is of no interest to the test.
      if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(3);
      if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(3);
      kit::UseScriptedDriver(kit::ScriptedOptions{});
      SaveNumber = 1;
      for (int i = 0;; i++) {
        FillChart(i % 2 == 0 ? 11 : 3);
        SaveChartFiles();
        FillChart(i % 2 == 0 ? 3 : 11);
        WriteRecoveryFile();
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(5000 + random() % 300000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string level = ReadFile("Level1.txt");
    ASSERT_TRUE(level == first || level == second) << "round " << round << ": level file torn";
    sawSecond = sawSecond || level == second;
    if (fs::exists("Level1.txt.bak")) {
      const std::string bytes = ReadFile("Level1.txt.bak");
      ASSERT_TRUE(bytes == first || bytes == second) << "round " << round << ": the backup";
    }
    // The recovery file's chart comes before its lines of music and config.
    if (fs::exists("Level1.recover.txt")) {
      const std::string bytes = ReadFile("Level1.recover.txt");
      const std::string chart = bytes.substr(0, bytes.find('#'));
      ASSERT_TRUE(chart == first || chart == second) << "round " << round << ": recovery file";
      std::string why;
      ASSERT_TRUE(CheckRecoveryText(bytes, &why)) << "round " << round << ": " << why;
    }
    if (fs::exists("config1.txt")) {
      std::int32_t cursor = 0;
      GridSettings grid;
      ASSERT_EQ(ReadConfigText(ReadFile("config1.txt"), &cursor, &grid), 6) << "round " << round;
    }
  }
  EXPECT_TRUE(sawSecond) << "the child never got to save";
}
