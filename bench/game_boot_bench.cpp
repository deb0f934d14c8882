// game_boot_bench.cpp -- how long the boot takes to the first title frame, and what a title frame
// costs, on the scripted driver.
#include <benchmark/benchmark.h>

#include <filesystem>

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

void StartScripted() {
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  StartKit();
  kit::Present();
}

// From SceneBoot to the first title frame presented: every image and sound loaded, both
// fractals and the 32 burn frames made. The kit starts afresh for each run.
void BM_BootToFirstTitleFrame(benchmark::State& state) {
  EnterGameFolder();
  for (auto _ : state) {
    state.PauseTiming();
    StartScripted();
    RandomState = 1;
    SceneCode = SceneBoot;
    kit::ProcessMessages();
    state.ResumeTiming();
    RunFrame();
    int r = 0, g = 0, b = 0;
    // Reading a pixel waits for the frame to be drawn.
    kit::ReadScreenPixel(0, 0, &r, &g, &b);
    state.PauseTiming();
    kit::Shutdown();
    state.ResumeTiming();
  }
}
// Each run starts the kit afresh (about a second of set-up outside the timing), so the runs are
// few.
BENCHMARK(BM_BootToFirstTitleFrame)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// One booted kit for the frame benchmarks.
void BootForFrames() {
  static bool booted = false;
  if (booted) return;
  booted = true;
  EnterGameFolder();
  StartScripted();
  kit::ProcessMessages();
  RunFrame();
}

// The CPU time of the title step: what it costs to compute and hand the frame to the renderer.
void BM_TitleStepSubmit(benchmark::State& state) {
  BootForFrames();
  SceneCode = SceneTitleInit;
  kit::ProcessMessages();
  RunFrame();
  for (auto _ : state) {
    kit::ClearScreen();
    TitleStep();
    state.PauseTiming();
    kit::Present();
    // Keep the title past its opening and away from the start.
    if (titleState.frame > 2000) titleState.frame = 100;
    state.ResumeTiming();
  }
}
// The software renderer makes every frame slow, so the counts are fixed rather than timed.
BENCHMARK(BM_TitleStepSubmit)->Unit(benchmark::kMicrosecond)->Iterations(150);

// A whole title frame on the software renderer: step, present and the picture finished.
void BM_TitleFrame(benchmark::State& state) {
  BootForFrames();
  SceneCode = SceneTitleInit;
  kit::ProcessMessages();
  RunFrame();
  for (auto _ : state) {
    kit::ProcessMessages();
    RunFrame();
    int r = 0, g = 0, b = 0;
    kit::ReadScreenPixel(0, 0, &r, &g, &b);
    if (titleState.frame > 2000) titleState.frame = 100;
  }
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
