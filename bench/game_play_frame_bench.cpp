// game_play_frame_bench.cpp -- the main thread's work in a play frame of the densest demo level
// and of the worst chart: the buttons and the play step with its drawing handed to the renderer,
// on the scripted driver
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include "kit.h"
#include "play/play.h"
#include "play_frame.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"

namespace {

// The staged game folder booted once, then level 4 of the last song (YozoraCanon) loaded and
// played into its densest stretch.
bool EnterPlay() {
  static bool ready = false;
  if (ready) return SceneCode == ScenePlay;
  ready = true;
  if (chdir(KESTRUNE_GAME_DIR) != 0) return false;
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  kit::Init();
  // The kit's helper threads are joined before the program's statics go.
  std::atexit(kit::Shutdown);
  Boot();
  // The select reads the song library.
  SceneCode = SceneSelectInit;
  RunFrame();
  CurrentSong = SongCount - 1;
  CurrentLevel = 3;
  SceneCode = ScenePlayLoad;
  RunFrame();
  // Twenty seconds in, where the level is at its densest.
  for (int frame = 0; frame < 1200 && SceneCode == ScenePlay; ++frame) RunFrame();
  return SceneCode == ScenePlay;
}

// The scene's own work in a frame, without the clear and the present, whose software rendering
// on the scripted driver is no part of it. What the renderer does with the frame's draws on this
// thread as they are handed over (its vertex work) is part of it.
void BM_PlayStep(benchmark::State& state) {
  if (!EnterPlay()) {
    state.SkipWithError("the densest level did not reach its play");
    return;
  }
  double inView = 0;
  for (auto _ : state) {
    inView += playState.horizonEnd - playState.firstLive;
    state.SetIterationTime(TimedPlayFrame());
    if (SceneCode != ScenePlay) {
      state.SkipWithError("the play ended during the benchmark");
      return;
    }
  }
  state.counters["records_in_view"] = inView / static_cast<double>(state.iterations());
  state.SetLabel(CurrentSongEntry()->folder);
}
BENCHMARK(BM_PlayStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// The same on the worst chart a song file allows: 4096 long notes, the lanes in turn every 2
// ticks, each 9 long, at speed 1, every one of them in view and none judged yet.
void BM_WorstPlayStep(benchmark::State& state) {
  if (!EnterPlay()) {
    state.SkipWithError("the densest level did not reach its play");
    return;
  }
  const std::int32_t from = static_cast<std::int32_t>(playState.playTime) + 200;
  for (int k = 0; k < kMaxNotes; k++) {
    chart.notes[k] = Note{};
    chart.notes[k].time = from + 2 * k;
    chart.notes[k].lane = k % 5 + 1;
    chart.notes[k].length = 9;
  }
  chart.lineCount = kMaxNotes;
  playState.playSpeed = 1;
  playState.firstLive = 0;
  playState.horizonEnd = 0;
  double inView = 0;
  for (auto _ : state) {
    inView += playState.horizonEnd - playState.firstLive;
    state.SetIterationTime(TimedPlayFrame());
  }
  state.counters["records_in_view"] = inView / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WorstPlayStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
