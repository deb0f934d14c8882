// game_songs_settings_test.cpp -- the reader of a song's Setting.txt, over a table of files
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "songs/songs.h"

namespace {

const std::string kFullFile =
    "Title=Morning Run\r\n"
    "Composer=Studio Band\r\n"
    "BPM=150\r\n"
    "Time=95\r\n"
    "Offset=12\r\n"
    "Speed1=10\r\nStar1=2\r\nClear1=7000\r\n"
    "Speed2=11\r\nStar2=4\r\nClear2=7500\r\n"
    "Speed3=12\r\nStar3=6\r\nClear3=8000\r\n"
    "Speed4=13\r\nStar4=9\r\nClear4=8500\r\n";

SongEntry Read(const std::string& bytes, const char* folder = "folder") {
  SongEntry e;
  std::strcpy(e.title, folder);
  std::strcpy(e.folder, folder);
  ReadSongSettings(bytes, &e);
  return e;
}

struct NumberCase {
  const char* line;
  std::int32_t bpm;
};

TEST(SongSettings, ACompleteFileFillsEveryValueInOrder) {
  SongEntry e = Read(kFullFile);
  EXPECT_STREQ(e.title, "Morning Run");
  EXPECT_STREQ(e.composer, "Studio Band");
  EXPECT_EQ(e.bpm, 150);
  EXPECT_EQ(e.lengthSeconds, 95);
  EXPECT_EQ(e.chartOffset, 12);
  const std::int32_t speed[4] = {10, 11, 12, 13}, stars[4] = {2, 4, 6, 9},
                     clear[4] = {7000, 7500, 8000, 8500};
  for (int level = 0; level < 4; ++level) {
    EXPECT_EQ(e.speed[level], speed[level]) << level;
    EXPECT_EQ(e.stars[level], stars[level]) << level;
    EXPECT_EQ(e.clearRate[level], clear[level]) << level;
  }
}

TEST(SongSettings, NumbersTakeOnlyTheirAsciiDigits) {
  const NumberCase cases[] = {
      {"BPM=150", 150},
      {"BPM=-5", 5},
      {"BPM=1 2 0", 120},
      {"BPM=", 0},
      {"BPM=x7y=8", 78},
      // Full-width digits are not ASCII digits.
      {"BPM=\xEF\xBC\x93\xEF\xBC\x90", 0},
      {"BPM=\x82\x52\x82\x4F", 0},
      {"BPM=99999999999", 2147483647},
  };
  for (const NumberCase& c : cases) {
    SongEntry e = Read(std::string("T=a\nC=b\n") + c.line + "\nTime=3\n");
    EXPECT_EQ(e.bpm, c.bpm) << c.line;
    EXPECT_EQ(e.lengthSeconds, 3) << c.line;
  }
}

TEST(SongSettings, LabelsBlankLinesAndCommentsArePassedOver) {
  SongEntry e = Read("\n# a comment line\n\nanything at all=Name\nx=Who\n\n\nq=7\n");
  EXPECT_STREQ(e.title, "Name");
  EXPECT_STREQ(e.composer, "Who");
  EXPECT_EQ(e.bpm, 7);
}

TEST(SongSettings, TextDropsTabsAndKeepsSpaces) {
  SongEntry e = Read("Title=\tSong\tName\nComposer= Lead Space\n");
  EXPECT_STREQ(e.title, "SongName");
  EXPECT_STREQ(e.composer, " Lead Space");
}

TEST(SongSettings, ShiftJisTextIsStoredAsItsBytes) {
  // "曲名" and "作曲者" in Shift-JIS; the second byte of 0x96 0x5C is a backslash.
  SongEntry e = Read("Title=\x8B\xC8\x96\xBC\x95\x5C\r\nComposer=\x8D\xEC\x8B\xC8\x8E\xD2\r\n");
  EXPECT_STREQ(e.title, "\x8B\xC8\x96\xBC\x95\x5C");
  EXPECT_STREQ(e.composer, "\x8D\xEC\x8B\xC8\x8E\xD2");
}

TEST(SongSettings, Utf8WithByteOrderMarkReadsLikeWithout) {
  std::string body = "Title=\xE6\x9B\xB2\nComposer=\xE4\xBA\xBA\nBPM=90\n";
  SongEntry plain = Read(body);
  SongEntry marked = Read("\xEF\xBB\xBF" + body);
  EXPECT_STREQ(marked.title, "\xE6\x9B\xB2");
  EXPECT_STREQ(plain.title, marked.title);
  EXPECT_STREQ(plain.composer, marked.composer);
  EXPECT_EQ(marked.bpm, 90);
}

TEST(SongSettings, LongTextIsCutToWholeCharacters) {
  struct Case {
    std::string character;
    std::size_t expected;
  };
  // 62 ASCII bytes then two-byte characters: the one that would straddle byte 63 is dropped.
  const Case cases[] = {
      {"\x82\xA0", 62},      // Shift-JIS
      {"\xC3\xA9", 62},      // UTF-8, two bytes
      {"\xE3\x81\x82", 62},  // UTF-8, three bytes
      {"a", 63},
  };
  for (const Case& c : cases) {
    std::string text(62, 'x');
    for (int k = 0; k < 10; ++k) text += c.character;
    SongEntry e = Read("Title=" + text + "\nComposer=" + text + "\n");
    EXPECT_EQ(std::strlen(e.title), c.expected) << c.character;
    EXPECT_EQ(std::strlen(e.composer), c.expected) << c.character;
    EXPECT_EQ(std::string(e.title), text.substr(0, c.expected));
  }
}

TEST(SongSettings, AFileThatStopsAfterOneLevelGroupLeavesTheOtherLevelsEmpty) {
  SongEntry e = Read("T=a\nC=b\nB=120\nL=60\nO=0\nS1=10\nR1=3\nC1=7000\n");
  EXPECT_EQ(e.stars[0], 3);
  EXPECT_EQ(e.clearRate[0], 7000);
  for (int level = 1; level < 4; ++level) {
    EXPECT_EQ(e.stars[level], 0);
    EXPECT_EQ(e.speed[level], 0);
    EXPECT_EQ(e.clearRate[level], 0);
  }
}

TEST(SongSettings, ALastValueWithoutALineBreakStillCounts) {
  std::string file = kFullFile.substr(0, kFullFile.size() - 2);
  ASSERT_EQ(file.substr(file.size() - 11), "Clear4=8500");
  EXPECT_EQ(Read(file).clearRate[3], 8500);
}

TEST(SongSettings, AByteFFEndsTheFileKeepingTheDigitsReadSoFar) {
  SongEntry e = Read(
      "T=a\nC=b\nB=120\nL=60\nO=0\nS1=10\nR1=4\xFF"
      "2\nC1=7000\n");
  EXPECT_EQ(e.stars[0], 4);
  EXPECT_EQ(e.clearRate[0], 0);
}

TEST(SongSettings, AFileEndingBeforeTheFifthValueLeavesTheRestZero) {
  struct Case {
    const char* file;
    const char* title;
    const char* composer;
    std::int32_t bpm;
  };
  const Case cases[] = {
      {"", "folder", "", 0},
      {"no equals sign at all", "folder", "", 0},
      {"T=Only", "Only", "", 0},
      {"T=a\nC=b\nB=1", "a", "b", 1},
      {"T=a\nC=b\nB=12\xFF\nL=3\n", "a", "b", 12},
  };
  for (const Case& c : cases) {
    SongEntry e;
    std::strcpy(e.title, "folder");
    std::strcpy(e.composer, "stale");
    e.lengthSeconds = 55;
    e.stars[2] = 4;
    ReadSongSettings(c.file, &e);
    EXPECT_STREQ(e.title, c.title) << c.file;
    EXPECT_STREQ(e.composer, c.composer) << c.file;
    EXPECT_EQ(e.bpm, c.bpm) << c.file;
    EXPECT_EQ(e.lengthSeconds, 0) << c.file;
    EXPECT_EQ(e.stars[2], 0) << c.file;
  }
}

TEST(SongSettings, CrLfReadsLikeLf) {
  std::string lf;
  for (char ch : kFullFile)
    if (ch != '\r') lf.push_back(ch);
  SongEntry a = Read(kFullFile), b = Read(lf);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

TEST(SongSettings, BytesAfterTheSeventeenthValueAreNotRead) {
  SongEntry e = Read(kFullFile + "Extra=1\nMore=2\n");
  EXPECT_EQ(e.clearRate[3], 8500);
  EXPECT_EQ(e.speed[0], 10);
}

}  // namespace
