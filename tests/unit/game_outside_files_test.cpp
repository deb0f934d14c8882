// game_outside_files_test.cpp -- the game's readers of the player's files (Setting.txt, a song's
// Setting.txt, a level, the ranking) read only what their format needs of a huge file
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include "kit.h"
#include "play/play.h"
#include "result/result.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/huge_file.h"

namespace fs = std::filesystem;

namespace {

const char kSongSettings[] =
    "Title=Huge\r\nComposer=Nobody\r\nBPM=120\r\nTime=3\r\nOffset=0\r\n"
    "Speed1=100\r\nStar1=1\r\nClear1=6000\r\nSpeed2=0\r\nStar2=0\r\nClear2=0\r\n"
    "Speed3=0\r\nStar3=0\r\nClear3=0\r\nSpeed4=0\r\nStar4=0\r\nClear4=0\r\n";

// Line i carries time i, so the time of the last note kept equals its index. There must be more
// lines than kMaxNotes, or the reader would not stop at its note limit.
std::string FiveThousandLines() {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += std::to_string(i) + "\t,1\t,0\r\n";
  return text;
}

// The first place of each level's ranking 1000, 2000, 3000, 4000; the others 0.
std::string RankingBytes() {
  // Four rows of three 32-bit values, low byte first, 48 bytes in all: 1000 is 0x3E8 and is stored
  // as E8 03 00 00.
  std::string bytes;
  for (int row = 0; row < 4; ++row)
    for (int slot = 0; slot < 3; ++slot) {
      const std::uint32_t v = slot == 0 ? 1000u * (row + 1) : 0u;
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
    }
  return bytes;
}

// Only the folder is filled in; it must match the one SetUp creates under Musics.
SongEntry HugeSong() {
  SongEntry e;
  std::snprintf(e.folder, sizeof e.folder, "Huge");
  return e;
}

// The read and check steps are plain function pointers, so their lambdas can capture nothing and
// must work through the game's globals.
struct HugeCase {
  const char* name;
  const char* file;  // under the game's folder
  std::string head;  // then zero bytes up to the huge size
  void (*read)();
  void (*check)();
  long long readBound;  // bytes the read may take
};

const HugeCase kCases[] = {
    {"settings", "Setting.txt", "0\t//mode\r\n200\t//volume\r\n", [] { ReadSettings(); },
     [] {
       EXPECT_EQ(Settings.windowed, 1);
       EXPECT_EQ(Settings.volume, 200);
     },
     hugefile::kEarlyStopBytes},
    {"song settings", "Musics/Huge/Setting.txt", kSongSettings, [] { ScanSongLibrary(); },
     [] {
       // Stops here if the scan found no song, before SongList[0] is looked at.
       ASSERT_EQ(SongCount, 1);
       EXPECT_EQ(SongList[0].bpm, 120);
       EXPECT_EQ(SongList[0].clearRate[0], 6000);
     },
     hugefile::kEarlyStopBytes},
    {"level", "Musics/Huge/level1.txt", FiveThousandLines(),
     [] { ASSERT_TRUE(LoadChartFile("Musics\\Huge\\level1.txt", 0)); },
     [] {
       EXPECT_EQ(chart.lineCount, kMaxNotes);
       EXPECT_EQ(chart.notes[kMaxNotes - 1].time, kMaxNotes - 1);
     },
     hugefile::kEarlyStopBytes},
    {"level ended by a byte 0xFF", "Musics/Huge/level1.txt", "100,1,0\r\n200,2,0\r\n\xFF",
     [] { ASSERT_TRUE(LoadChartFile("Musics\\Huge\\level1.txt", 0)); },
     [] {
       EXPECT_EQ(chart.lineCount, 2);
       EXPECT_EQ(chart.notes[1].time, 200);
     },
     hugefile::kEarlyStopBytes},
    // Nothing but zero bytes: no line ever ends, so only the readers' own bound stops it.
    {"level without a line feed", "Musics/Huge/level1.txt", "",
     [] { ASSERT_TRUE(LoadChartFile("Musics\\Huge\\level1.txt", 0)); },
     [] { EXPECT_EQ(chart.lineCount, 0); },
     static_cast<long long>(kMaxChartFileBytes) + hugefile::kEarlyStopBytes},
    {"ranking", "Musics/Huge/rankdate.rnk", RankingBytes(),
     [] { UpdateRanking(HugeSong(), 2, 3500); },
     [] {
       // Row 2 held 3000, 0, 0. The score 3500 goes in front and pushes 3000 to second place,
       // while row 3 keeps its 4000.
       EXPECT_EQ(RankingTable[2][0], 3500);
       EXPECT_EQ(RankingTable[2][1], 3000);
       EXPECT_EQ(RankingTable[3][0], 4000);
     },
     hugefile::kEarlyStopBytes},
};

// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }

class HugeFile : public testing::TestWithParam<HugeCase> {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "kestrune-huge-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and pattern holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    previous = fs::current_path();
    fs::create_directories(root / "Musics" / "Huge");
    // The readers use paths relative to the working directory, so it has to be the temporary
    // folder. The previous one is saved first for TearDown.
    fs::current_path(root);
    // The readers write into globals shared by all cases; clearing them keeps a check from passing
    // on what an earlier case left.
    SongCount = 0;
    for (SongEntry& e : SongList) e = SongEntry{};
    Settings = GameSettings{};
  }
  void TearDown() override {
    // Leave the folder before deleting it, so the process does not stand in a removed directory.
    fs::current_path(previous);
    fs::remove_all(root);
  }
  fs::path root;
  fs::path previous;
};

TEST_P(HugeFile, IsReadOnlyAsFarAsItsFormatNeeds) {
  const HugeCase& c = GetParam();
  ASSERT_TRUE(hugefile::MakeHugeFile((root / c.file).string(), c.head));
  // Sampled after the file is made, so that only the reader's own input is counted. The second
  // sample comes before the check for the same reason.
  const long long before = hugefile::BytesReadSoFar();
  if (before < 0) GTEST_SKIP() << "the system does not tell the bytes a process has read";
  c.read();
  const long long read = hugefile::BytesReadSoFar() - before;
  c.check();
  EXPECT_LT(read, c.readBound);
}

INSTANTIATE_TEST_SUITE_P(Readers, HugeFile, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HugeCase>& test) {
                           std::string name = test.param.name;
                           // Test names may hold only letters, digits and underscores, so "song
                           // settings" becomes "song_settings". The cast matters because isalnum
                           // is undefined for negative char values.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
