// song_level_check_test.cpp -- the song tool's level check: each problem a chart maker should fix
// is found on its line, a clean chart has none, and the level's figures
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "song.h"

namespace {

namespace fs = std::filesystem;
using songtool::LevelReport;

// Runs small charts through the level checker and asserts which problems come back and on which
// lines. A test builds its chart text, describes the music with Music() so that no audio file is
// needed, and hands both to Check(), which writes the text to disk and gathers the checker's
// outputs in one LevelCheck. The parameterised cases ask only that the expected problem is
// present, while the tests after them also pin the number of problems, their order and the level's
// figures.
struct LevelCheck {
  LevelReport report;
  songtool::LoadedChart chart;
  std::vector<int> lines;
};

// The music of a test: readable, of the given length and rate.
songtool::MusicFacts Music(double seconds, int rate = 44100) {
  songtool::MusicFacts m;
  m.readable = true;
  m.rate = rate;
  m.channels = 2;
  // The cast drops any fraction of a frame; 2 seconds at 44100 give 88200 frames.
  m.frames = static_cast<std::int64_t>(seconds * rate);
  return m;
}

LevelCheck Check(const std::string& text, const songtool::MusicFacts& music) {
  // Calls share this one file name, so the file holds only the latest chart and a test must work
  // from the returned LevelCheck.
  fs::path file = fs::path(testing::TempDir()) / "song_level_check.txt";
  // Binary mode keeps the line ends and odd bytes exactly as the case spells them. The unnamed
  // stream is destroyed at the end of this statement, so the text is flushed and closed before the
  // checker opens the file.
  std::ofstream(file, std::ios::binary) << text;
  LevelCheck c;
  songtool::SongValues song;
  songtool::CheckLevelFile(file.string(), "level1.txt", song, music, &c.report, &c.chart, &c.lines);
  return c;
}

std::string Listed(const LevelReport& r) {
  std::string out;
  for (const songtool::Problem& p : r.problems) {
    out += std::to_string(p.line) + " " + p.kind + ": " + p.message + "\n";
  }
  return out;
}

// Kind and line must both match on the same problem; the message text and any further problems are
// ignored.
bool Has(const LevelReport& r, const std::string& kind, int line) {
  for (const songtool::Problem& p : r.problems) {
    if (p.kind == kind && p.line == line) return true;
  }
  return false;
}

std::string Lines(int count) {
  std::string text;
  // Times rise by one from 100, so 4097 lines end at tick 4196, still inside a 60 second song at
  // 100 ticks a second.
  for (int i = 0; i < count; i++) text += std::to_string(100 + i) + ",1,0\r\n";
  return text;
}

struct ProblemCase {
  // Also becomes the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::string text;
  // A length of 2 seconds ends the music at tick 200, which puts a note at 500 after it and lets a
  // hold from 100 to 600 run past it.
  double musicSeconds;
  int rate;
  const char* kind;
  // 0 stands for a problem of the whole file, such as a chart without notes.
  int line;
};

void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }

class LevelProblem : public testing::TestWithParam<ProblemCase> {};

