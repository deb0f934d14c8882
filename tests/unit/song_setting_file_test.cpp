// song_setting_file_test.cpp -- the song tool's Setting.txt: a new file reads back through the
// game's reader, and one value changes with every other byte kept
#include <gtest/gtest.h>

#include <string>

#include "song.h"

namespace {

// Checks that a newly formatted settings file gives its numbers back when read, and that changing
// one value leaves the remaining bytes alone. The edit cases compare the whole resulting file with
// the expected bytes, so a changed label, line end or neighbouring value fails the test. Two of
// them derive their expected text from kFile.
const char* const kFile =
    "Title=Song\r\nComposer=Me\r\nBPM=120\r\nTime=90\r\nOffset=0\r\n"
    "Speed1=100\r\nStar1=2\r\nClear1=7000\r\n";

TEST(SongSettingFile, ANewFileReadsBackThroughTheGamesReader) {
  songtool::SongValues v;
  v.title = "\xE5\xA4\x9C\xE7\xA9\xBA";  // 夜空, which Shift-JIS has
  v.composer = "Me";
  v.bpm = 150;
  v.lengthSeconds = 87;
  v.chartOffset = 12;
  for (int l = 0; l < songtool::kLevels; l++) {
    // Values differ by level and by field, so a swapped level or a swapped field cannot pass
    // unnoticed.
    v.speed[l] = 100 + l;
    v.stars[l] = l;
    v.clearRate[l] = 7000 + l;
  }
  // Starts as true so that the false expected below has to come from the formatter.
  bool utf8 = true;
  std::string bytes = songtool::FormatSettingFile(v, &utf8);
  EXPECT_FALSE(utf8);
  // Six bytes of label, two characters of two bytes each in Shift-JIS and the line end make the 12
  // bytes compared.
  EXPECT_EQ(bytes.substr(0, 12), "Title=\x96\xe9\x8b\xf3\r\n");
  songtool::SongValues back = songtool::ReadSongValues(bytes);
  EXPECT_EQ(back.bpm, 150);
  EXPECT_EQ(back.chartOffset, 12);
  for (int l = 0; l < songtool::kLevels; l++) {
    EXPECT_EQ(back.speed[l], 100 + l);
    EXPECT_EQ(back.stars[l], l);
    EXPECT_EQ(back.clearRate[l], 7000 + l);
  }
}

struct ValueCase {
  const char* name;
  std::string bytes;
  // Counts values from 0 by their place in the file, whatever the label says: 5 is the sixth line.
  int index;
  int value;
  bool ok;
  std::string expected;  // the whole file afterwards
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class SettingValue : public testing::TestWithParam<ValueCase> {};

TEST_P(SettingValue, ChangesOnlyItsOwnBytes) {
  const ValueCase& c = GetParam();
  std::string out;
  std::string error;
  EXPECT_EQ(songtool::SetSettingValue(c.bytes, c.index, c.value, &out, &error), c.ok) << error;
  // A refused edit is judged by its return value alone, so the empty expected text of those cases
  // is not compared.
  if (c.ok) {
    EXPECT_EQ(out, c.expected);
  }
}

// Setting the star of a level the file lacks also writes that level's speed line before it, since
// values are found by position. Blanks after the equals sign and after the number go with the old
// value, and a last line without its end gets one before anything is appended.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingValue,
    testing::Values(ValueCase{"StarOfAGivenLevel", kFile, songtool::StarIndex(1), 5, true,
                              std::string(kFile).replace(std::string(kFile).find("Star1=2"), 7,
                                                         "Star1=5")},
                    ValueCase{"LabelsAreFreeAndLfStays", "a=T\nb=C\nc=1\nd=2\ne=3\nx = 9 \n", 5,
                              100, true, "a=T\nb=C\nc=1\nd=2\ne=3\nx =100\n"},
                    ValueCase{"ALevelTheFileLeavesOutIsAdded", kFile, songtool::StarIndex(2), 4,
                              true, std::string(kFile) + "Speed2=100\r\nStar2=4\r\n"},
                    ValueCase{"AFileWithoutItsLastLineFeed", "T=a\r\nC=b\r\nB=1\r\nL=2\r\nO=3", 5,
                              90, true, "T=a\r\nC=b\r\nB=1\r\nL=2\r\nO=3\r\nSpeed1=90\r\n"},
                    ValueCase{"AFileWithoutItsLeadingLines", "Title=x\r\n", songtool::StarIndex(1),
                              1, false, ""},
                    ValueCase{"AFileTheGameStopsReading", "T=a\r\nC=b\r\nB=1\r\nL=2\r\nO=3\r\n\xff",
                              6, 1, false, ""}),
    [](const testing::TestParamInfo<ValueCase>& test) { return std::string(test.param.name); });

}  // namespace
