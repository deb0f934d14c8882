// chart_reader_fuzz.cpp -- level file bytes through the reader (whole and in pieces), the sort and
// the overlap rule.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "chart.h"

namespace {

// The loaders read a file in pieces: any cut of the bytes must read like the whole.
void CheckPieces(const char* bytes, std::size_t size, const ChartRecords& whole) {
  // Kept between inputs and not cleared here, so the comparison below also depends on
  // BeginChartScan wiping what the last input left in the slots.
  static auto pieces = std::make_unique<ChartRecords>();
  // The first byte picks a piece length from 1 to 61: 'A' is 65, 65 % 61 is 4, so a 12-byte file
  // goes in as 5, 5 and 2. The unsigned cast keeps bytes above 127 from giving a negative
  // remainder, and an empty input never reads bytes[0].
  const std::size_t step = size == 0 ? 1 : 1 + static_cast<unsigned char>(bytes[0]) % 61;
  ChartScan scan;
  BeginChartScan(&scan, pieces.get());
  for (std::size_t at = 0; at < size; at += step) {
    const std::size_t piece = size - at < step ? size - at : step;
    // A false return ends the feeding early, but EndChartScan still runs.
    if (!ScanChartPiece(bytes + at, piece, &scan, pieces.get())) break;
  }
  EndChartScan(scan, pieces.get());
  if (pieces->lineCount != whole.lineCount || pieces->hasTail != whole.hasTail) __builtin_trap();
  // Compares the whole table, not just lineCount slots, so slots past the counted lines must match
  // too.
  for (int i = 0; i < kMaxNotes; ++i) {
    const Note& a = pieces->notes[i];
    const Note& b = whole.notes[i];
    if (a.time != b.time || a.lane != b.lane || a.length != b.length) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto records = std::make_unique<ChartRecords>();
  *records = ChartRecords{};
  ReadChartBytes(std::string(reinterpret_cast<const char*>(data), size), records.get());
  CheckPieces(reinterpret_cast<const char*>(data), size, *records);
  if (records->lineCount < 0 || records->lineCount > kMaxNotes) __builtin_trap();
  for (int i = 0; i < records->lineCount; ++i) {
    if (records->notes[i].lane < 0 || records->notes[i].lane > 5) __builtin_trap();
  }
  SortNotesByTime(records->notes, records->lineCount);
  // The tail adds one note that lineCount leaves out; a full table has no slot for it, hence the
  // clamp.
  int count = records->lineCount + (records->hasTail ? 1 : 0);
  if (count > kMaxNotes) count = kMaxNotes;
  ChartTotals totals = ApplyOverlapRule(records->notes, count);
  if (totals.maxScore < 1 || totals.noteCount > count) __builtin_trap();
  return 0;
}
