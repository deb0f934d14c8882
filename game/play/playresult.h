// playresult.h -- what a play leaves for the result scene: the score and judgement figures, the
// chart's totals, the notes never hit and the last frame's picture. The result scene reads the
// play through this header only.
#pragma once

#include <cstdint>

// Reset by the chart load, counted by the judge; the result set-up adds the notes never hit to
// missCount (the play counts no misses).
extern std::int32_t score;
extern std::int32_t gradeCount[4];
extern std::int32_t missCount;
extern std::int32_t maxCombo;
// The last play frame: made by the play, freed by the result scene; 0 = none.
extern int PlayScreenshot;

// The loaded chart's flawless score (at least 1 after a load) and its number of notes.
std::int32_t ChartMaxScore();
std::int32_t ChartNoteCount();
// The note records the play saw (positions 0 to lineCount, the unterminated last line included)
// that were never hit; bar lines and spare records are not notes.
int CountUnhitNotes();
