// chart_text_test.cpp -- level and config text: writing, and reading config lines into their
// targets
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chart.h"

namespace {

struct Line {
  std::int32_t time, lane, length;
};

// Keeps the order and any repeats, so the text under test follows from the lines alone.
std::vector<Note> NotesOf(const std::vector<Line>& lines) {
  std::vector<Note> notes;
  for (const Line& l : lines) notes.push_back(Note{l.time, l.lane, l.length});
  return notes;
}

struct LevelCase {
  const char* name;
  std::vector<Line> lines;
  std::string text;
};

class LevelText : public ::testing::TestWithParam<LevelCase> {};

// Goes both ways: the text must match byte for byte, and the reader must give the same notes back.
// This works for lanes 0 to 5; the reader drops higher ones.
TEST_P(LevelText, WritesOneLinePerNoteAndReadsBack) {
  const LevelCase& c = GetParam();
  const std::vector<Note> notes = NotesOf(c.lines);
  const std::string text = FormatLevelText(notes.data(), static_cast<int>(notes.size()));
  EXPECT_EQ(text, c.text);
  auto records = std::make_unique<ChartRecords>();
  ReadChartBytes(text, records.get());
  // The loop indexes `c.lines` by the count that was read, so a wrong count has to stop here. It
  // also shows that the last line ended in a line feed, or its note would be an uncounted tail.
  ASSERT_EQ(records->lineCount, static_cast<int>(c.lines.size()));
  for (int i = 0; i < records->lineCount; i++) {
    EXPECT_EQ(records->notes[i].time, c.lines[i].time) << i;
    EXPECT_EQ(records->notes[i].lane, c.lines[i].lane) << i;
    EXPECT_EQ(records->notes[i].length, c.lines[i].length) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Chart, LevelText,
    ::testing::Values(
        LevelCase{
            "TabsBeforeTheCommas", {{125, 3, 0}, {300, 0, 40}}, "125\t,3\t,0\n300\t,0\t,40\n"},
        // Dropping repeats is the editor's rule, not the format's.
        LevelCase{"RepeatsAreKept", {{800, 2, 0}, {800, 2, 0}}, "800\t,2\t,0\n800\t,2\t,0\n"},
        LevelCase{"Largest", {{kLargestValue, 5, kLargestValue}}, "2147483647\t,5\t,2147483647\n"},
        LevelCase{"Empty", {}, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// The line goes behind the old text, so a caller can build a file line by line in one string.
TEST(LevelLine, AppendsToWhatIsThere) {
  std::string text = "1\t,0\t,0\n";
  AppendLevelLine(&text, 40, 4, 12);
  EXPECT_EQ(text, "1\t,0\t,0\n40\t,4\t,12\n");
}

// Unlike level values, config values keep their minus when written.
TEST(ConfigText, WritesSixLinesInOrder) {
  const std::int32_t values[kConfigLines] = {700, 3, -20, 145, 4, kLargestValue};
  EXPECT_EQ(FormatConfigText(values), "700\n3\n-20\n145\n4\n2147483647\n");
}

struct ConfigCase {
  const char* name;
  std::string bytes;
  int lines;
  std::int32_t values[kConfigLines];  // the targets start as 1, 2, 3, 4, 5, 6
};

class ConfigRead : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigRead, FillsTheTargetsInOrder) {
  const ConfigCase& c = GetParam();
  std::int32_t values[kConfigLines] = {1, 2, 3, 4, 5, 6};
  std::int32_t* const targets[kConfigLines] = {&values[0], &values[1], &values[2],
                                               &values[3], &values[4], &values[5]};
  EXPECT_EQ(ReadConfigText(c.bytes, targets), c.lines);
  for (int i = 0; i < kConfigLines; i++) EXPECT_EQ(values[i], c.values[i]) << i;
}

// A line counts once its line feed is there: "77" without one leaves the third target at 3 and the
// result at 2. A seventh line changes neither targets nor result. Here a byte 0xFF is skipped and
// "1", 0xFF, "2" reads as 12, while in a level file it ends the reading.
INSTANTIATE_TEST_SUITE_P(
    Chart, ConfigRead,
    ::testing::Values(
        ConfigCase{"AllSix", "9\r\n8\r\n-7\r\n6\r\n5\r\n4\r\n", 6, {9, 8, -7, 6, 5, 4}},
        ConfigCase{"CutLineLeftAlone", "9\n8\n77", 2, {9, 8, 3, 4, 5, 6}},
        ConfigCase{"BeyondSixIgnored", "1\n1\n1\n1\n1\n1\n99\n", 6, {1, 1, 1, 1, 1, 1}},
        ConfigCase{"DigitsBeyondTheRange", "99999999999\n", 1, {kLargestValue, 2, 3, 4, 5, 6}},
        ConfigCase{"EndMarkSkipped",
                   "1\xff"
                   "2\n",
                   1,
                   {12, 2, 3, 4, 5, 6}},
        ConfigCase{"Empty", "", 0, {1, 2, 3, 4, 5, 6}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
