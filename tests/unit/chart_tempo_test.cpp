// chart_tempo_test.cpp -- the tempo map file: lines read, damaged files refused, text written
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart.h"

namespace {

std::vector<TempoSection> Read(const std::string& bytes, std::string* why = nullptr) {
  TempoMap map;
  std::string reason;
  if (!ReadTempoText(bytes, &map, &reason)) {
    if (why) *why = reason;
    EXPECT_TRUE(map.sections.empty());
    return {};
  }
  return map.sections;
}

bool Same(const std::vector<TempoSection>& a, const std::vector<TempoSection>& b) {
  TempoMap x;
  TempoMap y;
  x.sections = a;
  y.sections = b;
  return SameTempoMap(x, y);
}

}  // namespace

TEST(TempoText, GoodFilesReadAsTheirLinesSay) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<TempoSection> sections;
  };
  const Case cases[] = {
      {"one line, CR LF", "0,120,4\r\n", {{0, 120.0, 4}}},
      {"LF and no end on the last line",
       "-35,97.25,3\n1200,180,4",
       {{-35, 97.25, 3}, {1200, 180.0, 4}}},
      {"a byte order mark",
       "\xEF\xBB\xBF"
       "10,60,1\r\n",
       {{10, 60.0, 1}}},
      {"the bounds",
       "-2147483647,0.001,1\r\n2147483647,100000,1000\r\n",
       {{-2147483647, 0.001, 1}, {2147483647, 100000.0, 1000}}},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_TRUE(Same(Read(c.bytes, &why), c.sections)) << c.name << ": " << why;
  }
}

TEST(TempoText, ADamagedLineSpoilsTheFileAndIsNamed) {
  struct Case {
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"", "no tempo line"},
      {"\r\n", "line 1: an empty line"},
      {"0,120,4\r\n\r\n100,60,4\r\n", "line 2: an empty line"},
      {"0,120\r\n", "line 1: not three fields tick,bpm,beats_per_measure"},
      {"0,120,4,1\r\n", "line 1: not three fields tick,bpm,beats_per_measure"},
      {"0.5,120,4\r\n", "line 1: the tick is not a whole number of ticks"},
      {"2147483648,120,4\r\n", "line 1: the tick is not a whole number of ticks"},
      {" 0,120,4\r\n", "line 1: the tick is not a whole number of ticks"},
      {"0,0,4\r\n", "line 1: the tempo is not a number above 0 and up to 100000"},
      {"0,-120,4\r\n", "line 1: the tempo is not a number above 0 and up to 100000"},
      {"0,1e3,4\r\n", "line 1: the tempo is not a number above 0 and up to 100000"},
      {"0,120.,4\r\n", "line 1: the tempo is not a number above 0 and up to 100000"},
      {"0,120,5\r\n10,100000.5,4\r\n",
       "line 2: the tempo is not a number above 0 and up to 100000"},
      {"0,nan,4\r\n", "line 1: the tempo is not a number above 0 and up to 100000"},
      {"0,120,0\r\n", "line 1: the beats per measure are not a whole number from 1 to 1000"},
      {"0,120,1001\r\n", "line 1: the beats per measure are not a whole number from 1 to 1000"},
      {"100,120,4\r\n100,60,4\r\n", "line 2: the tick is not later than the line before"},
      {"100,120,4\r\n50,60,4\r\n", "line 2: the tick is not later than the line before"},
      {std::string("0,120,4\r\n\0", 10), "line 2: not three fields tick,bpm,beats_per_measure"},
      {std::string(kMaxTempoFileBytes + 1, '1'), "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_TRUE(Read(c.bytes, &why).empty()) << c.bytes.substr(0, 40);
    EXPECT_EQ(why, c.why) << c.bytes.substr(0, 40);
  }
}

TEST(TempoText, MoreThanTheLargestMapIsDamaged) {
  std::string bytes;
  for (int i = 0; i <= kMaxTempoSections; i++) bytes += std::to_string(i) + ",120,4\r\n";
  std::string why;
  EXPECT_TRUE(Read(bytes, &why).empty());
  EXPECT_EQ(why, "line 4097: more than 4096 sections");
  bytes.resize(bytes.rfind("4096,"));
  EXPECT_EQ(Read(bytes).size(), static_cast<std::size_t>(kMaxTempoSections));
}

TEST(TempoText, WrittenTextReadsBackAsTheSameMap) {
  TempoMap map;
  map.sections = {{-35, 97.25, 3},  {0, 120.0, 4},          {1234, 174.999996, 7},
                  {5000, 0.001, 1}, {9000, 100000.0, 1000}, {9001, 1.0 / 3.0, 2}};
  const std::string text = FormatTempoText(map);
  EXPECT_EQ(text.substr(0, 29), "-35,97.25,3\r\n0,120,4\r\n1234,17");
  EXPECT_EQ(text.find('e'), std::string::npos);
  TempoMap back;
  std::string why;
  ASSERT_TRUE(ReadTempoText(text, &back, &why)) << why;
  EXPECT_TRUE(SameTempoMap(map, back));
  EXPECT_EQ(FormatTempoText(back), text);
}

TEST(TempoText, BeatsBecomeTicksRoundedOnceAndSectionsAreFound) {
  const TempoSection s{100, 174.5, 4};
  // 6000 / 174.5 = 34.3839... ticks a beat.
  EXPECT_EQ(TempoBeatTick(s, 0), 100);
  EXPECT_EQ(TempoBeatTick(s, 1), 134);
  EXPECT_EQ(TempoBeatTick(s, 3), 203);
  EXPECT_EQ(TempoBeatTick(s, 1000), 34484);  // 34483.95, not 1000 rounded steps
  EXPECT_EQ(TempoBeatTick(s, -1), 66);
  EXPECT_EQ(NearestTick(2.5), 3);
  EXPECT_EQ(NearestTick(-2.5), -2);
  TempoMap map;
  map.sections = {{0, 120, 4}, {500, 60, 3}, {900, 240, 4}};
  const struct {
    double t;
    int section;
  } at[] = {{-50, 0}, {0, 0}, {499.5, 0}, {500, 1}, {899, 1}, {900, 2}, {1e9, 2}};
  for (const auto& c : at) EXPECT_EQ(TempoSectionAt(map, c.t), c.section) << c.t;
}
