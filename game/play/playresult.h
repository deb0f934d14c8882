// playresult.h -- what a play leaves for the result scene: the score and judgement figures, the
// chart's totals, the notes never hit and the last frame's picture. The result scene reads the
// play through this header only.
#pragma once

#include <cstdint>

// Reset by the chart load, counted by the judge.
struct PlayResult {
  std::int32_t score = 0;
  std::int32_t gradeCount[4] = {};  // hits per grade, best first
  std::int32_t missCount = 0;       // 0 after play; the result set-up adds the notes never hit
  std::int32_t maxCombo = 0;
};
extern PlayResult playResult;
// The last play frame: made by the play, freed at the end of the result scene, or by the title
// when F12 leaves the result before its end; 0 = none.
extern int PlayScreenshot;
void FreePlayScreenshot();

// The loaded chart's flawless score (at least 1 after a load) and its number of notes.
std::int32_t ChartMaxScore();
std::int32_t ChartNoteCount();
// The note records the play saw (positions 0 to lineCount, the unterminated last line included)
// that were never hit; bar lines and spare records are not notes.
int CountUnhitNotes();
