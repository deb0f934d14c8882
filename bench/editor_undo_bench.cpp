// editor_undo_bench.cpp -- undo and redo on a full chart, the memory of a thousand steps, and the
// frame in which a music loads with the waveform shown, and the frame of a full level's save
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench_runs.h"
#include "editor.h"
#include "kit.h"

namespace fs = std::filesystem;

namespace {

// What one step changes.
enum StepKind : int {
  OneNote = 0,    // one note's lane, on the swatch
  EveryNote = 1,  // every note's time, all selected, on the time row
  ShiftAll = 2,   // the first note deleted: every slot moves down
};

void FullChart() {
  ResetEditorState();
  for (int i = 0; i < kMaxEditNotes; i++) {
    editChart.notes[i] = EditNote{10 * i + 5, 1 + i % 5, i % 7 == 0 ? 30 : 0};
  }
  editChart.count = kMaxEditNotes;
}

// One frame of the loop's history protocol around a handler, with the left button or Delete.
void Frame(bool left, bool del, int x, int y, void (*handler)()) {
  StepHoldCounter(&editorInput.left, left);
  StepHoldCounter(&editorInput.keys[kit::KeyDelete], del);
  editorInput.pointerX = x;
  editorInput.pointerY = y;
  BeginEditFrame();
  handler();
  NoteChartEdits();
}

// One step of the kind, from its press to its release.
void MakeStep(StepKind kind) {
  switch (kind) {
    case OneNote:
      ClearSelection();
      AddToSelection(2048);
      Frame(true, false, 440, 30, RunNotePanel);
      Frame(false, false, 440, 30, RunNotePanel);
      break;
    case EveryNote:
      SelectAllNotes();
      Frame(true, false, 600, 80, RunNotePanel);
      Frame(false, false, 600, 80, RunNotePanel);
      break;
    case ShiftAll:
      ClearSelection();
      AddToSelection(0);
      Frame(false, true, 600, 470, RunDeleteKey);
      Frame(false, false, 600, 470, RunDeleteKey);
      break;
  }
  CloseEditStep();
}

const char* KindName(StepKind kind) {
  switch (kind) {
    case OneNote:
      return "one note";
    case EveryNote:
      return "every note";
    default:
      return "shift all";
  }
}

// Undo and redo of one step on a 4096-note chart: each iteration undoes it and redoes it.
void BM_UndoRedoOneStep(benchmark::State& state) {
  const StepKind kind = static_cast<StepKind>(state.range(0));
  FullChart();
  ForgetEditHistory();
  MakeStep(kind);
  for (auto _ : state) {
    UndoEdit();
    RedoEdit();
    benchmark::DoNotOptimize(editChart.count);
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.SetLabel(KindName(kind));
}
BENCHMARK(BM_UndoRedoOneStep)
    ->Arg(OneNote)
    ->Arg(EveryNote)
    ->Arg(ShiftAll)
    ->Unit(benchmark::kMicrosecond);

// A thousand steps of one kind on a 4096-note chart; the counter is the history's memory.
void BM_ThousandStepsMemory(benchmark::State& state) {
  const StepKind kind = static_cast<StepKind>(state.range(0));
  double megabytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FullChart();
    ForgetEditHistory();
    state.ResumeTiming();
    for (int step = 0; step < 1000; step++) {
      // Deleting 1000 notes from the front leaves 3096: each step still moves them all.
      MakeStep(kind);
    }
    megabytes = static_cast<double>(EditHistoryBytes()) / (1024.0 * 1024.0);
  }
  state.counters["history_MB"] = megabytes;
  state.counters["steps"] = UndoStepCount();
  state.SetLabel(KindName(kind));
}
BENCHMARK(BM_ThousandStepsMemory)
    ->Arg(OneNote)
    ->Arg(EveryNote)
    ->Arg(ShiftAll)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The editor on the scripted driver in a folder of its own with the staged demo set.
void StartEditorOnce() {
  static bool started = false;
  if (started) return;
  started = true;
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const fs::path dir = fs::temp_directory_path() / "kestrune_editor_undo_bench";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_directory_symlink(fs::path(KESTRUNE_EDITOR_DIR) / "Date", dir / "Date");
  for (const char* name : {"music0.ogg", "Level0.txt", "config0.txt"}) {
    fs::copy_file(fs::path(KESTRUNE_EDITOR_DIR) / name, dir / name);
  }
  fs::current_path(dir);
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  StartEditor();
}

void Keys(bool down) {
  kit::ScriptSetKey(kit::KeyLCtrl, down);
  kit::ScriptSetKey(kit::KeyO, down);
}

// Ctrl+W pressed for one frame and let go for one.
void ToggleWaveform() {
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  kit::ScriptSetKey(kit::KeyW, true);
  EditorFrame();
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  kit::ScriptSetKey(kit::KeyW, false);
  EditorFrame();
}

// The frame of a Ctrl+O that loads the demo music, level and config: the load, the frame's
// drawing and, with the waveform shown (argument 1), the start of the envelope's helper. With the
// waveform hidden (argument 0) the frame is the editor's load frame as it always was.
void BM_FrameThatLoadsMusic(benchmark::State& state) {
  const bool shown = state.range(0) != 0;
  StartEditorOnce();
  kit::ScriptSetMouse(600, 470);
  EditorFrame();
  if (WaveformShown() != shown) ToggleWaveform();
  if (WaveformShown() != shown) state.SkipWithError("the waveform did not switch");
  for (auto _ : state) {
    state.PauseTiming();
    Keys(false);
    EditorFrame();
    Keys(true);
    state.ResumeTiming();
    EditorFrame();
  }
  Keys(false);
  EditorFrame();
  state.SetLabel(shown ? "waveform shown" : "waveform hidden");
}
BENCHMARK(BM_FrameThatLoadsMusic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(30);

// An ordinary frame with the demo chart loaded and its waveform drawn, for comparison.
void BM_FrameWithWaveformDrawn(benchmark::State& state) {
  StartEditorOnce();
  Keys(true);
  EditorFrame();
  Keys(false);
  EditorFrame();
  if (!WaveformShown()) ToggleWaveform();
  // The envelope of a 100-second music is worked out within seconds.
  for (int frame = 0; frame < 60 * 60 && !WaveformReady(); frame++) EditorFrame();
  if (!WaveformReady()) state.SkipWithError("the envelope was not worked out");
  for (auto _ : state) EditorFrame();
}
BENCHMARK(BM_FrameWithWaveformDrawn)->Unit(benchmark::kMillisecond)->Iterations(300);

// The frame of a Ctrl+S that saves a 4096-note level: formatting, the backup of the file saved
// over and the two files written and flushed to the disk of the bench's folder (the message box
// that follows is not shown on the scripted driver). Set beside BM_FrameWithWaveformDrawn.
void BM_FrameThatSavesFullLevel(benchmark::State& state) {
  StartEditorOnce();
  FullChart();
  EditorFrame();
  for (auto _ : state) {
    state.PauseTiming();
    kit::ScriptSetKey(kit::KeyLCtrl, false);
    kit::ScriptSetKey(kit::KeyS, false);
    EditorFrame();
    kit::ScriptSetKey(kit::KeyLCtrl, true);
    kit::ScriptSetKey(kit::KeyS, true);
    state.ResumeTiming();
    EditorFrame();
  }
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  kit::ScriptSetKey(kit::KeyS, false);
  EditorFrame();
  std::string saved;
  if (!kit::ReadWholeFile("Level0.txt", &saved) || saved.size() < kMaxEditNotes * 8) {
    state.SkipWithError("the full level was not saved");
  }
}
BENCHMARK(BM_FrameThatSavesFullLevel)->Unit(benchmark::kMillisecond)->Apply(SeparateRuns<30>);

}  // namespace