TEST_P(LevelProblem, IsFoundOnItsLine) {
  const ProblemCase& c = GetParam();
  LevelCheck check = Check(c.text, Music(c.musicSeconds, c.rate));
  EXPECT_TRUE(Has(check.report, c.kind, c.line))
      << "expected " << c.kind << " on line " << c.line << ", found:\n"
      << Listed(check.report);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LevelProblem,
    testing::Values(
        ProblemCase{"MinusSign", "100,1,0\r\n-200,2,0\r\n", 60, 44100, "minus-sign", 2},
        ProblemCase{"LaneSix", "100,1,0\r\n150,6,0\r\n", 60, 44100, "lane-dropped", 2},
        ProblemCase{"NumberTooLarge", "100,1,0\r\n3000000000,2,0\r\n", 60, 44100,
                    "number-too-large", 2},
        ProblemCase{"DecimalPoint", "1.5,1,0\r\n", 60, 44100, "skipped-characters", 1},
        ProblemCase{"FourthField", "100,1,0,7\r\n", 60, 44100, "extra-field", 1},
        ProblemCase{"EmptyLine", "100,1,0\r\n\r\n200,1,0\r\n", 60, 44100, "empty-line", 2},
        ProblemCase{"EmptyLane", "100,,0\r\n200,1,0\r\n", 60, 44100, "empty-field", 1},
        ProblemCase{"LongNoteCutToNothing", "100,2,50\r\n100,2,0\r\n", 60, 44100,
                    "same-lane-same-time", 2},
        ProblemCase{"TwoTapsOfALaneAtOneTime", "100,3,0\r\n100,3,0\r\n", 60, 44100,
                    "same-lane-same-time", 2},
        ProblemCase{"LongNoteShortened", "100,2,50\r\n120,2,0\r\n", 60, 44100, "long-note-cut", 1},
        ProblemCase{"NoteAfterTheMusic", "100,1,0\r\n500,1,0\r\n", 2, 44100, "after-music-end", 2},
        ProblemCase{"HoldPastTheMusic", "100,1,500\r\n", 2, 44100, "hold-past-music-end", 1},
        ProblemCase{"LastLineWithoutFeedBeforeOthers", "300,1,0\r\n400,2,0\r\n100,3,0", 60, 44100,
                    "unsorted-last-line", 3},
        ProblemCase{"LastLineCutsAnEarlierLongNote", "300,1,100\r\n400,2,0\r\n100,1,0", 60, 44100,
                    "cut-by-last-line", 1},
        ProblemCase{"NotesOfALaneTooCloseToPressTwice", "100,1,0\r\n105,1,0\r\n", 60, 44100,
                    "notes-too-close", 2},
        ProblemCase{"DroppedLinesCountTowardThe4096", "100,7,0\r\n" + Lines(4096), 60, 44100,
                    "past-4096-records", 4097},
        ProblemCase{"MoreThan4096Records", Lines(4097), 60, 44100, "past-4096-records", 4097},
        ProblemCase{"ByteFF",
                    "100,1,0\r\n\xff"
                    "200,1,0\r\n300,1,0\r\n",
                    60, 44100, "stops-reading", 2},
        ProblemCase{"ControlBytes", "100,1,0\r\n\x01\x02,1,0\r\n", 60, 44100, "binary-bytes", 2},
        ProblemCase{"NoNotes", "100,0,0\r\n", 60, 44100, "no-notes", 0},
        // At 192 kHz the first judged frame is 7.3 ticks into the music.
        ProblemCase{"BeforeTheMusicCanStart", "0,1,0\r\n100,1,0\r\n", 60, 192000,
                    "before-music-start", 1},
        ProblemCase{"LargerThanALevelFile", std::string(songtool::kMaxLevelFileBytes + 1, '1'), 60,
                    44100, "file-too-large", 0}),
    [](const testing::TestParamInfo<ProblemCase>& test) { return std::string(test.param.name); });

TEST(LevelCheck, ACleanChartHasNoProblem) {
  LevelCheck check = Check(
      "100\t,0\t,0\r\n100\t,1\t,0\r\n150\t,2\t,40\r\n150\t,4\t,0\r\n300\t,5\t,0\r\n", Music(10));
  EXPECT_TRUE(check.report.problems.empty()) << Listed(check.report);
  // An empty list alone would not show that the check got as far as analysing the chart.
  EXPECT_TRUE(check.report.analysed);
}

