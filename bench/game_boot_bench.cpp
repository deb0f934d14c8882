// game_boot_bench.cpp -- how long the boot takes to the first title frame, and what a title frame
// costs, on the scripted driver.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_runs.h"
#include "scenes.h"
#include "shell/shell.h"

namespace fs = std::filesystem;

namespace {

void EnterGameFolder() {
  const fs::path dir = fs::temp_directory_path() / "kestrune_boot_bench";
  fs::remove_all(dir);
  fs::create_directories(dir / "Musics");
  fs::create_directory_symlink(fs::path(KESTRUNE_GAME_DIR) / "Date", dir / "Date");
  fs::current_path(dir);
}

// The kit is up between a fresh boot and the end of the benchmark that made it.
bool kitRunning = false;

void StopKit() {
  if (!kitRunning) return;
  kit::Shutdown();
  kitRunning = false;
}

// What the program does from its start to its first title frame: its settings read, the kit
// started afresh, the first present, then the boot's frame from the scene code and random state
// of a program start. Reading a pixel waits for the frame to be drawn.
void BootToFirstTitleFrame() {
  StopKit();
  Settings.volume = 64;
  ReadSettings();
  ReadOptions();
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  StartKit();
  kitRunning = true;
  kit::Present();
  RandomState = 1;
  SceneCode = SceneBoot;
  kit::ProcessMessages();
  RunFrame();
  int r = 0, g = 0, b = 0;
  kit::ReadScreenPixel(0, 0, &r, &g, &b);
}

// From the kit's start to the first title frame presented: the window and draw target made, both
// fractals grown and the logo loaded. The rest of the boot follows behind the title's white, a
// piece a frame.
void BM_BootToFirstTitleFrame(benchmark::State& state) {
  EnterGameFolder();
  for (auto _ : state) {
    BootToFirstTitleFrame();
    state.PauseTiming();
    StopKit();
    state.ResumeTiming();
  }
}
// Each run starts the kit afresh, so the runs are few.
BENCHMARK(BM_BootToFirstTitleFrame)->Unit(benchmark::kMillisecond)->Apply(SeparateRuns<7>);

// Each frame benchmark runs on a kit booted afresh for it, whatever ran before, and leaves the
// title entered anew with everything it shows made, as it is from its frame 20 on.
bool BootForFrames(benchmark::State& state) {
  EnterGameFolder();
  BootToFirstTitleFrame();
  SceneCode = SceneTitleInit;
  kit::ProcessMessages();
  RunFrame();
  FinishLoading();
  if (!TitleTerrainBuilt() || Assets.titleVignette == -1 || Assets.emblem == -1) {
    state.SkipWithError("the title's terrain or pictures were not made");
    StopKit();
    return false;
  }
  return true;
}

// The CPU time of the title step: what it costs to compute and hand the frame to the renderer.
void BM_TitleStepSubmit(benchmark::State& state) {
  if (!BootForFrames(state)) return;
  for (auto _ : state) {
    kit::ClearScreen();
    TitleStep();
    state.PauseTiming();
    kit::Present();
    // Keep the title past its opening and away from the start.
    if (titleState.frame > 2000) titleState.frame = 100;
    state.ResumeTiming();
  }
  StopKit();
}
// The software renderer makes every frame slow, so the counts are fixed rather than timed.
BENCHMARK(BM_TitleStepSubmit)->Unit(benchmark::kMicrosecond)->Iterations(150);

// A whole title frame on the software renderer: step, present and the picture finished.
void BM_TitleFrame(benchmark::State& state) {
  if (!BootForFrames(state)) return;
  for (auto _ : state) {
    kit::ProcessMessages();
    RunFrame();
    int r = 0, g = 0, b = 0;
    kit::ReadScreenPixel(0, 0, &r, &g, &b);
    if (titleState.frame > 2000) titleState.frame = 100;
  }
  StopKit();
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
