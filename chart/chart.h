// chart.h -- the level and config file formats: records, limits, reading, sorting, the overlap
// cut, the flawless-score sum and writing. Pure functions: no globals, no kit calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest number any file of the formats keeps (longer digit runs read as it), and the
// largest the programs' 32-bit times, scores and counters hold.
constexpr std::int32_t kLargestValue = 2147483647;
// A tick, the unit of every time in a chart, is this many sample frames of the music.
constexpr int kTickFrames = 441;

//---------------------------------------------------------------- level.cpp

constexpr int kMaxNotes = 4096;
constexpr std::int32_t kSpareTime = kLargestValue;
constexpr int kChartLanes = 5;  // lane 0 the bar line, 1..5 the play lanes

struct Note {
  std::int32_t time = kSpareTime;  // ticks, chart offset included
  std::int32_t lane = 0;           // 0 bar line, 1..5 play lanes
  std::int32_t length = 0;         // ticks; 0 for a tap
  std::uint8_t unhit = 1;
  std::uint8_t live = 1;
};

// The records a level file's bytes give: the counted ones (one per line feed), then the tail
// record (what follows the last line feed), at most kMaxNotes in all.
struct ChartRecords {
  Note notes[kMaxNotes];
  int lineCount = 0;     // records completed by a line feed
  bool hasTail = false;  // a tail record follows at notes[lineCount]
};
// Digit runs beyond 2147483647 are clamped to it; records with a lane above 5 are dropped, their
// lines still counting toward the 4096 that are read.
void ReadChartBytes(const std::string& bytes, ChartRecords* out);
// The same read, piece by piece, so that a file is fetched only as far as it is read: the record
// being read between two pieces, and whether reading has ended.
constexpr int kChartFields = 3;
struct ChartScan {
  std::int64_t fields[kChartFields] = {0, 0, 0};
  int field = 0;
  int lines = 0;       // line feeds read, dropped records' included
  bool full = false;   // kMaxNotes lines were read
  bool ended = false;  // full, or a 0xFF byte was read: the rest of the file does not count
};
void BeginChartScan(ChartScan* scan, ChartRecords* out);
// Reads the next piece of the file; false once reading has ended.
bool ScanChartPiece(const char* piece, std::size_t size, ChartScan* scan, ChartRecords* out);
// The tail record, from what followed the last line feed.
void EndChartScan(const ChartScan& scan, ChartRecords* out);
// The bytes of a level file that the readers look at, at most: 4096 lines of 4 KiB each, far
// beyond any chart, so that no file, however large, stalls a load.
constexpr std::size_t kMaxChartFileBytes = std::size_t{4096} * 4096;
// Stable sort of notes[0..count) by time: chords keep their file order.
void SortNotesByTime(Note* notes, int count);
struct ChartTotals {
  std::int32_t maxScore = 1;
  std::int32_t noteCount = 0;
};
// One cut the overlap rule made: the record at position `cut` went from length `before` to
// `after` because the record at position `by` begins in its lane before it ends.
struct OverlapCut {
  int cut = 0;
  int by = 0;
  std::int32_t before = 0;
  std::int32_t after = 0;
};
// Every record is cut at most once, by the next record of its lane.
struct OverlapCuts {
  int count = 0;
  OverlapCut cuts[kMaxNotes];
};
// Walks notes[0..count) in order applying the overlap rule (a long note is cut where the next
// record of its lane begins) and sums the flawless score: per note its uncut length, 100 and the
// position bonus (k + 95) / 50. The sum is clamped to the 32-bit range. Each cut that changed a
// length is told in `cuts` when given, for the tools that explain a chart.
ChartTotals ApplyOverlapRule(Note* notes, int count, OverlapCuts* cuts = nullptr);
// One level file line, "time<TAB>,lane<TAB>,length" and a line feed, appended to text.
void AppendLevelLine(std::string* text, std::int32_t time, std::int32_t lane, std::int32_t length);
// The level text (LF line ends) of notes[0..count), one line each in order.
std::string FormatLevelText(const Note* notes, int count);

//---------------------------------------------------------------- config.cpp

// The editor's config file: six numbered lines, the cursor time, then the grid's beats per
// measure, offset, BPM, division and sub-division.
constexpr int kConfigLines = 6;
// The config text (LF line ends) of the six values.
std::string FormatConfigText(const std::int32_t (&values)[kConfigLines]);
// Reads up to six config lines into the targets in order; a line cut off by the end of the file
// and the ones after it leave their targets alone. Returns the number of lines read.
int ReadConfigText(const std::string& bytes, std::int32_t* const (&targets)[kConfigLines]);

//---------------------------------------------------------------- tempo.cpp

// A tempo map, the file `tempo.txt` of a converted song and `tempoN.txt` beside the editor's
// configN.txt: one section a line, "tick,bpm,beats_per_measure" and CR LF, in rising tick order.
// Each section runs from its tick (1/100 s from the music's start) to the next one's, with a
// measure line at its start; the first also reaches back before its tick.
constexpr int kMaxTempoSections = 4096;
constexpr double kMaxTempoBpm = 100000.0;  // beats a minute; any tempo above 0 up to this
constexpr std::int32_t kMaxTempoBeats = 1000;
// Far beyond 4096 lines of the longest numbers; a larger file is damaged.
constexpr std::size_t kMaxTempoFileBytes = std::size_t{1} << 20;

struct TempoSection {
  std::int32_t tick = 0;
  double bpm = 60.0;
  std::int32_t beatsPerMeasure = 4;
};
// At most kMaxTempoSections; sized to what it holds, since the editor's history keeps copies.
struct TempoMap {
  std::vector<TempoSection> sections;
};
bool SameTempoMap(const TempoMap& a, const TempoMap& b);
// Reads a tempo file's bytes (CR LF or LF, a UTF-8 byte order mark allowed). Any damaged line
// spoils the whole file: false with `why` ("line N: ..."), and the map is then empty.
bool ReadTempoText(const std::string& bytes, TempoMap* map, std::string* why);
// The file's text, CR LF line ends; a tempo in the fewest digits that read back as the same value.
std::string FormatTempoText(const TempoMap& map);
// The section holding tick t: the last one starting at or before it, else the first.
int TempoSectionAt(const TempoMap& map, double t);
// Ticks a beat lasts at a tempo.
double TempoBeatTicks(double bpm);
// The rule from a time in ticks (exact) to the tick it is written as: the nearest, halves up.
std::int64_t NearestTick(double t);
// The tick of `beats` beats after a section's start, rounded once.
std::int64_t TempoBeatTick(const TempoSection& section, double beats);
