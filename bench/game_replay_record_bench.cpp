// game_replay_record_bench.cpp -- what recording a replay costs the main thread in a play frame of
// the densest demo level: the buttons and the play step with recording on beside off, and the
// frame's clock reading alone (where the recording is made), on the scripted driver
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include "kit.h"
#include "play/play.h"
#include "play_frame.h"
#include "replay/replay.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"

namespace {

// Frames into the level where it is at its densest, and the frames measured from there.
constexpr int kLeadFrames = 1200;
constexpr int kMeasuredFrames = 1500;

bool Boot_() {
  static bool booted = false;
  if (booted) return true;
  booted = true;
  if (chdir(KESTRUNE_GAME_DIR) != 0) return false;
  // The drawing is handed to no renderer: what is left is the play's own work and its draw calls,
  // small enough for a few microseconds to show.
  kit::ScriptedOptions options;
  options.skipDrawing = true;
  kit::UseScriptedDriver(options);
  kit::Init();
  // The kit's helper threads are joined before the program's statics go.
  std::atexit(kit::Shutdown);
  Boot();
  SceneCode = SceneSelectInit;
  RunFrame();
  // Nothing a benchmark plays is kept.
  kit::SetWritesAllowed(false);
  return true;
}

// Level 4 of the last song (YozoraCanon) loaded afresh, recorded or not from its first frame, and
// played by the bot into its densest stretch.
bool EnterPlay(bool recording) {
  if (!Boot_()) return false;
  CurrentSong = SongCount - 1;
  CurrentLevel = 3;
  // The auto mod's bot presses every note, so that the recording has its keys to keep.
  playOptions.autoPlay = true;
  SceneCode = ScenePlayLoad;
  RunFrame();
  if (!recording) StopReplayRecording();
  for (int frame = 0; frame < kLeadFrames && SceneCode == ScenePlay; ++frame) RunFrame();
  return SceneCode == ScenePlay && replayRecording.on == recording;
}

void BM_PlayFrameRecording(benchmark::State& state) {
  const bool recording = state.range(0) != 0;
  if (!EnterPlay(recording)) {
    state.SkipWithError("the densest level did not reach its play");
    return;
  }
  for (auto _ : state) {
    state.SetIterationTime(TimedPlayFrame());
    if (SceneCode != ScenePlay) {
      state.SkipWithError("the play ended during the benchmark");
      return;
    }
  }
  if (recording && (replayRecording.lost || replayRecording.replay.clockCount == 0)) {
    state.SkipWithError("the recording was not kept");
  }
  state.counters["keys"] = replayRecording.replay.keyCount;
  state.SetLabel(recording ? "recording on" : "recording off");
}
BENCHMARK(BM_PlayFrameRecording)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kMeasuredFrames);

// The frame's clock reading, where each frame's keys and clock are recorded, a frame at a time.
void BM_TakePlayClock(benchmark::State& state) {
  const bool recording = state.range(0) != 0;
  if (!EnterPlay(recording)) {
    state.SkipWithError("the densest level did not reach its play");
    return;
  }
  const std::int32_t from = playState.frame;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TakePlayClock());
    // The next frame, as the play step would count it; the play itself stands still.
    playState.frame++;
    if (playState.frame - from >= kMaxReplayFrames / 2) {
      state.PauseTiming();
      if (!EnterPlay(recording)) return;
      state.ResumeTiming();
    }
  }
  state.SetLabel(recording ? "recording on" : "recording off");
}
BENCHMARK(BM_TakePlayClock)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

}  // namespace
