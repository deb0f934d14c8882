// editor_config_fuzz.cpp -- config file bytes through the reader, then the grid, snapping and
// metronome arithmetic that the settings it gives drive; writing and reading back agree.
#include <cstddef>
#include <cstdint>
#include <string>

#include "editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::int32_t cursor = 0;
  GridSettings grid;
  const int lines =
      ReadConfigText(std::string(reinterpret_cast<const char*>(data), size), &cursor, &grid);
  if (lines < 0 || lines > 6) __builtin_trap();

  // Settings a hand-made file can hold (0, negative, huge) must neither divide by zero nor
  // run away: the view's enumeration stays bounded and falls in y, but for the pixel that the
  // truncation of each measure's start can put a measure line above the last line before it.
  long count = 0;
  int lastY = 2147483647;
  GridLines(cursor, grid, [&](int y, GridLineKind) {
    if (static_cast<long>(y) > static_cast<long>(lastY) + 2) __builtin_trap();
    lastY = y;
    ++count;
    return true;
  });
  if (count > kMaxGridLines) __builtin_trap();
  for (int pointerY : {-100000, 17, 250, 416, 479, 100000}) {
    int snapped = SnappedLineY(cursor, grid, pointerY);
    if (snapped < pointerY) __builtin_trap();
    TimeAtY(cursor, snapped);
  }
  NextBeatAfter(cursor, grid);
  if (!(BeatLength(grid) > 0.0f)) __builtin_trap();

  std::int32_t cursorBack = 0;
  GridSettings back;
  if (ReadConfigText(FormatConfigText(cursor, grid), &cursorBack, &back) != 6) __builtin_trap();
  if (cursorBack != cursor || back.beatsPerMeasure != grid.beatsPerMeasure ||
      back.offset != grid.offset || back.bpm != grid.bpm || back.division != grid.division ||
      back.subDivision != grid.subDivision) {
    __builtin_trap();
  }
  return 0;
}
