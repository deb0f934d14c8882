// result.h -- the result scene and the per-song ranking file it updates after a play.
#pragma once

#include <cstdint>
#include <string>

#include "replay/timing.h"
#include "shell/shell.h"

//---------------------------------------------------------------- result.cpp

constexpr int kMaxComets = 16;
constexpr int kMaxConfetti = 32;
struct Comet {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t colour = 0;      // 0..4, the lane colours
  std::int32_t direction = -1;  // -1 free, 0 right, 1 left, 2 down, 3 up
};
struct ConfettiPiece {
  std::int32_t r = 0, g = 0, b = 0;
  float x = 0, y = 0;
};
// The result's state, reset by the set-up.
struct ResultState {
  std::int32_t frame = 0;  // 0 on the first frame
  float ShownScore = 0;    // the score as shown, counting up toward the play's
  Comet comets[kMaxComets];
  ConfettiPiece confetti[kMaxConfetti];
  // The song and level played, and whether the play cleared.
  const SongEntry* playedSong = nullptr;
  int playedLevel = 0;
  bool cleared = false;
};
extern ResultState resultState;

// Whether score clears a level: score above clearRate x maxScore / 10000, exactly.
bool IsCleared(std::int32_t score, std::int32_t clearRate, std::int32_t maxScore);
// Whether a shown score has reached the clear threshold (the bar turns to its second image).
bool ReachesThreshold(double shownScore, std::int32_t clearRate, std::int32_t maxScore);
// The verdict cell: 0 clear, 1 failed, 2 full combo.
int VerdictCell(bool cleared, std::int32_t maxCombo, std::int32_t noteCount);

void ResultInit();  // scene 40
void ResultStep();  // scene 41

//---------------------------------------------------------------- timingpage.cpp

// A play's timing in figures: the hits' distances in ms (late positive).
constexpr int kProposalLeastPresses = 50;
constexpr double kProposalLeastMeanMs = 3.0;
struct TimingSummary {
  int presses = 0;
  int misses = 0;
  double meanMs = 0.0;
  double sdMs = 0.0;
  int early = 0;
  int late = 0;
  double laneMeanMs[kChartLanes] = {};
  int laneCount[kChartLanes] = {};
  // With the mean beyond 3 ms over 50 presses or more: the audio offset moved by the mean, whole.
  bool proposes = false;
  int proposedMs = 0;
};
TimingSummary SummarizeTiming(const TimingPlay& play);

// The page over the complete result, opened and closed with Tab.
struct TimingPage {
  bool open = false;
  bool tabWasDown = false;
  bool enterWasDown = false;
  bool taken = false;  // the proposed offset was taken
  TimingPlay play;
  TimingSummary summary;
  double lastMs = 1.0;  // the latest moment of the play, the graph's right end
};
extern TimingPage timingPage;
constexpr int kTimingHistogramBins = 60;
// Where the page draws: a moment across the graph, a distance up it (late above), a distance's
// histogram bin and its x (the widest window spans both).
int TimingGraphX(double songMs, double lastMs);
int TimingGraphY(double distanceMs);
int TimingHistogramBin(double distanceMs);
int TimingHistogramX(double distanceMs);
// Whether Tab went down in this frame on the complete result, the page then opened with the
// play's timing.
bool TimingPageOpens(bool complete);
// Draws the page; Enter takes the proposed offset (written to Options.txt), Tab closes it.
void TimingPageStep();

//---------------------------------------------------------------- ranking.cpp

// Slots 0..2 mirror the file, slot 3 is where a new score enters.
extern std::int32_t RankingTable[4][4];
// The table after entering newScore into row level, from the file's bytes (nullptr when there
// is no file). Pure: the update procedure below is this plus the file's read and write.
void EnterRankingScore(const std::string* fileBytes, int level, std::int32_t newScore,
                       std::int32_t table[4][4]);
// The 48 bytes of the file for a table: slots 0..2 of rows 0..3, little-endian.
std::string RankingFileBytes(const std::int32_t table[4][4]);
// Reads Musics\<folder>\rankdate.rnk, enters the score, writes the file back through a
// temporary file (a folder that cannot be written keeps its old file) and leaves RankingTable.
void UpdateRanking(const SongEntry& e, int level, std::int32_t newScore);
