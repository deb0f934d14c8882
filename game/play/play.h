// play.h -- gameplay: the chart reader, chart loading, the play loop, the lane and the overlay.
#pragma once

#include <cstdint>
#include <string>

constexpr int kMaxNotes = 4096;
constexpr std::int32_t kSpareTime = 2147483647;

struct Note {
  std::int32_t time = kSpareTime;  // ticks, chart offset included
  std::int32_t lane = 0;           // 0 bar line, 1..5 play lanes
  std::int32_t length = 0;         // ticks; 0 for a tap
  std::uint8_t unhit = 1;
  std::uint8_t live = 1;
};
struct Chart {
  Note notes[kMaxNotes];
  std::int32_t lineCount = 0;
  std::int32_t noteCount = 0;
  std::int32_t maxScore = 0;
};
// Rebuilt by every chart load; read by the play, the lane and the result.
extern Chart chart;

//---------------------------------------------------------------- chartfile.cpp

// The records a level file's bytes give: the counted ones (one per line feed), then the tail
// record (what follows the last line feed), at most kMaxNotes in all.
struct ChartRecords {
  Note notes[kMaxNotes];
  int lineCount = 0;   // records completed by a line feed
  bool hasTail = false;  // a tail record follows at notes[lineCount]
};
void ReadChartBytes(const std::string& bytes, ChartRecords* out);

//---------------------------------------------------------------- load.cpp, playstep.cpp

// The PlayResult left for the result scene (with chart.maxScore, noteCount, lineCount, unhit).
extern std::int32_t score;
extern std::int32_t gradeCount[4];
extern std::int32_t missCount;
extern std::int32_t maxCombo;
extern int PlayScreenshot;  // made by the play, freed by the result scene

void PlayLoadStep();  // scene 30
void PlayStep();      // scene 31
