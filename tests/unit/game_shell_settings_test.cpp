// game_shell_settings_test.cpp -- Setting.txt: what a file's bytes give and what is written back.
#include <gtest/gtest.h>

#include <string>

#include "shell/shell.h"

namespace {

// The Shift-JIS bytes of the two comments, as a Windows editor saves them.
const std::string kModeComment =
    "//0:\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x81\x40"
    "1:\x83\x74\x83\x8b\x83\x58\x83\x4e\x83\x8a\x81\x5b\x83\x93";
// The literal is split because a hex escape takes every hex digit that follows: the 0 after \xca
// would become part of the escape.
const std::string kVolumeComment =
    "//\x89\xb9\x97\xca"
    "0~255";

// windowed is the reverse of the digit in the file: a first byte of 0 means a window, and anything
// else, or no byte, means full screen.
struct SettingsCase {
  const char* name;
  std::string bytes;
  int windowed;
  int volume;
};

class SettingsFile : public testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsFile, ReadsModeAndVolume) {
  const SettingsCase& c = GetParam();
  GameSettings s;
  // 7 is neither valid value, so each case proves that the mode is written, even for an empty
  // file. The volume starts at 64, which must survive when the text has no second line.
  s.windowed = 7;
  s.volume = 64;
  ParseSettings(c.bytes, &s);
  EXPECT_EQ(s.windowed, c.windowed);
  EXPECT_EQ(s.volume, c.volume);
}

// A missing second line leaves 64, but one that does not start with a digit gives 0, as two
// leading spaces do. Byte 255 acts as the end of the input, so after 0\xff the volume line is not
// reached and 64 stays. Values above 255 are kept. A number past 2147483647 gives 0: 9999999999
// wrapped to 32 bits would be 1410065407, a positive number that a sign check alone would let
// through.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFile,
    testing::Values(
        SettingsCase{"Empty", "", 0, 64}, SettingsCase{"ZeroAbcWithoutLineEnd", "0abc", 1, 64},
        SettingsCase{"ZeroSpace", "0 \n12", 1, 12},
        SettingsCase{"OneIsFullScreen", "1\t" + kModeComment + "\r\n64\t" + kVolumeComment, 0, 64},
        SettingsCase{"SpaceIsFullScreen", " 0\n64", 0, 64},
        SettingsCase{"LetterIsFullScreen", "a\n64", 0, 64},
        SettingsCase{"WindowsFileCrLf", "0\t" + kModeComment + "\r\n128\t" + kVolumeComment, 1,
                     128},
        SettingsCase{"LfOnly", "0\t" + kModeComment + "\n128\t" + kVolumeComment, 1, 128},
        SettingsCase{"TwoSpacesBefore128", "0\n  128", 1, 0},
        SettingsCase{"Volume300StaysAboveRange", "0\r\n300\r\n", 1, 300},
        SettingsCase{"NoLineEndAtAll", "0\t" + kModeComment, 1, 64},
        SettingsCase{"DigitsRunToEndOfFile", "0\n77", 1, 77},
        SettingsCase{"SecondLineEmpty", "0\n", 1, 0},
        SettingsCase{"Byte255EndsFirstLine", std::string("0\xff\n99", 5), 1, 64},
        SettingsCase{"Byte255EndsDigits",
                     std::string("0\n12\xff"
                                 "3",
                                 6),
                     1, 12},
        SettingsCase{"LargestVolume", "0\n2147483647", 1, 2147483647},
        SettingsCase{"OverflowJustPastLimit", "0\n2147483648", 1, 0},
        SettingsCase{"OverflowThatWouldWrapPositive", "0\n9999999999", 1, 0},
        SettingsCase{"VeryLongDigitRun", "0\n" + std::string(400, '9') + "\r\n", 1, 0},
        SettingsCase{"ExtraLinesIgnored", "0\n5\nfoo\n6", 1, 5},
        // A blank first line: its line end is the mode byte, so the volume line is the third.
        SettingsCase{"BlankFirstLineLf", "\n128\n", 0, 0},
        SettingsCase{"BlankFirstLineCrLf", "\r\n128\r\n", 0, 0},
        SettingsCase{"BlankFirstLineThenVolumeLf", "\n\n128\n", 0, 128},
        SettingsCase{"BlankFirstLineThenVolumeCrLf", "\r\n\r\n128\r\n", 0, 128},
        SettingsCase{"ModeDigitAloneCrLf", "0\r\n77\r\n", 1, 77},
        // A lone CR is a byte of the line like any other.
        SettingsCase{"LoneCrIsNotALineEnd", "\r128\n64", 0, 64},
        SettingsCase{"CrAtTheVeryEnd", "0\r", 1, 64}),
    [](const testing::TestParamInfo<SettingsCase>& test) { return test.param.name; });

// The size is 2 + 32 for the mode line, 4 for the line feed, 64 and tab, and 11 for the volume
// comment. There is no line end after the last line.
TEST(SettingsText, DefaultIsTheFortyNineByteFile) {
  const std::string text = DefaultSettingsText();
  EXPECT_EQ(text.size(), 49u);
  EXPECT_EQ(text, "0\t" + kModeComment + "\n64\t" + kVolumeComment);
}

// The digit is turned round on writing as it is on reading, and 300 is written as it stands,
// without a clamp to the range in the comment.
TEST(SettingsText, ExitTextWritesModeInvertedAndVolume) {
  GameSettings fullScreen;
  fullScreen.windowed = 0;
  fullScreen.volume = 300;
  EXPECT_EQ(FormatSettings(fullScreen), "1\t" + kModeComment + "\n300\t" + kVolumeComment);
  GameSettings window;
  window.windowed = 1;
  window.volume = 0;
  EXPECT_EQ(FormatSettings(window), "0\t" + kModeComment + "\n0\t" + kVolumeComment);
}

// 256 and 2147483647 lie outside the range the comment gives, yet must survive the round trip. The
// second is the largest value the parser accepts.
TEST(SettingsText, WrittenTextReadsBackTheSame) {
  for (int windowed = 0; windowed <= 1; ++windowed) {
    for (int volume : {0, 1, 64, 255, 256, 2147483647}) {
      GameSettings s;
      s.windowed = static_cast<std::uint8_t>(windowed);
      s.volume = volume;
      GameSettings back;
      ParseSettings(FormatSettings(s), &back);
      EXPECT_EQ(back.windowed, s.windowed);
      EXPECT_EQ(back.volume, s.volume);
    }
  }
}

}  // namespace
