// game_play_chart_bench.cpp -- loading a full 4096-record chart: read, sort, overlap and totals
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "play/play.h"

namespace {

// A full chart as the editor writes it, out of time order so that the sort has work to do.
std::string FullChartBytes() {
  std::string bytes;
  for (int i = 0; i < kMaxNotes; i++) {
    int time = (i * 7919) % 50000;
    int lane = i % 6;
    int length = i % 9 == 0 ? 120 : 0;
    bytes += std::to_string(time) + "\t," + std::to_string(lane) + "\t," + std::to_string(length) +
             "\t\r\n";
  }
  return bytes;
}

void BM_LoadFullChart(benchmark::State& state) {
  const std::string bytes = FullChartBytes();
  auto records = std::make_unique<ChartRecords>();
  auto notes = std::make_unique<Note[]>(kMaxNotes);
  for (auto _ : state) {
    ReadChartBytes(bytes, records.get());
    for (int k = 0; k < kMaxNotes; k++) notes[k] = records->notes[k];
    SortNotesByTime(notes.get(), records->lineCount);
    ChartTotals totals = ApplyOverlapRule(notes.get(), records->lineCount);
    benchmark::DoNotOptimize(totals);
  }
}
BENCHMARK(BM_LoadFullChart)->Unit(benchmark::kMicrosecond);

}  // namespace
