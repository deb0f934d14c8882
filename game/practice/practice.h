// practice.h -- practice from the select: the set-up scene for the chosen level (section, loop,
// rate, mods), the section's play over the play's own code, and the section's result.
#pragma once

#include <cstdint>

#include "play/playoptions.h"
#include "shell/shell.h"

// The bins of the set-up's density graph, across the level's whole length.
constexpr int kDensityBins = 96;
// The section's play begins this many beats before its start (at 120 a minute without a tempo).
constexpr int kCountInBeats = 4;
// Notes of the section are judged up to this far past its end before it loops or ends.
constexpr int kSectionTailTicks = 15;

enum PracticeRow : int {
  RowStart,
  RowEnd,
  RowLoop,
  RowRate,
  RowMirror,
  RowRandom,
  RowNoFail,
  RowAuto,
  kPracticeRows,
};

// The set-up's state; the section and the rows' values stay from one practice play to the next
// while the song and level stay the same.
struct PracticeState {
  std::int32_t frame = 0;
  std::int32_t row = 0;
  char keysBefore[kit::kKeyCount] = {};
  const SongEntry* song = nullptr;  // the song and level set up for
  int level = -1;
  std::int32_t stepTicks = 10;  // a measure, or 0.1 s without a tempo
  std::int32_t firstTick = 0;   // where the steps are counted from (the chart's offset)
  std::int32_t lastTick = 0;    // the level's end: its last record or the music's length
  std::int32_t startStep = 0;   // the section, in steps from firstTick
  std::int32_t endStep = 1;
  bool loop = true;
  std::int32_t density[kDensityBins] = {};
  bool loaded = false;  // the level's file was read
  // The last practice play's section result.
  bool hasResult = false;
  std::int32_t passes = 0;  // times the section was played to its end
  std::int32_t gradeCount[4] = {};
  std::int32_t missCount = 0;
  double meanOffsetMs = 0.0;  // the hits' mean distance from their notes, late positive
  std::int32_t hitCount = 0;
};
extern PracticeState practiceState;

// The section's ticks for the set-up's steps.
std::int32_t SectionStartTick(const PracticeState& s);
std::int32_t SectionEndTick(const PracticeState& s);
// The density graph's bins from the loaded chart over 0..lastTick.
void CountDensity(PracticeState* s);

void PracticeInit();  // scene 24: the set-up, from the select or back from a practice play
void PracticeStep();  // scene 25
// Whether Escape belongs to the set-up now (back to the select) rather than ending the program.
bool PracticeTakesEscape();

//---------------------------------------------------------------- practiceplay.cpp

// The load's part for a practice play: keeps only the section's records (the notes whose heads
// lie in it, and the long notes held into it from a head in the count-in), puts the music a
// count-in before the section and shortens the intro. Called by the play's load.
void PreparePracticePlay();
// Each play frame of a practice play: Backspace ends it, the section's end loops or ends it.
void StepPracticePlay();

// The practice play's counts beyond the play's own: its passes, the notes missed in passes that
// ended, and the music's own rate (for the timing in ms).
struct PracticePlay {
  std::int32_t passes = 0;
  std::int32_t missCount = 0;
  int ownRate = 0;
  std::int32_t fromTick = 0;  // where each pass begins: the count-in before the section
  std::int32_t toTick = 0;    // where it ends: the section's end or its last long note's tail
};
extern PracticePlay practicePlay;
// The section's notes the clock has passed (beyond every window) without a hit.
int PassedUnhitNotes();
