// game_replay_timing_bench.cpp -- what keeping a play's timing adds to a play frame: the
// recording's own calls with the dense play's presses and holds, beside the whole play step that
// makes them
#include <benchmark/benchmark.h>

#include "play/play.h"
#include "replay/timing.h"
#include "shell/shell.h"

namespace {

// 4096 records two ticks apart, every eleventh a long note, as in the play step's bench.
void FillDenseChart() {
  ResetPlayState(100, 7000);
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

// Every button goes down two frames in three, as in the play step's bench.
void PressPattern(long frame, bool down[kButtonCount]) {
  for (int i = 0; i < kButtonCount; i++) {
    ButtonState[i].heldBefore = ButtonState[i].held;
    ButtonState[i].held = (frame + i) % 3 == 0 ? 0 : ButtonState[i].held + 1;
    down[i] = ButtonState[i].held >= 1;
  }
}

// The whole play step's logic, recording included.
void BM_PlayFrameWithTiming(benchmark::State& state) {
  FillDenseChart();
  long frame = 0;
  bool down[kButtonCount] = {};
  for (auto _ : state) {
    PressPattern(frame++, down);
    UpdateLaneSounds();
    AdvancePlay(playState.playTime + 100.0f / 60.0f, nullptr);
    if (playState.playTime > 200.0f + 2 * kMaxNotes + 100.0f) {
      state.PauseTiming();
      FillDenseChart();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_PlayFrameWithTiming)->Unit(benchmark::kMicrosecond);

// The recording alone: a hit for each press of the frame (a press in each lane that goes down,
// more than any play makes) and the releases looked for, on the same records.
void BM_TimingRecordingPerFrame(benchmark::State& state) {
  FillDenseChart();
  long frame = 0;
  int note = 0;
  bool down[kButtonCount] = {};
  for (auto _ : state) {
    PressPattern(frame++, down);
    playState.playTime += 100.0f / 60.0f;
    for (int i = 0; i < kButtonCount; i++) {
      if (ButtonState[i].held != 1) continue;
      RecordTimingHit(note, chart.notes[note].lane == 0 ? 1 : chart.notes[note].lane,
                      playState.playTime, 0);
      note = (note + 1) % kMaxNotes;
    }
    RecordTimingReleases(down, playState.playTime);
    benchmark::DoNotOptimize(playTiming.count);
    if (playTiming.count >= kMaxTimingEvents - 8) {
      state.PauseTiming();
      FillDenseChart();
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_TimingRecordingPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
