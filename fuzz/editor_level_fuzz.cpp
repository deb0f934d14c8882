// editor_level_fuzz.cpp -- level file bytes through the editor's reader and sort, then written
// and read back: the notes stay in the table and in their lanes, and nothing is invented.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ReadLevelText(std::string(reinterpret_cast<const char*>(data), size), &editChart);
  if (editChart.count < 0 || editChart.count > kMaxEditNotes) __builtin_trap();
  SortChart();
  for (int i = 0; i < editChart.count; ++i) {
    const EditNote& n = editChart.notes[i];
    if (n.lane < 0 || n.lane >= kEditLanes || n.time < 0 || n.length < 0) __builtin_trap();
    if (i > 0 && editChart.notes[i - 1].time > n.time) __builtin_trap();
  }
  static auto back = std::make_unique<EditChart>();
  ReadLevelText(FormatLevelText(editChart), back.get());
  if (back->count != editChart.count) __builtin_trap();
  for (int i = 0; i < back->count; ++i) {
    const EditNote& a = editChart.notes[i];
    const EditNote& b = back->notes[i];
    if (a.time != b.time || a.lane != b.lane || a.length != b.length) __builtin_trap();
  }
  ClearSelection();
  return 0;
}
