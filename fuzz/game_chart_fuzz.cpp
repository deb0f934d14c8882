// game_chart_fuzz.cpp -- level file bytes through the reader, the sort and the overlap rule.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "play/play.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Allocated once and reset for each input, so no notes carry over from the one before.
  static auto records = std::make_unique<ChartRecords>();
  *records = ChartRecords{};
  ReadChartBytes(std::string(reinterpret_cast<const char*>(data), size), records.get());
  if (records->lineCount < 0 || records->lineCount > kMaxNotes) __builtin_trap();
  for (int i = 0; i < records->lineCount; ++i) {
    if (records->notes[i].lane < 0 || records->notes[i].lane > 5) __builtin_trap();
  }
  SortNotesByTime(records->notes, records->lineCount);
  // Three lines and a tail give 4 notes; with lineCount already at kMaxNotes the sum would run one
  // past the table, so it is cut back.
  int count = records->lineCount + (records->hasTail ? 1 : 0);
  if (count > kMaxNotes) count = kMaxNotes;
  ChartTotals totals = ApplyOverlapRule(records->notes, count);
  // maxScore must be at least 1 even for a chart with no notes.
  if (totals.maxScore < 1 || totals.noteCount > count) __builtin_trap();
  return 0;
}
