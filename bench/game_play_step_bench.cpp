// game_play_step_bench.cpp -- the play step's logic per frame on a dense chart, without drawing
#include <benchmark/benchmark.h>

#include "dense_chart.h"
#include "play/play.h"
#include "shell/shell.h"

namespace {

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
