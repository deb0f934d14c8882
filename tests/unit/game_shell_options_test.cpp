// game_shell_options_test.cpp -- Options.txt: what a file's bytes give, what is refused, and what
// is written back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "shell/shell.h"

namespace {

constexpr int kDefaults[kButtonCount] = {kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL};
constexpr int kAzerty[kButtonCount] = {kit::KeyS, kit::KeyD, kit::KeyK, kit::KeyL, kit::KeyM};
constexpr int kCapsLockLast[kButtonCount] = {kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK,
                                             kit::KeyCapsLock};

struct OptionsCase {
  const char* name;
  std::string bytes;
  int audio;
  int visual;
  const int* keys;
  bool press;
  bool problem;      // one line on standard error
  std::string kept;  // lines written back after the game's own
  bool libraryAll = false;
};

class OptionsFile : public testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsFile, ReadsWhatIsGoodAndDefaultsTheRest) {
  const OptionsCase& c = GetParam();
  std::string kept = "stale";
  std::string problems = "stale";
  const PlayerOptions o = ParseOptions(c.bytes, &kept, &problems);
  EXPECT_EQ(o.audioOffsetMs, c.audio);
  EXPECT_EQ(o.visualOffsetMs, c.visual);
  for (int b = 0; b < kButtonCount; ++b) EXPECT_EQ(o.keys[b], c.keys[b]) << "button " << b;
  EXPECT_EQ(o.judgeAtPress, c.press);
  EXPECT_EQ(o.libraryAll, c.libraryAll);
  EXPECT_EQ(!problems.empty(), c.problem) << problems;
  EXPECT_EQ(problems.find('\n'), std::string::npos) << problems;
  EXPECT_EQ(kept, c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OptionsFile,
    testing::Values(
        OptionsCase{"Empty", "", 0, 0, kDefaults, false, false, ""},
        OptionsCase{"AllSetCrLf",
                    "audio_offset_ms=35\r\nvisual_offset_ms=-12\r\nkey1=S\r\nkey2=D\r\n"
                    "key3=K\r\nkey4=L\r\nkey5=M\r\njudge_at=press\r\n",
                    35, -12, kAzerty, true, false, ""},
        OptionsCase{"LfOnly", "audio_offset_ms=-1000\njudge_at=frame\n", -1000, 0, kDefaults, false,
                    false, ""},
        OptionsCase{"KeyNamesAnyCase", "key1=s\nkey2=d\nkey3=k\nkey4=l\nkey5=m\n", 0, 0, kAzerty,
                    false, false, ""},
        OptionsCase{"UnknownNamesKept", "colour=blue\r\naudio_offset_ms=5\r\nno equals sign\r\n", 5,
                    0, kDefaults, false, true, "colour=blue\nno equals sign\n"},
        OptionsCase{"KeyThatDoesNotExist", "key3=Banana\n", 0, 0, kDefaults, false, true,
                    "# key3=Banana\n"},
        OptionsCase{"TwoRolesOnOneKey", "key1=S\nkey2=S\nkey3=K\nkey4=L\nkey5=M\n", 0, 0, kDefaults,
                    false, true, ""},
        OptionsCase{"DefaultKeyTakenByAnother", "key1=F\n", 0, 0, kDefaults, false, true, ""},
        OptionsCase{"OffsetOfAMillion", "audio_offset_ms=1000000\nvisual_offset_ms=7\n", 0, 7,
                    kDefaults, false, true, "# audio_offset_ms=1000000\n"},
        OptionsCase{"OffsetJustPastTheBound", "visual_offset_ms=-1001\n", 0, 0, kDefaults, false,
                    true, "# visual_offset_ms=-1001\n"},
        OptionsCase{"OffsetNotANumber", "audio_offset_ms=12ms\nvisual_offset_ms=\n", 0, 0,
                    kDefaults, false, true, "# audio_offset_ms=12ms\n# visual_offset_ms=\n"},
        OptionsCase{"ReservedKeys", "key1=Escape\nkey2=F12\nkey3=Tab\n", 0, 0, kDefaults, false,
                    true, "# key1=Escape\n# key2=F12\n# key3=Tab\n"},
        OptionsCase{"JudgementNeitherWord", "judge_at=sometimes\n", 0, 0, kDefaults, false, true,
                    "# judge_at=sometimes\n"},
        // As a person writes it: blanks, capitals, a byte-order mark, comments.
        OptionsCase{"SpacesAroundTheEquals", "audio_offset_ms = 40\n  visual_offset_ms\t=\t-3  \n",
                    40, -3, kDefaults, false, false, ""},
        OptionsCase{"NamesInCapitals", "AUDIO_OFFSET_MS=5\nVisual_Offset_Ms=6\nJUDGE_AT=PRESS\n", 5,
                    6, kDefaults, true, false, ""},
        OptionsCase{"ValuesWithTrailingBlanks",
                    "key1=s \nkey2=d\t\nkey3= k\nkey4=l\r\nkey5=m  \r\njudge_at=Press \n", 0, 0,
                    kAzerty, true, false, ""},
        OptionsCase{"ByteOrderMark",
                    "\xEF\xBB\xBF"
                    "audio_offset_ms=12\r\n",
                    12, 0, kDefaults, false, false, ""},
        OptionsCase{"CommentsKeptSilently", "# my headset\naudio_offset_ms=180\n  # later: 200\n",
                    180, 0, kDefaults, false, false, "# my headset\n# later: 200\n"},
        OptionsCase{"SettingGivenTwiceTheLaterCounts", "audio_offset_ms=5\nAudio_Offset_Ms = 9\n",
                    9, 0, kDefaults, false, true, ""},
        OptionsCase{"CapsLockHasANameNow", "key5=CapsLock\n", 0, 0, kCapsLockLast, false, false,
                    ""},
        OptionsCase{"LibraryAll", "library=all\n", 0, 0, kDefaults, false, false, "", true},
        OptionsCase{"LibrarySixteen", "library=16\r\n", 0, 0, kDefaults, false, false, ""},
        OptionsCase{"LibraryNeitherWord", "library=everything\n", 0, 0, kDefaults, false, true,
                    "# library=everything\n"},
        OptionsCase{"LibraryAnyCaseAndBlanks", " Library = ALL \n", 0, 0, kDefaults, false, false,
                    "", true},
        OptionsCase{"BinaryJunk", std::string("\xff\x00\x01=\x02\n", 6), 0, 0, kDefaults, false,
                    true, std::string("\xff\x00\x01=\x02\n", 6)}),
    [](const testing::TestParamInfo<OptionsCase>& test) { return test.param.name; });

// The bar is off unless the file says on; any other word is refused and kept behind "# ". It is
// written only when on, so that the file of a player who never chose it stays as it was.
TEST(OptionsText, HitErrorBarIsOnOnlyWhenSaid) {
  struct Case {
    const char* bytes;
    bool on;
    bool problem;
  };
  for (const Case c :
       {Case{"", false, false}, Case{"hit_error_bar=on\n", true, false},
        Case{"Hit_Error_Bar = ON \r\n", true, false}, Case{"hit_error_bar=off\n", false, false},
        Case{"hit_error_bar=yes\n", false, true}}) {
    std::string kept, problems;
    const PlayerOptions o = ParseOptions(c.bytes, &kept, &problems);
    EXPECT_EQ(o.hitErrorBar, c.on) << c.bytes;
    EXPECT_EQ(!problems.empty(), c.problem) << c.bytes;
    EXPECT_EQ(FormatOptions(o, "").find("hit_error_bar=on\n") != std::string::npos, c.on)
        << c.bytes;
    EXPECT_EQ(FormatOptions(o, "").find("hit_error_bar=off"), std::string::npos) << c.bytes;
  }
}

// The kind of rate: the pitch follows the rate unless the file says kept; another word is refused
// and kept behind "# ". Written only when kept, so that a default file stays as it was.
TEST(OptionsText, ThePitchIsKeptOnlyWhenSaid) {
  struct Case {
    const char* bytes;
    bool kept;
    bool problem;
  };
  for (const Case c : {Case{"", false, false}, Case{"pitch=kept\n", true, false},
                       Case{" Pitch = KEPT\r\n", true, false}, Case{"pitch=rate\n", false, false},
                       Case{"pitch=high\n", false, true}, Case{"pitch=\n", false, true}}) {
    std::string kept, problems;
    const PlayerOptions o = ParseOptions(c.bytes, &kept, &problems);
    EXPECT_EQ(o.pitchKept, c.kept) << c.bytes;
    EXPECT_EQ(!problems.empty(), c.problem) << c.bytes << problems;
    EXPECT_EQ(kept.rfind("# pitch", 0) == 0, c.problem) << c.bytes;
    const std::string text = FormatOptions(o, "");
    EXPECT_EQ(text.find("pitch=kept\n") != std::string::npos, c.kept) << c.bytes;
    EXPECT_EQ(text.find("pitch=rate"), std::string::npos) << c.bytes;
    std::string keptBack, problemsBack;
    EXPECT_EQ(ParseOptions(text, &keptBack, &problemsBack).pitchKept, c.kept) << c.bytes;
  }
}

// The text in memory ends its lines with a plain line feed; the CR LF pairs seen in the disk tests
// are added on the way to the file.
TEST(OptionsText, DefaultsAreWrittenInAFixedOrder) {
  EXPECT_EQ(FormatOptions(PlayerOptions{}, ""),
            "audio_offset_ms=0\nvisual_offset_ms=0\nkey1=D\nkey2=F\nkey3=J\nkey4=K\nkey5=L\n"
            "judge_at=frame\n");
}

TEST(OptionsText, WrittenTextReadsBackTheSameWithTheKeptLines) {
  PlayerOptions o;
  o.audioOffsetMs = -250;
  o.visualOffsetMs = 999;
  for (int b = 0; b < kButtonCount; ++b) o.keys[b] = kAzerty[b];
  o.keys[4] = kit::KeySemicolon;
  o.judgeAtPress = true;
  o.libraryAll = true;
  const std::string text = FormatOptions(o, "future=1\n");
  std::string kept, problems;
  const PlayerOptions back = ParseOptions(text, &kept, &problems);
  EXPECT_EQ(back.audioOffsetMs, o.audioOffsetMs);
  EXPECT_EQ(back.visualOffsetMs, o.visualOffsetMs);
  for (int b = 0; b < kButtonCount; ++b) EXPECT_EQ(back.keys[b], o.keys[b]) << "button " << b;
  EXPECT_EQ(back.judgeAtPress, o.judgeAtPress);
  EXPECT_EQ(back.libraryAll, o.libraryAll);
  EXPECT_EQ(kept, "future=1\n");
}

// The scroll time is 0 (the song's own speed) or 200..10000 ms; it is written once it is set.
TEST(OptionsText, TheScrollTimeIsReadWithinItsBoundsAndWrittenOnceSet) {
  struct Case {
    const char* line;
    int scrollMs;
    bool refused;
  };
  const Case cases[] = {{"scroll_ms=850\n", 850, false}, {"SCROLL_MS = 200\r\n", 200, false},
                        {"scroll_ms=0\n", 0, false},     {"scroll_ms=10000\n", 10000, false},
                        {"scroll_ms=199\n", 0, true},    {"scroll_ms=10001\n", 0, true},
                        {"scroll_ms=fast\n", 0, true},   {"scroll_ms=\n", 0, true},
                        {"scroll_ms=-500\n", 0, true}};
  for (const Case& c : cases) {
    std::string kept, problems;
    const PlayerOptions o = ParseOptions(c.line, &kept, &problems);
    EXPECT_EQ(o.scrollMs, c.scrollMs) << c.line;
    EXPECT_EQ(!problems.empty(), c.refused) << c.line << problems;
    EXPECT_EQ(kept.rfind("# scroll_ms", 0) == 0, c.refused) << c.line;
  }
  PlayerOptions o;
  EXPECT_EQ(FormatOptions(o, "").find("scroll_ms"), std::string::npos);
  o.scrollMs = 1250;
  std::string kept, problems;
  EXPECT_EQ(ParseOptions(FormatOptions(o, ""), &kept, &problems).scrollMs, 1250);
  EXPECT_NE(FormatOptions(o, "").find("judge_at=frame\nscroll_ms=1250\n"), std::string::npos);
}

// A button's pad input is a padN line, written only for the buttons that have one; one the game
// cannot read is named, kept behind a '#' and leaves the button without a pad input.
TEST(OptionsText, PadInputsAreReadWrittenOnlyWhenSetAndDamagedOnesSetAside) {
  struct Case {
    const char* text;
    const char* pads[kButtonCount];  // the names read back, "" for none
    const char* problem;             // a part of the problem said, "" for none
    const char* kept;
  };
  const Case cases[] = {
      {"pad1=a\npad5=dpup\n", {"a", "", "", "", "dpup"}, "", ""},
      {"PAD2 = LeftX+\r\npad3=righttrigger+\n", {"", "leftx+", "righttrigger+", "", ""}, "", ""},
      {"pad1=button3\npad2=axis1-\npad4=hat0left\n",
       {"button3", "axis1-", "", "hat0left", ""},
       "",
       ""},
      {"pad2=banana\n", {"", "", "", "", ""}, "pad2=banana is not a pad input", "# pad2=banana\n"},
      {"pad3=button999\npad4=axis1\npad5=hat0sideways\n",
       {"", "", "", "", ""},
       "pad3=button999 is not a pad input",
       "# pad3=button999\n# pad4=axis1\n# pad5=hat0sideways\n"},
      {"pad1=\n", {"", "", "", "", ""}, "pad1= is not", "# pad1=\n"},
      {"pad1=a\npad2=a\n", {"a", "", "", "", ""}, "pad2=a is pad1's too", "# pad2=a\n"},
      {"pad1=x\npad1=y\n", {"y", "", "", "", ""}, "pad1 is given twice", ""},
  };
  for (const Case& c : cases) {
    std::string kept, problems;
    const PlayerOptions o = ParseOptions(c.text, &kept, &problems);
    for (int b = 0; b < kButtonCount; ++b) {
      EXPECT_EQ(kit::PadInputName(o.pads[b]), c.pads[b]) << c.text << " button " << b;
    }
    if (c.problem[0] == '\0') {
      EXPECT_EQ(problems, "") << c.text;
    } else {
      EXPECT_NE(problems.find(c.problem), std::string::npos) << c.text << ": " << problems;
    }
    EXPECT_EQ(kept, c.kept) << c.text;
    for (int b = 0; b < kButtonCount; ++b) EXPECT_EQ(o.keys[b], kDefaultPlayKeys[b]) << c.text;
  }
  // A file without pads is written as it always was; with them, each set one follows the rest.
  PlayerOptions o;
  EXPECT_EQ(FormatOptions(o, "").find("pad"), std::string::npos);
  o.pads[1] = kit::PadInputFromName("b");
  o.pads[3] = kit::PadInputFromName("hat0down");
  const std::string text = FormatOptions(o, "future=1\n");
  EXPECT_NE(text.find("judge_at=frame\npad2=b\npad4=hat0down\nfuture=1\n"), std::string::npos)
      << text;
  std::string kept, problems;
  const PlayerOptions back = ParseOptions(text, &kept, &problems);
  for (int b = 0; b < kButtonCount; ++b) EXPECT_EQ(back.pads[b], o.pads[b]) << b;
  EXPECT_EQ(kept, "future=1\n");
}

// The name must lead back to the same code. If two codes shared a name, a saved binding could load
// as a different key.
TEST(OptionsKeys, EveryNamedKeyButTheGamesOwnCanBeBound) {
  for (int code = 1; code < kit::kKeyCount; ++code) {
    const char* name = kit::KeyNameOf(code);
    const bool own = code == kit::KeyEscape || code == kit::KeyF12 || code == kit::KeyTab;
    EXPECT_EQ(KeyRefusedForPlay(code), own || name == nullptr) << code;
    if (name != nullptr) {
      EXPECT_EQ(kit::ScanCodeFromName(name), code) << name;
    }
  }
}

// The file as the game meets it: a bad file is read with one line on standard error and written
// back whole at exit; a missing file stays missing until something is changed.
class OptionsOnDisk : public testing::Test {
 protected:
  // The old working directory is saved before the switch so that TearDown can return to it.
  // Clearing the folder first removes whatever an interrupted run left there.
  void SetUp() override {
    previous = std::filesystem::current_path();
    dir = std::filesystem::path(testing::TempDir()) / "options-on-disk";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    Options = PlayerOptions{};
    OptionsKeptLines.clear();
    OptionsToSave = false;
  }
  void TearDown() override {
    // Leave the folder before deleting it, or the process would be left in a working directory
    // that no longer exists.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    Options = PlayerOptions{};
    OptionsKeptLines.clear();
    OptionsToSave = false;
  }
  // Binary mode keeps the CR bytes on platforms that translate line ends, so the tests can compare
  // them.
  static std::string Read(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::path dir, previous;
};

TEST_F(OptionsOnDisk, BadFileSaysSoOnceAndIsRewrittenWhole) {
  std::ofstream("Options.txt", std::ios::binary)
      << "audio_offset_ms=1000000\r\nkey2=Nope\r\nmine=1\r\nkey4=J\r\n";
  testing::internal::CaptureStderr();
  ReadOptions();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("Options.txt"), std::string::npos) << said;
  EXPECT_EQ(Options.audioOffsetMs, 0);
  EXPECT_EQ(Options.keys[3], kit::KeyK);
  WriteOptions();
  EXPECT_EQ(Read("Options.txt"),
            "audio_offset_ms=0\r\nvisual_offset_ms=0\r\nkey1=D\r\nkey2=F\r\nkey3=J\r\n"
            "key4=K\r\nkey5=L\r\njudge_at=frame\r\n# audio_offset_ms=1000000\r\n"
            "# key2=Nope\r\nmine=1\r\n");
}

// Every setting, whatever its spelling in the file, is written once: no refused or differently
// written copy of it stays beside the game's own line.
TEST_F(OptionsOnDisk, NoSettingIsWrittenTwice) {
  std::ofstream("Options.txt", std::ios::binary)
      << "\xEF\xBB\xBF"
         "AUDIO_OFFSET_MS=5\r\n# mine\r\nkey1=d \r\nkey2 = Banana\r\n"
         "judge_at=Press\r\naudio_offset_ms = 7\r\n";
  testing::internal::CaptureStderr();
  ReadOptions();
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(WriteOptions());
  const std::string text = Read("Options.txt");
  for (const char* name : {"audio_offset_ms=", "visual_offset_ms=", "key1=", "key2=", "key3=",
                           "key4=", "key5=", "judge_at="}) {
    std::size_t count = 0;
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      // Only a line's own start counts: "# key2 = Banana" keeps the refused line as a note.
      if (at == 0 || text[at - 1] == '\n') count++;
    }
    EXPECT_EQ(count, 1u) << name << " in\n" << text;
  }
  EXPECT_NE(text.find("audio_offset_ms=7\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("AUDIO"), std::string::npos) << text;
  EXPECT_NE(text.find("judge_at=press\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("# mine\r\n"), std::string::npos) << text;
}

// A file longer than the game reads is never rewritten: its end would be lost. The settings of
// its start still count; a change made in the game is said not to be saved.
TEST_F(OptionsOnDisk, AFileLongerThanItsReadIsNeverRewritten) {
  std::string bytes = "audio_offset_ms=25\r\n# " + std::string(70000, 'x') + "\r\nkey1=S\r\n";
  std::ofstream("Options.txt", std::ios::binary) << bytes;
  testing::internal::CaptureStderr();
  ReadOptions();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("never rewritten"), std::string::npos) << said;
  EXPECT_EQ(Options.audioOffsetMs, 25);
  EXPECT_TRUE(WriteOptions()) << "nothing changed, nothing to say";
  EXPECT_EQ(Read("Options.txt"), bytes);
  Options.visualOffsetMs = 5;
  OptionsToSave = true;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteOptions());
  const std::string failed = testing::internal::GetCapturedStderr();
  EXPECT_NE(failed.find("Options.txt"), std::string::npos) << failed;
  EXPECT_EQ(Read("Options.txt"), bytes);
}

// A save that fails is said on standard error and in the line over the scene, and reported as
// failed; the file that was there stays as it was.
TEST_F(OptionsOnDisk, FailedSavesAreSaid) {
  struct Case {
    const char* file;
    bool (*write)();
  };
  const Case cases[] = {{"Options.txt", [] { return WriteOptions(); }},
                        {"Setting.txt", [] { return WriteSettings(); }}};
  for (const Case& c : cases) {
    // A folder under the name cannot be replaced by a file.
    std::filesystem::create_directory(c.file);
    OptionsToSave = true;
    saveReport = SaveReport{};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(c.write()) << c.file;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.file), std::string::npos) << said;
    EXPECT_NE(said.find("not saved"), std::string::npos) << said;
    EXPECT_GT(saveReport.framesLeft, 0) << c.file;
    EXPECT_NE(std::string(saveReport.line).find(c.file), std::string::npos) << saveReport.line;
    EXPECT_TRUE(std::filesystem::is_directory(c.file));
  }
  saveReport = SaveReport{};
}

// The first WriteOptions must do nothing, since no option changed; only after the flag is set does
// the same call create the file.
TEST_F(OptionsOnDisk, MissingFileGivesTheDefaultsSilentlyAndStaysMissingUnchanged) {
  testing::internal::CaptureStderr();
  ReadOptions();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(Options.keys[0], kit::KeyD);
  WriteOptions();
  EXPECT_FALSE(std::filesystem::exists("Options.txt"));
  OptionsToSave = true;
  WriteOptions();
  // 17 characters of text plus CR LF make 19.
  EXPECT_EQ(Read("Options.txt").substr(0, 19), "audio_offset_ms=0\r\n");
}

}  // namespace
