// grid_reference.h -- the editor's beat grid worked out line by line as its rules read: a slow
// model to hold the real enumeration against, for grids of a few million lines at most.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "editor.h"

struct ReferenceGrid {
  static constexpr int kRows = 480;
  std::vector<std::int64_t> rows;  // every line's y, each once, rising
  unsigned paint[kRows] = {};      // the colour (0xRRGGBB) each window row ends in, 0 for none
};

// Every line of the grid for cursor time C and settings B, O, BPM, D, S (below 1 counts as 1):
// measure L from trunc(trunc(C / b / B) + trunc(-O / b / B) - 1) while below
// (C + 480) / b / B + trunc(-O / b / B) + 1, each with its B D divisions of S lines. Drawn per
// division: its sub-division lines, then its division line; the measure line after its measure.
inline ReferenceGrid MakeReferenceGrid(std::int32_t cursor, const GridSettings& settings) {
  constexpr unsigned kMeasureColour = 0x800000;
  constexpr unsigned kDivisionColour = 0x004000;
  constexpr unsigned kSubColour = 0x000040;
  const double b = 6000.0f / static_cast<float>(std::max(settings.bpm, 1));
  const double beats = std::max(settings.beatsPerMeasure, 1);
  const double d = std::max(settings.division, 1);
  const double s = std::max(settings.subDivision, 1);
  const double c = cursor;
  const double o = settings.offset;
  ReferenceGrid grid;
  auto line = [&](double y, unsigned colour) {
    grid.rows.push_back(static_cast<std::int64_t>(y));
    if (y >= 0 && y < ReferenceGrid::kRows) grid.paint[static_cast<int>(y)] = colour;
  };
  const double barOff = std::trunc(-o / b / beats);
  const double limit = (c + 480) / b / beats + barOff + 1;
  for (double measure = std::trunc(std::trunc(c / b / beats) + barOff - 1); measure < limit;
       measure++) {
    const double measureY = std::trunc(416 - measure * b * beats + c - o);
    for (double k = 0; k < beats * d; k++) {
      const double divisionY = std::trunc(measureY - k * (b / d));
      for (double j = 1; j < s; j++) line(std::trunc(divisionY - j * (b / d / s)), kSubColour);
      if (k > 0) line(divisionY, kDivisionColour);
    }
    line(measureY, kMeasureColour);
  }
  std::sort(grid.rows.begin(), grid.rows.end());
  grid.rows.erase(std::unique(grid.rows.begin(), grid.rows.end()), grid.rows.end());
  return grid;
}

// The smallest line y greater than `pointerY`, or pointerY when no line lies there.
inline std::int64_t ReferenceSnap(const ReferenceGrid& grid, int pointerY) {
  auto it = std::upper_bound(grid.rows.begin(), grid.rows.end(), pointerY);
  return it == grid.rows.end() ? pointerY : *it;
}

// Grids to hold the editor against the model with, from the start values to lines and measures
// closer than a pixel.
struct GridCase {
  const char* name;
  GridSettings grid;
  std::int32_t cursor;
};
inline const GridCase kGridCases[] = {
    {"the start values", {4, 0, 60, 1, 1}, 0},
    {"offset, tempo and a cursor between lines", {3, 37, 97, 2, 3}, 1234},
    {"sub-division lines of a measure that starts below the strip", {4, 0, 60, 1, 4}, 70},
    {"measures meeting a pixel early (BPM 280, panel 32, sub 2)", {4, 0, 280, 8, 2}, 0},
    {"the same further on", {4, 0, 280, 8, 2}, 5000},
    {"lines closer than a pixel", {7, -77, 137, 1024, 3}, 12345},
    {"panel 65536", {4, 0, 60, 16384, 1}, 0},
    {"panel 262144", {4, 0, 60, 65536, 1}, 1000},
    {"measures closer than a pixel", {1, 5, 100000, 1, 1}, 300},
    {"measures of a few pixels with fine lines", {3, 0, 7000, 2, 5}, 77},
    {"a grid far coarser than the view", {4, 0, 1, 1, 1}, 5000},
    {"cursor and offset below zero", {4, -50, 60, 2, 1}, -300},
    {"config values below 1", {0, 0, 0, -4, 0}, 0},
};
