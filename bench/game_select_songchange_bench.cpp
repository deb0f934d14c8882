// game_select_songchange_bench.cpp -- the select frame in which the player changes song: the old
// preview is released and the next song's intro.ogg is loaded and started
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "kit.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"

namespace {

// The staged game folder with its demo songs, booted once, the select scene past its intro.
void EnterSelect() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  if (chdir(KESTRUNE_GAME_DIR) != 0) return;
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  kit::Init();
  // The kit's helper threads are joined before the program's statics go.
  std::atexit(kit::Shutdown);
  Boot();
  SceneCode = SceneSelectInit;
  RunFrame();
  while (selectState.frame < 120) RunFrame();
}

double TimedFrame() {
  auto start = std::chrono::steady_clock::now();
  RunFrame();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The scene's own work in a frame (buttons and the select step), without the clear and the
// present, whose software rendering on the scripted driver is no part of the scene.
double TimedStep() {
  kit::ClearScreen();
  auto start = std::chrono::steady_clock::now();
  PollButtons();
  SelectStep();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kit::Present();
  return seconds;
}

// The frame that sees F released: the next song's preview starts in it.
void BM_SongChangeFrame(benchmark::State& state) {
  EnterSelect();
  for (auto _ : state) {
    kit::ScriptSetKey(kit::KeyF, true);
    RunFrame();
    kit::ScriptSetKey(kit::KeyF, false);
    state.SetIterationTime(TimedFrame());
  }
  state.counters["songs"] = SongCount;
}
BENCHMARK(BM_SongChangeFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_SongChangeStep(benchmark::State& state) {
  EnterSelect();
  for (auto _ : state) {
    kit::ScriptSetKey(kit::KeyF, true);
    RunFrame();
    kit::ScriptSetKey(kit::KeyF, false);
    state.SetIterationTime(TimedStep());
  }
}
BENCHMARK(BM_SongChangeStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_BrowsingStep(benchmark::State& state) {
  EnterSelect();
  for (auto _ : state) state.SetIterationTime(TimedStep());
}
BENCHMARK(BM_BrowsingStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// A browsing frame with nothing pressed, for comparison.
void BM_BrowsingFrame(benchmark::State& state) {
  EnterSelect();
  for (auto _ : state) state.SetIterationTime(TimedFrame());
}
BENCHMARK(BM_BrowsingFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// The preview change alone, without the frame's drawing.
void BM_StartPreview(benchmark::State& state) {
  EnterSelect();
  int song = 0;
  for (auto _ : state) {
    StartPreview(SongList[song]);
    song = (song + 1) % SongCount;
  }
}
BENCHMARK(BM_StartPreview)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
