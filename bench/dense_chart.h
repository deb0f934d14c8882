// dense_chart.h -- the dense chart the play benches run on, loaded into the play's state
#pragma once

#include "play/play.h"
#include "shell/shell.h"

// 4096 records two ticks apart over all lanes, with bar lines and long notes mixed in; the play
// past its intro, so every frame takes its clock sample.
inline void FillDenseChart(int speed) {
  ResetPlayState(speed, 7000);
  playState.frame = kIntroFrames + 1;
  playState.musicWaiting = 0;
  for (int k = 0; k < kMaxNotes; k++) {
    Note& n = chart.notes[k];
    n = Note{};
    n.time = 200 + 2 * k;
    n.lane = k % 6;
    n.length = k % 11 == 0 ? 40 : 0;
  }
  chart.lineCount = kMaxNotes;
  ChartTotals totals = ApplyOverlapRule(chart.notes, kMaxNotes);
  chart.maxScore = totals.maxScore;
  chart.noteCount = totals.noteCount;
  for (ButtonHold& b : ButtonState) b = ButtonHold{};
}
