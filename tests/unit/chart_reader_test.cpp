// chart_reader_test.cpp -- the level file reader, the stable sort, the overlap rule and totals
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chart.h"

namespace {

struct Rec {
  int time, lane, length;
};

struct ReaderCase {
  const char* name;
  std::string bytes;
  int lineCount;
  std::vector<Rec> counted;
  bool hasTail;
  Rec tail;
};

std::unique_ptr<ChartRecords> Read(const std::string& bytes) {
  auto records = std::make_unique<ChartRecords>();
  ReadChartBytes(bytes, records.get());
  return records;
}

class ChartReaderTable : public testing::TestWithParam<ReaderCase> {};

TEST_P(ChartReaderTable, GivesTheRecordsAndTailOfTheBytes) {
  const ReaderCase& c = GetParam();
  auto r = Read(c.bytes);
  ASSERT_EQ(r->lineCount, c.lineCount);
  for (int k = 0; k < c.lineCount; k++) {
    EXPECT_EQ(r->notes[k].time, c.counted[k].time) << "record " << k;
    EXPECT_EQ(r->notes[k].lane, c.counted[k].lane) << "record " << k;
    EXPECT_EQ(r->notes[k].length, c.counted[k].length) << "record " << k;
  }
  EXPECT_EQ(r->hasTail, c.hasTail);
  if (c.hasTail) {
    EXPECT_EQ(r->notes[c.lineCount].time, c.tail.time);
    EXPECT_EQ(r->notes[c.lineCount].lane, c.tail.lane);
    EXPECT_EQ(r->notes[c.lineCount].length, c.tail.length);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ChartReaderTable,
    testing::Values(
        ReaderCase{"EditorLine", "125\t,3\t,0\r\n", 1, {{125, 3, 0}}, true, {0, 0, 0}},
        ReaderCase{"NoTabsNoCr", "125,3,0\n", 1, {{125, 3, 0}}, true, {0, 0, 0}},
        ReaderCase{
            "CrLfLikeLf", "10,1,5\r\n20,2,0\r\n", 2, {{10, 1, 5}, {20, 2, 0}}, true, {0, 0, 0}},
        ReaderCase{"EmptyFile", "", 0, {}, true, {0, 0, 0}},
        ReaderCase{"TwoFieldsIsTap", "300,2\n", 1, {{300, 2, 0}}, true, {0, 0, 0}},
        ReaderCase{"OneFieldIsBarLine", "300\n", 1, {{300, 0, 0}}, true, {0, 0, 0}},
        ReaderCase{
            "LastLineWithoutFeedIsTail", "10,1,0\n40,5,7", 1, {{10, 1, 0}}, true, {40, 5, 7}},
        ReaderCase{"MinusAndPointSkipped", "-5,1,1.5\n", 1, {{5, 1, 15}}, true, {0, 0, 0}},
        ReaderCase{"FourthFieldIgnored", "7,2,3,99\n", 1, {{7, 2, 3}}, true, {0, 0, 0}},
        ReaderCase{"LettersSkipped", "a1b2,x3,\n", 1, {{12, 3, 0}}, true, {0, 0, 0}},
        ReaderCase{"HugeDigitsClamp",
                   "99999999999,1,4294967296\n",
                   1,
                   {{2147483647, 1, 2147483647}},
                   true,
                   {0, 0, 0}},
        ReaderCase{
            "LaneAboveFiveDropped", "10,6,0\n20,1,0\n30,9\n", 1, {{20, 1, 0}}, true, {0, 0, 0}},
        ReaderCase{
            "TailWithLaneAboveFiveDropped", "20,1,0\n30,7", 1, {{20, 1, 0}}, false, {0, 0, 0}},
        ReaderCase{"ByteFFEndsReading",
                   "10,1,0\n\xff"
                   "20,2,0\n",
                   1,
                   {{10, 1, 0}},
                   true,
                   {0, 0, 0}}),
    [](const testing::TestParamInfo<ReaderCase>& test) { return std::string(test.param.name); });

TEST(ChartReader, FiveThousandLinesGive4096RecordsAndNoTail) {
  std::string bytes;
  for (int i = 0; i < 5000; i++) bytes += std::to_string(i) + "\t,1\t,0\r\n";
  auto r = Read(bytes);
  EXPECT_EQ(r->lineCount, kMaxNotes);
  EXPECT_FALSE(r->hasTail);
  EXPECT_EQ(r->notes[kMaxNotes - 1].time, kMaxNotes - 1);
}

// A dropped line is still a line: 4096 line feeds are all that is read, whatever they hold.
TEST(ChartReader, DroppedLinesCountTowardThe4096LinesRead) {
  std::string bytes = "10,6,0\n";
  for (int i = 1; i < kMaxNotes + 10; i++) bytes += std::to_string(i) + ",1,0\n";
  auto r = Read(bytes);
  EXPECT_EQ(r->lineCount, kMaxNotes - 1);
  EXPECT_FALSE(r->hasTail);
  EXPECT_EQ(r->notes[kMaxNotes - 2].time, kMaxNotes - 1);
  EXPECT_EQ(r->notes[kMaxNotes - 1].time, kSpareTime);
}

// A file read piece by piece, each piece `size` bytes, as the loaders read it.
std::unique_ptr<ChartRecords> ReadInPieces(const std::string& bytes, std::size_t size) {
  auto records = std::make_unique<ChartRecords>();
  ChartScan scan;
  BeginChartScan(&scan, records.get());
  for (std::size_t at = 0; at < bytes.size(); at += size) {
    const std::size_t piece = std::min(size, bytes.size() - at);
    if (!ScanChartPiece(bytes.data() + at, piece, &scan, records.get())) break;
  }
  EndChartScan(scan, records.get());
  return records;
}

TEST(ChartReader, PieceByPieceReadsLikeTheWholeBytes) {
  std::string full;
  for (int i = 0; i < 5000; i++) full += std::to_string(i) + "\t,1\t,0\r\n";
  // Dropped records count towards the 4096 lines read.
  std::string dropping;
  for (int i = 0; i < 5000; i++) dropping += std::to_string(i) + (i % 3 == 0 ? ",9,0\n" : ",2,1\n");
  const std::string texts[] = {
      "125\t,3\t,0\r\n40,5,7",
      "10,1,0\n\xff"
      "20,2,0\n",
      "99999999999,1,4294967296\n12",
      "10,6,0\n20,1,0\n30,9\n",
      "a1b2,x3,\n-5,1,1.5",
      full,
      dropping,
      "",
  };
  for (const std::string& text : texts) {
    const auto whole = Read(text);
    for (std::size_t size : {1, 2, 3, 7, 4096}) {
      SCOPED_TRACE(text.substr(0, 24) + " in pieces of " + std::to_string(size));
      const auto pieces = ReadInPieces(text, size);
      ASSERT_EQ(pieces->lineCount, whole->lineCount);
      EXPECT_EQ(pieces->hasTail, whole->hasTail);
      for (int k = 0; k < kMaxNotes; k++) {
        ASSERT_EQ(pieces->notes[k].time, whole->notes[k].time) << "record " << k;
        ASSERT_EQ(pieces->notes[k].lane, whole->notes[k].lane) << "record " << k;
        ASSERT_EQ(pieces->notes[k].length, whole->notes[k].length) << "record " << k;
      }
    }
  }
}

TEST(ChartReader, AFullChartOrAByteFFAsksForNoMorePieces) {
  std::string full;
  for (int i = 0; i < kMaxNotes; i++) full += "1,1,0\n";
  const std::string ended[] = {full, "1,1,0\n\xff"};
  for (const std::string& text : ended) {
    auto records = std::make_unique<ChartRecords>();
    ChartScan scan;
    BeginChartScan(&scan, records.get());
    EXPECT_FALSE(ScanChartPiece(text.data(), text.size(), &scan, records.get()));
  }
  auto records = std::make_unique<ChartRecords>();
  ChartScan scan;
  BeginChartScan(&scan, records.get());
  EXPECT_TRUE(ScanChartPiece(full.data(), full.size() - 1, &scan, records.get()));
}

TEST(ChartReader, ReadingTwiceIntoOneBufferForgetsTheFirst) {
  auto r = Read("1,1\n2,2\n3,3\n");
  ReadChartBytes("9,4", r.get());
  EXPECT_EQ(r->lineCount, 0);
  EXPECT_EQ(r->notes[0].time, 9);
  EXPECT_EQ(r->notes[1].time, kSpareTime);
}

std::vector<Note> Notes(const std::vector<Rec>& recs) {
  std::vector<Note> notes;
  for (const Rec& r : recs) {
    Note n;
    n.time = r.time;
    n.lane = r.lane;
    n.length = r.length;
    notes.push_back(n);
  }
  return notes;
}

TEST(ChartSort, ChordsKeepTheirFileOrder) {
  std::vector<Note> notes = Notes({{50, 1, 0}, {10, 4, 0}, {50, 3, 0}, {10, 2, 0}, {50, 5, 0}});
  SortNotesByTime(notes.data(), static_cast<int>(notes.size()));
  const int lanes[] = {4, 2, 1, 3, 5};
  for (int k = 0; k < 5; k++) EXPECT_EQ(notes[k].lane, lanes[k]) << "position " << k;
  EXPECT_EQ(notes[0].time, 10);
  EXPECT_EQ(notes[4].time, 50);
}

struct OverlapCase {
  const char* name;
  std::vector<Rec> in;
  std::vector<int> lengthsAfter;
};

class ChartOverlapTable : public testing::TestWithParam<OverlapCase> {};

TEST_P(ChartOverlapTable, CutsLongNotesWhereTheNextOfTheirLaneBegins) {
  std::vector<Note> notes = Notes(GetParam().in);
  ApplyOverlapRule(notes.data(), static_cast<int>(notes.size()));
  for (std::size_t k = 0; k < notes.size(); k++) {
    EXPECT_EQ(notes[k].length, GetParam().lengthsAfter[k]) << "record " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Charts, ChartOverlapTable,
    testing::Values(
        OverlapCase{"LaterNoteCutsLongNote", {{100, 1, 50}, {120, 1, 0}}, {20, 0}},
        OverlapCase{"NoteAtTailTimeKeepsFullLength", {{100, 1, 50}, {150, 1, 0}}, {50, 0}},
        OverlapCase{"OtherLaneDoesNotCut", {{100, 1, 50}, {120, 2, 0}}, {50, 0}},
        OverlapCase{
            "BarLinesNeitherCutNorCut", {{100, 0, 50}, {110, 1, 30}, {120, 0, 0}}, {50, 30, 0}},
        OverlapCase{"ChainCutsEachInTurn", {{0, 3, 100}, {10, 3, 100}, {30, 3, 0}}, {10, 20, 0}},
        OverlapCase{"ChordPartnerCutsToZero", {{100, 2, 40}, {100, 2, 0}}, {0, 0}},
        // The game's unsorted tail record, earlier than the long note before it.
        OverlapCase{"EarlierTailCutsToZeroNotBelow", {{100, 1, 300}, {50, 1, 0}}, {0, 0}}),
    [](const testing::TestParamInfo<OverlapCase>& test) { return std::string(test.param.name); });

// The cuts told are the ones that changed a length, each with the record that made it.
TEST(ChartOverlap, TellsEachCutThatChangedALength) {
  std::vector<Note> notes =
      Notes({{100, 1, 50}, {120, 1, 0}, {200, 2, 0}, {300, 2, 10}, {90, 2, 0}});
  auto cuts = std::make_unique<OverlapCuts>();
  ApplyOverlapRule(notes.data(), static_cast<int>(notes.size()), cuts.get());
  ASSERT_EQ(cuts->count, 2);
  EXPECT_EQ(cuts->cuts[0].cut, 0);
  EXPECT_EQ(cuts->cuts[0].by, 1);
  EXPECT_EQ(cuts->cuts[0].before, 50);
  EXPECT_EQ(cuts->cuts[0].after, 20);
  // An earlier tail record leaves the long note it cuts a tap, not a note of negative length.
  EXPECT_EQ(cuts->cuts[1].cut, 3);
  EXPECT_EQ(cuts->cuts[1].by, 4);
  EXPECT_EQ(cuts->cuts[1].after, 0);
}

// The flawless score: 1 + per note its uncut length + 100 + (position + 95) / 50.
struct TotalsCase {
  const char* name;
  std::vector<Rec> in;
  int maxScore;
  int noteCount;
};

class ChartTotalsTable : public testing::TestWithParam<TotalsCase> {};

TEST_P(ChartTotalsTable, CountsNotesAndTheirFlawlessScore) {
  std::vector<Note> notes = Notes(GetParam().in);
  ChartTotals t = ApplyOverlapRule(notes.data(), static_cast<int>(notes.size()));
  EXPECT_EQ(t.maxScore, GetParam().maxScore);
  EXPECT_EQ(t.noteCount, GetParam().noteCount);
}

INSTANTIATE_TEST_SUITE_P(
    Charts, ChartTotalsTable,
    testing::Values(
        TotalsCase{"Empty", {}, 1, 0}, TotalsCase{"EmptyTailAddsNothing", {{0, 0, 0}}, 1, 0},
        // positions 0, 1, 3 for the notes: bonuses 1, 1, 1
        TotalsCase{"ThreeTapsAndABarLine",
                   {{10, 1, 0}, {20, 2, 0}, {30, 0, 0}, {40, 3, 0}},
                   1 + 3 * 100 + 1 + 1 + 1,
                   3},
        TotalsCase{"LongNoteCountsUncut", {{100, 2, 100}, {140, 2, 0}}, 1 + 100 + 200 + 1 + 1, 2},
        // position 5 gives bonus 2
        TotalsCase{"BonusGrowsWithPosition",
                   {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 1, 0}},
                   1 + 100 + 2,
                   1},
        // The cut to 0 leaves the sum as it was: each length counts as it stood when visited.
        TotalsCase{"EarlierTailKeepsTheUncutLengthInTheSum",
                   {{100, 1, 300}, {50, 1, 20}},
                   1 + 300 + 100 + 1 + 20 + 100 + 1,
                   2},
        TotalsCase{"HugeLengthsClamp", {{0, 1, 2147483647}, {0, 2, 2147483647}}, 2147483647, 2}),
    [](const testing::TestParamInfo<TotalsCase>& test) { return std::string(test.param.name); });

}  // namespace
