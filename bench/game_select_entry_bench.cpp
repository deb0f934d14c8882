// game_select_entry_bench.cpp -- the frame that enters the select from the title, with a full
// library of 16 songs: the scan, each song's credit picture and the first song's preview
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSongs = 16;

// A game folder of its own: the staged pictures and sounds, and 16 songs made from the demo songs.
std::string StageLibrary() {
  char pattern[] = "/tmp/kestrune-select-entry-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return "";
  const fs::path root = pattern;
  const fs::path game = KESTRUNE_GAME_DIR;
  fs::create_directory_symlink(game / "Date", root / "Date");
  std::vector<fs::path> demos;
  for (const fs::directory_entry& entry : fs::directory_iterator(game / "Musics")) {
    if (entry.is_directory()) demos.push_back(entry.path());
  }
  if (demos.empty()) return "";
  for (int i = 0; i < kSongs; ++i) {
    const fs::path song = root / "Musics" / ("Song" + std::to_string(10 + i));
    fs::create_directories(song);
    for (const char* name : {"Setting.txt", "credit.png", "intro.ogg"}) {
      fs::copy_file(demos[i % demos.size()] / name, song / name);
    }
  }
  return root.string();
}

void BootInLibrary() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  const std::string root = StageLibrary();
  if (root.empty() || chdir(root.c_str()) != 0) return;
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  kit::Init();
  // The kit's helper threads end with it.
  std::atexit([] { kit::Shutdown(); });
  SceneCode = SceneBoot;
  RunFrame();
}

double TimedFrame() {
  auto start = std::chrono::steady_clock::now();
  RunFrame();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The select's first frame without the clear and the present, whose software rendering on the
// scripted driver is no part of the scene.
double TimedEntry() {
  kit::ClearScreen();
  auto start = std::chrono::steady_clock::now();
  PollButtons();
  SelectInit();
  SceneCode = SceneSelect;
  SelectStep();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kit::Present();
  return seconds;
}

// Back to the title for `titleFrames` frames, then the select's first frame, timed.
void EnterSelect(benchmark::State& state, int titleFrames) {
  BootInLibrary();
  for (auto _ : state) {
    SceneCode = SceneTitleInit;
    for (int i = 0; i < titleFrames; ++i) RunFrame();
    state.SetIterationTime(TimedEntry());
  }
  state.counters["songs"] = SongCount;
}

// A player who stays a second on the title.
void BM_SelectEntryAfterTheTitle(benchmark::State& state) { EnterSelect(state, 60); }
BENCHMARK(BM_SelectEntryAfterTheTitle)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// The soonest the title lets a player leave it.
void BM_SelectEntryAtOnce(benchmark::State& state) { EnterSelect(state, 1); }
BENCHMARK(BM_SelectEntryAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

// A whole title frame, drawing included, for comparison.
void BM_TitleFrame(benchmark::State& state) {
  BootInLibrary();
  SceneCode = SceneTitleInit;
  for (auto _ : state) state.SetIterationTime(TimedFrame());
}
BENCHMARK(BM_TitleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
