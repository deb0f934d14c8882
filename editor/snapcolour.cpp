// snapcolour.cpp -- C: notes and grid lines coloured by the beat division they fall on
#include <cmath>
#include <cstdint>

#include "chart.h"
#include "editor.h"
#include "kit.h"

namespace {

// The divisions of a beat a time can fall on, coarsest first, and their colours as rhythm games
// commonly paint them (a quarter red, an eighth blue, a triplet purple, a sixteenth yellow ...).
constexpr int kSnapDivisions[kSnapKinds] = {1, 2, 3, 4, 6, 8, 12, 16};
constexpr unsigned char kSnapRgb[kSnapKinds + 1][3] = {
    {232, 48, 48},  {64, 112, 255}, {176, 64, 224}, {240, 208, 48}, {240, 112, 192},
    {255, 144, 32}, {48, 208, 224}, {64, 200, 96},  {128, 128, 128}};

bool shown = false;  // off at start and after every reset

}  // namespace

bool SnapColoursShown() { return shown; }

void RunSnapColourKey() {
  if (Pressed(editorInput.keys[kit::KeyC]) && !CtrlHeld() && !AltHeld()) shown = !shown;
}

void ResetSnapColours() { shown = false; }

int SnapDivisionOf(std::int32_t tick, const GridSettings& grid) {
  double origin = grid.offset;
  double beat = BeatLength(grid);
  if (grid.tempo && !grid.tempo->sections.empty()) {
    const TempoSection& s = grid.tempo->sections[TempoSectionAt(*grid.tempo, tick)];
    origin = s.tick;
    beat = TempoBeatTicks(s.bpm);
  }
  const double beats = (static_cast<double>(tick) - origin) / beat;
  const double whole = std::floor(beats);
  for (int k = 0; k < kSnapKinds; k++) {
    const int d = kSnapDivisions[k];
    const double step = std::round((beats - whole) * d);
    // The division's line nearest the tick, written at the nearest tick as every line is.
    const double line = origin + (whole + step / d) * beat;
    if (NearestTick(line) == tick) return d;
  }
  return 0;
}

unsigned SnapColour(int division) {
  int k = kSnapKinds;
  for (int i = 0; i < kSnapKinds; i++) {
    if (kSnapDivisions[i] == division) k = i;
  }
  return kit::Colour(kSnapRgb[k][0], kSnapRgb[k][1], kSnapRgb[k][2]);
}
