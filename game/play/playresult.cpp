// playresult.cpp -- the figures a play leaves for the result scene, and what the result reads of
// the chart.
#include <algorithm>

#include "kit.h"
#include "play/play.h"

PlayResult playResult;
int PlayScreenshot = 0;

void FreePlayScreenshot() {
  // The kit takes 0 and -1 (none made) as freed already.
  kit::FreeImage(PlayScreenshot);
  PlayScreenshot = 0;
}

std::int32_t ChartMaxScore() { return chart.maxScore; }
std::int32_t ChartNoteCount() { return chart.noteCount; }

int CountUnhitNotes() {
  int unhit = 0;
  int last = std::min(chart.lineCount, kMaxNotes - 1);
  for (int k = 0; k <= last; ++k) {
    const Note& n = chart.notes[k];
    if (n.time == kSpareTime) continue;
    if (n.lane != 0 && n.unhit) ++unhit;
  }
  return unhit;
}