// One chart holding many problems reports each on its own line, in file order.
TEST(LevelCheck, AChartWithKnownProblemsReportsEachWithItsLine) {
  LevelCheck check = Check(
      "100,1,0\r\n200,2,50\r\n220,2,0\r\n300,3,40\r\n300,3,0\r\n400,6,0\r\n-500,4,0\r\n"
      "9000,1,0\r\n700,5,0,3\r\n",
      Music(60));
  const std::pair<const char*, int> expected[] = {
      {"long-note-cut", 2}, {"same-lane-same-time", 5}, {"lane-dropped", 6},
      {"minus-sign", 7},    {"after-music-end", 8},     {"extra-field", 9}};
  for (const auto& [kind, line] : expected) {
    EXPECT_TRUE(Has(check.report, kind, line)) << kind << " on " << line << ":\n"
                                               << Listed(check.report);
  }
  // With each expected problem found above, an equal count rules out extra or repeated ones.
  EXPECT_EQ(check.report.problems.size(), std::size(expected)) << Listed(check.report);
  for (std::size_t i = 1; i < check.report.problems.size(); i++) {
    // Equal lines pass, since one line may hold several problems.
    EXPECT_LE(check.report.problems[i - 1].line, check.report.problems[i].line);
  }
}

// The game cuts a long note that its unsorted last line overlaps to a tap, which is pressed as
// any tap: only the last line itself is passed by.
TEST(LevelCheck, ALongNoteCutByTheLastLineIsATapTheGameStillScores) {
  LevelCheck check = Check("500,1,200\n900,2,0\n300,1,0", Music(60));
  EXPECT_TRUE(Has(check.report, "cut-by-last-line", 1)) << Listed(check.report);
  EXPECT_EQ(check.report.neverHitLines, std::vector<int>{3}) << Listed(check.report);
  ASSERT_GE(check.chart.notes.size(), 1u);
  EXPECT_EQ(check.chart.notes[0].length, 0);
}

// Notes a finger can press twice pass; closer ones are told with both lines.
TEST(LevelCheck, NotesOfOneLaneCloserThanAPersonCanPressTwiceAreTold) {
  LevelCheck check = Check("100,1,0\r\n106,1,0\r\n110,2,0\r\n111,2,0\r\n", Music(10));
  EXPECT_FALSE(Has(check.report, "notes-too-close", 2)) << Listed(check.report);
  EXPECT_TRUE(Has(check.report, "notes-too-close", 4)) << Listed(check.report);
  for (const songtool::Problem& p : check.report.problems) {
    if (p.kind == "notes-too-close") {
      EXPECT_NE(p.message.find("line 3"), std::string::npos);
    }
  }
  // At 48 kHz a tick is shorter: six ticks are 55 ms.
  LevelCheck fast = Check("100,1,0\r\n106,1,0\r\n", Music(10, 48000));
  EXPECT_TRUE(Has(fast.report, "notes-too-close", 2)) << Listed(fast.report);
}

TEST(LevelCheck, FiguresComeFromTheChartTheGameLoads) {
  // A bar line, a chord of two with a long note, a tap one second later.
  LevelCheck check = Check("100,0,0\r\n100,1,0\r\n100,2,30\r\n200,3,0\r\n", Music(10));
  // Integer division makes each bonus 1, so the score expected below is 1 + 101 + 131 + 101 = 334.
  const LevelReport& r = check.report;
  EXPECT_EQ(r.notes, 3);
  EXPECT_EQ(r.barLines, 1);
  EXPECT_EQ(r.longNotes, 1);
  EXPECT_EQ(r.longestChord, 2);
  // The chord at 100 counts as two; the tap exactly 100 ticks later falls outside that stretch.
  EXPECT_EQ(r.densestCount, 2);
  EXPECT_EQ(r.firstTime, 100);
  EXPECT_EQ(r.lastEnd, 200);
  // The game's figure: 1, and per note its length, 100 and the bonus of its position k.
  EXPECT_EQ(r.maxScore, 1 + (100 + 96 / 50) + (30 + 100 + 97 / 50) + (100 + 98 / 50));
  // Each chart position maps back to its file line.
  ASSERT_GE(check.lines.size(), 4u);
  // Positions count from 0 and lines from 1, and the bar line takes a position too.
  EXPECT_EQ(check.lines[3], 4);
}

}  // namespace
