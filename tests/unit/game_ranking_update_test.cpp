// game_ranking_update_test.cpp -- entering a score into a level's three best, and the file's bytes
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "result/result.h"

namespace {

// The cast to unsigned makes the shifts well defined for negative values: -1 becomes four bytes
// 0xFF.
std::string FileOf(const std::vector<std::int32_t>& values) {
  std::string bytes;
  for (std::int32_t v : values)
    for (int k = 0; k < 4; ++k)
      bytes.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * k)) & 0xFF));
  return bytes;
}

// Flattens the table to row * 3 + slot, so index 9 is the best score of row 3. The fourth column
// is left out, as it is no part of the three best.
std::vector<std::int32_t> Stored(const std::int32_t table[4][4]) {
  std::vector<std::int32_t> values;
  for (int row = 0; row < 4; ++row)
    for (int slot = 0; slot < 3; ++slot) values.push_back(table[row][slot]);
  return values;
}

struct Case {
  const char* name;
  // Tells a missing file from an empty one, since the file string is empty in both cases.
  bool hasFile;
  std::string file;
  int level;
  std::int32_t score;
  std::vector<std::int32_t> expected;
};

TEST(RankingUpdate, EntersTheScoreIntoThePlayedRowOnly) {
  const std::vector<std::int32_t> full = {900, 500, 500, 7, 6, 5, 4, 3, 2, 1, 1, 0};
  const Case cases[] = {
      {"no file", false, "", 1, 12345, {0, 0, 0, 12345, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"equal score falls off", true, FileOf(full), 0, 500, full},
      {"higher score pushes down",
       true,
       FileOf(full),
       0,
       600,
       {900, 600, 500, 7, 6, 5, 4, 3, 2, 1, 1, 0}},
      {"new best", true, FileOf(full), 3, 2, {900, 500, 500, 7, 6, 5, 4, 3, 2, 2, 1, 1}},
      {"zero on a fresh file", false, "", 2, 0, std::vector<std::int32_t>(12, 0)},
      {"empty file", true, "", 2, 40, {0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0}},
      {"20-byte file", true, FileOf({9, 8, 7, 6, 5}), 3, 1, {9, 8, 7, 6, 5, 0, 0, 0, 0, 1, 0, 0}},
      {"partial last value is nothing",
       true,
       FileOf({9, 8, 7, 6}) + std::string("\x05\x00", 2),
       2,
       0,
       {9, 8, 7, 6, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"longer file keeps its first 48 bytes",
       true,
       FileOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}),
       0,
       0,
       {3, 2, 1, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"unsorted rows are kept, the played row is sorted",
       true,
       FileOf({1, 2, 3, 4, 5, 6, 0, 0, 0, 0, 0, 0}),
       1,
       0,
       {1, 2, 3, 6, 5, 4, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::int32_t table[4][4] = {};
    // A leftover in the fourth column must not get into the ranking. If it were sorted in with row
    // 0, 77 would come before the 3, 2, 1 of the longer-file case.
    table[0][3] = 77;
    EnterRankingScore(c.hasFile ? &c.file : nullptr, c.level, c.score, table);
    EXPECT_EQ(Stored(table), c.expected) << c.name;
  }
}

TEST(RankingUpdate, TheFileIsFortyEightLittleEndianBytes) {
  std::int32_t table[4][4] = {};
  EnterRankingScore(nullptr, 1, 12345, table);
  std::string bytes = RankingFileBytes(table);
  ASSERT_EQ(bytes.size(), 48u);
  // Row 1 starts at byte 1 * 3 * 4 = 12, and 12345 is 0x3039, low byte first.
  EXPECT_EQ(bytes.substr(12, 4), std::string("\x39\x30\x00\x00", 4));
  EXPECT_EQ(bytes, FileOf({0, 0, 0, 12345, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(RankingUpdate, ReadingTheWrittenBytesGivesTheSameTable) {
  std::int32_t table[4][4] = {};
  std::string file = FileOf({2147483647, -1, 300, 4, 3, 2, 1, 0, 0, 70000, 6000, 500});
  // Row 3 holds 70000, 6000, 500; the new 6000 pushes the 500 out, giving 70000, 6000, 6000.
  EnterRankingScore(&file, 3, 6000, table);
  std::string written = RankingFileBytes(table);
  std::int32_t again[4][4] = {};
  // Reading also enters a score, so this one goes into row 0 with -2, below all three values there
  // (2147483647, 300, -1). It falls off and row 3 stays as written.
  EnterRankingScore(&written, 0, -2, again);
  EXPECT_EQ(Stored(again)[9], 70000);
  EXPECT_EQ(Stored(again)[10], 6000);
  EXPECT_EQ(Stored(again)[11], 6000);
  EXPECT_EQ(Stored(again)[0], 2147483647);
}

}  // namespace
