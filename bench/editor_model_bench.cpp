// editor_model_bench.cpp -- the editor's per-frame and per-edit costs with a full chart
#include <benchmark/benchmark.h>

#include "editor.h"

namespace {

// A full table in reverse order with every note selected: the sort's worst case.
void FillReversed() {
  ResetEditorState();
  for (int i = 0; i < kMaxEditNotes; i++) {
    editChart.notes[i] = EditNote{(kMaxEditNotes - i) * 7, 1 + i % 5, 0};
  }
  editChart.count = kMaxEditNotes;
  SelectAllNotes();
}

void BM_SortFullReversedChart(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FillReversed();
    state.ResumeTiming();
    SortChart();
    benchmark::DoNotOptimize(editChart.count);
  }
}
BENCHMARK(BM_SortFullReversedChart)->Unit(benchmark::kMicrosecond);

void BM_DeleteEverySelectedNote(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FillReversed();
    state.ResumeTiming();
    DeleteSelectedNotes();
    benchmark::DoNotOptimize(editChart.count);
  }
}
BENCHMARK(BM_DeleteEverySelectedNote)->Unit(benchmark::kMicrosecond);

void BM_PasteFullClipboard(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    FillReversed();
    CopySelection();
    editChart.count = 0;
    state.ResumeTiming();
    PasteClipboard(1000);
    benchmark::DoNotOptimize(editChart.count);
  }
}
BENCHMARK(BM_PasteFullClipboard)->Unit(benchmark::kMicrosecond);

// Snapping walks the grid once a frame; a fine grid is its heaviest ordinary case.
void BM_SnapOnFineGrid(benchmark::State& state) {
  GridSettings grid{4, 0, 200, 16, 4};
  int y = 17;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SnappedLineY(12345, grid, y));
    y = y % 440 + 17;
  }
}
BENCHMARK(BM_SnapOnFineGrid)->Unit(benchmark::kMicrosecond);

void BM_FormatFullLevel(benchmark::State& state) {
  FillReversed();
  SortChart();
  for (auto _ : state) benchmark::DoNotOptimize(FormatLevelText(editChart));
}
BENCHMARK(BM_FormatFullLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
