// editor_files_test.cpp -- level and config text: writing, reading back, repeats and limits;
// level and config files read from disk; why a write failed
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "editor.h"
#include "kit.h"
#include "support/huge_file.h"

namespace {

struct FilesText : ::testing::Test {
  void SetUp() override { ResetEditorState(); }
};

}  // namespace

TEST_F(FilesText, LevelLinesHaveTabsBeforeTheCommas) {
  EditChart chart;
  chart.notes[0] = {125, 3, 0};
  chart.notes[1] = {300, 0, 40};
  chart.count = 2;
  EXPECT_EQ(FormatLevelText(chart), "125\t,3\t,0\n300\t,0\t,40\n");
}

TEST_F(FilesText, RepeatsNextToEachOtherAreWrittenOnce) {
  EditChart chart;
  chart.notes[0] = {800, 2, 0};
  chart.notes[1] = {800, 2, 50};
  chart.notes[2] = {800, 3, 0};
  chart.notes[3] = {800, 2, 7};
  chart.count = 4;
  EXPECT_EQ(FormatLevelText(chart), "800\t,2\t,0\n800\t,3\t,0\n800\t,2\t,7\n");
}

TEST_F(FilesText, AnEmptyChartIsAnEmptyFile) {
  EditChart chart;
  EXPECT_EQ(FormatLevelText(chart), "");
}

