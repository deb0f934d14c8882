// game_play_step_bench.cpp -- the play step's logic per frame on a dense chart, without drawing
#include <benchmark/benchmark.h>

#include "play/play.h"
#include "shell/shell.h"

namespace {

// 4096 records two ticks apart over all lanes, with bar lines and long notes mixed in; the play
// past its intro, so every frame takes its clock sample.
void FillDenseChart(int speed) {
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

void BM_PlayStepLogic(benchmark::State& state) {
  const int speed = static_cast<int>(state.range(0));
  FillDenseChart(speed);
  long frame = 0;
  for (auto _ : state) {
    // Every button goes down every other frame: a press or a hold in each lane each frame.
    for (int i = 0; i < kButtonCount; i++) {
      ButtonState[i].heldBefore = ButtonState[i].held;
      ButtonState[i].held = (frame + i) % 3 == 0 ? 0 : ButtonState[i].held + 1;
    }
    UpdateLaneSounds();
    AdvancePlay(playState.playTime + 100.0f / 60.0f, nullptr);
    frame++;
    if (playState.playTime > 200.0f + 2 * kMaxNotes + 100.0f) {
      state.PauseTiming();
      FillDenseChart(speed);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_PlayStepLogic)->Arg(40)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