TEST_F(FilesText, LevelTextReadsLikeTheGameButDropsTheTail) {
  struct Case {
    const char* name;
    std::string text;
    int count;
    EditNote first;
  };
  const Case cases[] = {
      {"writer's form", "100\t,2\t,0\r\n", 1, {100, 2, 0}},
      {"without tabs", "100,2,0\n", 1, {100, 2, 0}},
      {"a letter inside", "1a00,2,0\n", 1, {100, 2, 0}},
      {"no length", "100,2\n", 1, {100, 2, 0}},
      {"minus lost", "-5,1,0\n", 1, {5, 1, 0}},
      {"tail ignored", "100,2,0\n200,3,0", 1, {100, 2, 0}},
      {"lane above 5 dropped", "100,7,0\n50,1,0\n", 1, {50, 1, 0}},
      {"empty", "", 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditChart chart;
    ReadLevelText(c.text, &chart);
    ASSERT_EQ(chart.count, c.count);
    EXPECT_EQ(chart.notes[0].time, c.first.time);
    EXPECT_EQ(chart.notes[0].lane, c.first.lane);
    EXPECT_EQ(chart.notes[0].length, c.first.length);
  }
}

TEST_F(FilesText, AFiveThousandLineLevelGivesItsFirst4096Notes) {
  std::string text;
  for (int i = 0; i < 5000; i++) text += std::to_string(i) + ",1,0\n";
  EditChart chart;
  ReadLevelText(text, &chart);
  EXPECT_EQ(chart.count, kMaxEditNotes);
  EXPECT_EQ(chart.notes[kMaxEditNotes - 1].time, kMaxEditNotes - 1);
}

TEST_F(FilesText, ConfigRoundTripsNegativeOffsets) {
  GridSettings g{3, -25, 150, 4, 2};
  std::string text = FormatConfigText(700, g);
  EXPECT_EQ(text, "700\n3\n-25\n150\n4\n2\n");
  std::int32_t cursor = 0;
  GridSettings back;
  EXPECT_EQ(ReadConfigText(text, &cursor, &back), 6);
  EXPECT_EQ(cursor, 700);
  EXPECT_EQ(back.offset, -25);
  EXPECT_EQ(back.bpm, 150);
  EXPECT_EQ(back.subDivision, 2);
}

TEST_F(FilesText, ConfigCutShortKeepsTheRemainingSettings) {
  struct Case {
    const char* name;
    std::string text;
    int lines;
    std::int32_t cursor, beats, offset, bpm;
  };
  const Case cases[] = {
      {"two lines", "500\r\n3\r\n", 2, 500, 3, 7, 99},
      {"a line without its newline", "500\n3\n12", 2, 500, 3, 7, 99},
      {"minus anywhere in the line", "5-0\n2\n1-2\n", 3, -50, 2, -12, 99},
      {"digits beyond the range", "99999999999\n", 1, 2147483647, 9, 7, 99},
      {"lines past the sixth unread", "1\n2\n3\n4\n5\n6\n7\n", 6, 1, 2, 3, 4},
      {"a 0xFF byte is skipped like any other", "500\n3\xFF\n-25\n", 3, 500, 3, -25, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t cursor = 11;
    GridSettings g{9, 7, 99, 5, 5};
    EXPECT_EQ(ReadConfigText(c.text, &cursor, &g), c.lines);
    EXPECT_EQ(cursor, c.cursor);
    EXPECT_EQ(g.beatsPerMeasure, c.beats);
    EXPECT_EQ(g.offset, c.offset);
    EXPECT_EQ(g.bpm, c.bpm);
  }
}

namespace {

// Loads with Shift held (the music is kept), in a folder of the test's own.
class FilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEditorState();
    std::string pattern = ::testing::TempDir() + "kestrune-editor-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(root);
    editorInput.keys[kScanLShift] = 1;
  }
  void TearDown() override {
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  std::filesystem::path previous;
};

}  // namespace

TEST_F(FilesOnDisk, AHugeLevelAndConfigAreReadOnlyAsFarAsTheyGo) {
  std::string level;
  for (int i = 0; i < 5000; i++) level += std::to_string(i) + "\t,2\t,0\r\n";
  ASSERT_TRUE(hugefile::MakeHugeFile("Level8.txt", level));
  ASSERT_TRUE(hugefile::MakeHugeFile("config8.txt", "10\r\n3\r\n-5\r\n150\r\n4\r\n2\r\n"));
  const long long before = hugefile::BytesReadSoFar();
  if (before < 0) GTEST_SKIP() << "the system does not tell the bytes a process has read";
  LoadNumber = 8;
  LoadChartFiles();
  const long long read = hugefile::BytesReadSoFar() - before;
  EXPECT_EQ(editChart.count, kMaxEditNotes);
  EXPECT_EQ(editChart.notes[kMaxEditNotes - 1].time, kMaxEditNotes - 1);
  EXPECT_EQ(CursorTime, 10);
  EXPECT_EQ(gridSettings.offset, -5);
  EXPECT_EQ(gridSettings.subDivision, 2);
  EXPECT_LT(read, hugefile::kEarlyStopBytes);
}

TEST_F(FilesOnDisk, AFailedWriteIsToldWhyFromWhatTheDiskShows) {
  namespace fs = std::filesystem;
  struct WhyCase {
    const char* name;
    void (*make)();
    const char* ja;
  };
  const WhyCase cases[] = {
      {"a folder", [] { fs::create_directory("config1.txt"); }, "同じ名前のフォルダがあります"},
      {"a pipe", [] { ASSERT_EQ(::mkfifo("config1.txt", 0644), 0); },
       "同じ名前のファイルではないもの（パイプや装置）があります"},
      {"a read-only file",
       [] {
         std::ofstream("config1.txt") << "0\n";
         fs::permissions("config1.txt", fs::perms::owner_read);
       },
       "ファイルが読み取り専用です"},
      {"a folder that takes no new file",
       [] { fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec); },
       "フォルダに新しいファイルを作れません"},
      {"writes turned off", [] { kit::SetWritesAllowed(false); },
       "この実行では書き込みが止められています"},
      {"a link", [] { fs::create_symlink("elsewhere/config1.txt", "config1.txt"); },
       "リンクで、そのリンク先に書き込めませんでした"},
      {"nothing to see", [] {}, "システムが書き込みを拒みました"},
  };
  for (const WhyCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const WriteProblem why = WhyNotWritten("config1.txt", 100);
    kit::SetWritesAllowed(true);
    fs::permissions(".", fs::perms::owner_all);
    fs::remove_all("config1.txt");
    EXPECT_EQ(why.ja, c.ja);
    EXPECT_FALSE(why.en.empty());
  }
}
