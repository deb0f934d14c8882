// timeline.cpp -- the beat grid, snapping, and placing and selecting notes with the mouse
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "editor.h"
#include "kit.h"

GridSettings gridSettings;
PlacementState placement;
BoxSelect boxSelect;

bool SameGrid(const GridSettings& a, const GridSettings& b) {
  if (a.tempo != b.tempo && (!a.tempo || !b.tempo || !SameTempoMap(*a.tempo, *b.tempo))) {
    return false;
  }
  return a.beatsPerMeasure == b.beatsPerMeasure && a.offset == b.offset && a.bpm == b.bpm &&
         a.division == b.division && a.subDivision == b.subDivision;
}

namespace {

// Settings read from a config file may lie below 1; every division treats them as 1.
double AtLeastOne(std::int32_t v) { return v < 1 ? 1.0 : static_cast<double>(v); }

int ClampToInt(double v) {
  if (v > static_cast<double>(kLargestValue)) return kLargestValue;
  if (v < -static_cast<double>(kLargestValue) - 1.0) return -kLargestValue - 1;
  return static_cast<int>(v);
}

std::int32_t ClampTime(std::int64_t t) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, -kLargestValue - 1, kLargestValue));
}

// One panel row: left repeating adds, right repeating subtracts.
bool RowLeft(const PanelRow& row) { return PointerIn(row.button) && Repeating(editorInput.left); }
bool RowRight(const PanelRow& row) { return PointerIn(row.button) && Repeating(editorInput.right); }

// A value below 1 from a config file stays as it is until its row is used.
void StepSetting(std::int32_t* value, const PanelRow& row, bool atLeastOne) {
  const bool left = RowLeft(row);
  const bool right = RowRight(row);
  if (left) *value = ClampTime(static_cast<std::int64_t>(*value) + 1);
  if (right) *value = ClampTime(static_cast<std::int64_t>(*value) - 1);
  if ((left || right) && atLeastOne && *value < 1) *value = 1;
}

}  // namespace

float BeatLength(const GridSettings& grid) {
  return 6000.0f / static_cast<float>(AtLeastOne(grid.bpm));
}

namespace {

// Lines of one measure (division) lie no lower than the start of the next measure (division)
// plus this many pixels: the truncations can put a line below the line that follows it, never
// by more than two pixels.
constexpr double kStepBackSlack = 4.0;
// The strip the grid is drawn in, with a margin that keeps every edge effect of the window
// outside the clip.
constexpr std::int64_t kGridViewTop = kTimeline.y1 - 8;
constexpr std::int64_t kGridViewBottom = kTimeline.y2 + 8;
// Snapping looks this far below the pointer first, then twice as far each time it finds nothing.
constexpr std::int64_t kSnapReach = 32;
// Beyond any row a grid line can have with 32-bit settings.
constexpr std::int64_t kFarRow = std::int64_t{1} << 60;

// The grid's numbers, worked out once per enumeration.
struct GridGeometry {
  double b = 0;                   // beat length
  double beats = 1;               // B
  double divStep = 0;             // b / D
  double subStep = 0;             // b / D / S
  double c = 0;                   // cursor
  double o = 0;                   // offset
  std::int64_t divisions = 1;     // B D divisions a measure
  std::int64_t subs = 1;          // S lines a division
  std::int64_t firstMeasure = 0;  // the enumeration's L, from here
  std::int64_t endMeasure = 0;    // up to here, not included
};

GridGeometry MakeGeometry(std::int32_t cursor, const GridSettings& grid) {
  GridGeometry g;
  g.b = BeatLength(grid);
  g.beats = AtLeastOne(grid.beatsPerMeasure);
  const double division = AtLeastOne(grid.division);
  const double sub = AtLeastOne(grid.subDivision);
  g.divStep = g.b / division;
  g.subStep = g.b / division / sub;
  g.c = cursor;
  g.o = grid.offset;
  g.divisions = static_cast<std::int64_t>(g.beats) * static_cast<std::int64_t>(division);
  g.subs = static_cast<std::int64_t>(sub);
  // Measure numbers stay far inside 2^53 for every 32-bit setting, so they are exact here.
  const double barOff = std::trunc(-g.o / g.b / g.beats);
  g.firstMeasure =
      static_cast<std::int64_t>(std::trunc(std::trunc(g.c / g.b / g.beats) + barOff - 1.0));
  const double limit = (g.c + kEditorHeight) / g.b / g.beats + barOff + 1.0;
  // An integer L lies below the limit exactly when it lies below the limit rounded up.
  g.endMeasure = std::max(g.firstMeasure, static_cast<std::int64_t>(std::ceil(limit)));
  return g;
}

// The three levels of lines; each falls (never rises) as its index grows.
double MeasureY(const GridGeometry& g, std::int64_t measure) {
  return std::trunc(kJudgeLineY - static_cast<double>(measure) * g.b * g.beats + g.c - g.o);
}
double DivisionY(const GridGeometry& g, double measureY, std::int64_t k) {
  return std::trunc(measureY - static_cast<double>(k) * g.divStep);
}
double SubDivisionY(const GridGeometry& g, double divisionY, std::int64_t m) {
  return std::trunc(divisionY - static_cast<double>(m) * g.subStep);
}

// The index nearest x within lo..hi (NaN gives lo).
std::int64_t IndexNear(double x, std::int64_t lo, std::int64_t hi) {
  if (!(x > static_cast<double>(lo))) return lo;
  if (!(x < static_cast<double>(hi))) return hi;
  return static_cast<std::int64_t>(x);
}

// The first index in lo..hi - 1 whose line lies above `bound` (a y below it), or hi when none
// does. `lineY` falls as the index grows; the search starts at the arithmetic estimate `guess`
// and widens from there, so a good guess costs a few evaluations.
template <class LineY>
std::int64_t FirstAbove(const LineY& lineY, std::int64_t lo, std::int64_t hi, double bound,
                        std::int64_t guess) {
  guess = std::clamp(guess, lo, hi);
  std::int64_t step = 1;
  if (guess < hi && lineY(guess) < bound) {
    hi = guess;
    while (hi - lo > step) {
      const std::int64_t probe = hi - step;
      if (lineY(probe) >= bound) {
        lo = probe + 1;
        break;
      }
      hi = probe;
      step *= 2;
    }
  } else if (guess < hi) {
    lo = guess + 1;
    while (hi - lo > step) {
      const std::int64_t probe = lo + step - 1;
      if (lineY(probe) < bound) {
        hi = probe;
        break;
      }
      lo = probe + 1;
      step *= 2;
    }
  }
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (lineY(mid) < bound) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// Where the lines of one level cross `bound`: startY - index x step < bound.
std::int64_t GuessAbove(double startY, double step, double bound, std::int64_t lo,
                        std::int64_t hi) {
  return IndexNear(std::floor((startY - bound) / step) + 1.0, lo, hi);
}

// Visits one division (or the measure line opening the measure) and its sub-division lines
// from `top` to `bottom`. False when the visitor stopped.
bool VisitDivision(const GridGeometry& g, double divisionY, GridLineKind kind, double top,
                   double bottom, const GridVisitor& visit) {
  if (!visit(ClampToInt(divisionY), kind)) return false;
  auto subY = [&](std::int64_t m) { return SubDivisionY(g, divisionY, m); };
  std::int64_t m = FirstAbove(subY, 1, g.subs, bottom + 1.0,
                              GuessAbove(divisionY, g.subStep, bottom + 1.0, 1, g.subs));
  while (m < g.subs) {
    const double y = subY(m);
    if (y < top) break;
    if (!visit(ClampToInt(y), GridSubDivision)) return false;
    // Sub-division lines on the same pixel draw and snap as one.
    m = FirstAbove(subY, m + 1, g.subs, y, GuessAbove(divisionY, g.subStep, y, m + 1, g.subs));
  }
  return true;
}

// Visits the lines of one measure from `top` to `bottom`. Divisions that start on the same
// pixel row have the same lines, so each such row is visited once.
bool VisitMeasure(const GridGeometry& g, double measureY, double top, double bottom,
                  const GridVisitor& visit) {
  auto divY = [&](std::int64_t k) { return DivisionY(g, measureY, k); };
  const double reach = bottom + kStepBackSlack + 1.0;
  std::int64_t k = FirstAbove(divY, 0, g.divisions, reach,
                              GuessAbove(measureY, g.divStep, reach, 0, g.divisions));
  // The division before the first one near the window may reach into it.
  k = std::max<std::int64_t>(k - 1, 0);
  while (k < g.divisions) {
    const double y = divY(k);
    if (y < top) break;
    const std::int64_t next = FirstAbove(divY, k + 1, g.divisions, y,
                                         GuessAbove(measureY, g.divStep, y, k + 1, g.divisions));
    // Division lines on the row of the measure line are hidden by it: it is drawn last.
    if (!VisitDivision(g, y, k == 0 ? GridMeasure : GridDivision, top, bottom, visit)) return false;
    k = next;
  }
  return true;
}

}  // namespace

void GridLinesBetween(std::int32_t cursor, const GridSettings& grid, std::int64_t top,
                      std::int64_t bottom, const GridVisitor& visit) {
  if (grid.tempo) {
    TempoGridLinesBetween(cursor, grid, top, bottom, visit);
    return;
  }
  const GridGeometry g = MakeGeometry(cursor, grid);
  auto measureY = [&](std::int64_t L) { return MeasureY(g, L); };
  const double high = static_cast<double>(top);
  const double low = static_cast<double>(bottom);
  const double measureLength = g.b * g.beats;
  const double reach = low + kStepBackSlack + 1.0;
  const double lineZero = MeasureY(g, 0);
  auto guess = [&](double bound, std::int64_t lo) {
    return IndexNear(std::floor((lineZero - bound) / measureLength) + 1.0, lo, g.endMeasure);
  };
  std::int64_t L =
      FirstAbove(measureY, g.firstMeasure, g.endMeasure, reach, guess(reach, g.firstMeasure));
  // The measure before the first one near the window may reach into it.
  L = std::max(L - 1, g.firstMeasure);
  while (L < g.endMeasure) {
    const double y = measureY(L);
    if (y < high) break;
    if (!VisitMeasure(g, y, high, low, visit)) return;
    // Measures that start on the same pixel row are drawn and snap alike: one stands for all.
    L = FirstAbove(measureY, L + 1, g.endMeasure, y, guess(y, L + 1));
  }
}

void GridLines(std::int32_t cursor, const GridSettings& grid, const GridVisitor& visit) {
  GridLinesBetween(cursor, grid, kGridViewTop, kGridViewBottom, visit);
}

int SnappedLineY(std::int32_t cursor, const GridSettings& grid, int pointerY) {
  if (grid.tempo) return TempoSnappedLineY(cursor, grid, pointerY);
  const GridGeometry g = MakeGeometry(cursor, grid);
  if (g.firstMeasure >= g.endMeasure) return pointerY;
  // No line lies below the first measure line of the enumeration.
  const double lowest = MeasureY(g, g.firstMeasure);
  // Look in a stretch just below the pointer, twice as deep each time it holds no line; the
  // last stretch reaches the lowest line, so a line is always found. No line lies above the
  // start of the measure after the last one, bar the step-back slack: a pointer higher up
  // starts looking there.
  const double highest = MeasureY(g, g.endMeasure) - kStepBackSlack;
  const std::int64_t top = std::max<std::int64_t>(
      static_cast<std::int64_t>(pointerY) + 1, IndexNear(std::floor(highest), -kFarRow, kFarRow));
  for (std::int64_t reach = kSnapReach;; reach *= 2) {
    const std::int64_t bottom = top + reach;
    bool found = false;
    int best = 0;
    GridLinesBetween(cursor, grid, top, bottom, [&](int y, GridLineKind) {
      if (y > pointerY && y <= bottom && (!found || y < best)) {
        best = y;
        found = true;
      }
      return true;
    });
    if (found) return best;
    if (static_cast<double>(bottom) >= lowest) return pointerY;
  }
}

std::int32_t TimeAtY(std::int32_t cursor, int y) {
  return ClampTime(static_cast<std::int64_t>(cursor) - y + kJudgeLineY);
}

int HoverLane(int x) {
  int c = std::min((x + kLaneSpacing / 2) / kLaneSpacing, 6);
  // Far left of the window the column goes negative; there the pointer is off the lanes.
  if (c < 0) return 0;
  return c % kEditLanes;
}

int BoxColumn(int x) { return std::clamp((x - kLaneSpacing / 2) / kLaneSpacing, 0, 5); }

bool PointerInEditArea() {
  return editorInput.pointerY > kTimeline.y1 && editorInput.pointerX <= kTimeline.x2 &&
         !SeekDragging;
}

void RunGridSettingsRows() {
  GridSettings& g = gridSettings;
  if (!RunTempoMapRows()) {
    StepSetting(&g.beatsPerMeasure, kBeatsRow, true);
    StepSetting(&g.offset, kOffsetRow, false);
    StepSetting(&g.bpm, kBpmRow, true);
  }
  const bool doubled = RowLeft(kDivisionRow);
  const bool halved = RowRight(kDivisionRow);
  if (doubled && g.division <= kMaxDivision / 2) g.division = std::max(g.division, 0) * 2;
  if (halved) g.division /= 2;
  if ((doubled || halved) && g.division < 1) g.division = 1;
  StepSetting(&g.subDivision, kSubDivisionRow, true);
}

namespace {

// Right button: the note nearest the pointer in its lane joins or leaves the selection.
void RightClickSelect() {
  const int lane = HoverLane(editorInput.pointerX);
  const std::int64_t t = TimeAtRow(CursorTime, editorInput.pointerY);
  int nearest = -1;
  std::int64_t nearestDistance = 0;
  for (int i = 0; i < editChart.count; i++) {
    const EditNote& n = editChart.notes[i];
    if (n.lane != lane) continue;
    std::int64_t d = std::min(std::llabs(n.time - t),
                              std::llabs(static_cast<std::int64_t>(n.time) + n.length - t));
    if (nearest < 0 || d < nearestDistance) {
      nearest = i;
      nearestDistance = d;
    }
  }
  if (nearest < 0) return;
  const bool wasSelected = IsSelected(nearest);
  if (!CtrlHeld()) ClearSelection();
  if (!wasSelected) {
    AddToSelection(nearest);
    FocusIndex = nearest;
  } else if (Selection.order.size() > 1) {
    RemoveFromSelection(nearest);
  }
}

// The released rubber band selects (or with Shift deselects) the notes it spans.
void FinishBoxSelect() {
  int a = BoxColumn(boxSelect.anchorX);
  int p = BoxColumn(editorInput.pointerX);
  if (a > p) std::swap(a, p);
  // From the first tick of the lower row to the last of the upper (one tick a row at 1 pixel).
  int low = boxSelect.anchorY;
  int high = editorInput.pointerY;
  if (low < high) std::swap(low, high);
  const std::int32_t t1 = TimeAtRow(CursorTime, low);
  const std::int32_t t2 = ClampTime(LastTickAtRow(CursorTime, high));
  const bool remove = ShiftHeld();
  for (int i = 0; i < editChart.count; i++) {
    const EditNote& n = editChart.notes[i];
    const int column = (n.lane + 5) % kEditLanes;
    if (column < a || column > p || n.time < t1 || n.time > t2) continue;
    if (remove) {
      RemoveFromSelection(i);
    } else {
      AddToSelection(i);
      FocusIndex = i;
    }
  }
  boxSelect.active = false;
}

EditNote PendingNote() {
  const std::int64_t length =
      static_cast<std::int64_t>(placement.pendingEnd) - placement.pendingStart;
  return EditNote{std::max(placement.pendingStart, 0), placement.hoverLane,
                  ClampTime(std::max<std::int64_t>(length, 0))};
}

void PlaceNote() {
  if (editChart.count >= kMaxEditNotes) {
    placement.placing = false;
    return;
  }
  int i = editChart.count;
  while (i > 0 && editChart.notes[i - 1].time > placement.pendingStart) {
    editChart.notes[i] = editChart.notes[i - 1];
    i--;
  }
  editChart.notes[i] = PendingNote();
  editChart.count++;
  ClearSelection();
  AddToSelection(i);
  FocusIndex = i;
  placement.placedIndex = i;
  placement.placing = true;
}

// The wheel scrolls while stopped, 10 ticks a notch (Shift: 1).
void ScrollWithWheel() {
  const EditorInput& in = editorInput;
  if (!playing) {
    // A notch moves the view the same distance on screen at every zoom.
    const std::int64_t step = TicksSpanningPixels(ShiftHeld() ? 1 : 10);
    // Ctrl+wheel zooms instead.
    const std::int64_t notches = CtrlHeld() ? 0 : in.wheel;
    std::int64_t t = static_cast<std::int64_t>(CursorTime) + notches * step;
    CursorTime = ClampTime(std::max<std::int64_t>(t, 0));
    ResumeTime = CursorTime;
  }
}

}  // namespace

void RunEditArea() {
  placement.pendingEnd = 0;
  placement.hoverLane = 0;
  // A drag of the selection keeps the button wherever the pointer goes, until its release.
  if (RunSelectionDrag()) {
    if (PointerInEditArea()) ScrollWithWheel();
    return;
  }
  if (!PointerInEditArea()) return;
  const EditorInput& in = editorInput;

  if (Pressed(in.right) && editChart.count > 0) RightClickSelect();

  if (!placement.placing && CtrlHeld() && Pressed(in.left)) {
    boxSelect.active = true;
    boxSelect.anchorX = in.pointerX;
    boxSelect.anchorY = in.pointerY;
    return;
  }
  if (boxSelect.active) {
    if (Held(in.left)) return;
    FinishBoxSelect();
  }

  if (Pressed(in.left) && !CtrlHeld()) {
    DragMode = DragNone;
    // A press on a selected note drags the selection instead of placing a note.
    if (StartSelectionDrag()) {
      ScrollWithWheel();
      return;
    }
    ClearSelection();
  }
  placement.hoverLane = HoverLane(in.pointerX);

  if (Held(in.left)) {
    placement.pendingEnd = AltHeld()
                               ? TimeAtRow(CursorTime, in.pointerY)
                               : ClampTime(SnappedTickAtRow(CursorTime, gridSettings, in.pointerY));
    if (Pressed(in.left)) {
      PlaceNote();
    } else if (placement.placing && placement.placedIndex < editChart.count) {
      editChart.notes[placement.placedIndex] = PendingNote();
    }
  } else {
    const std::int64_t start = Held(in.keys[kit::KeyA])
                                   ? TickAtRow(CursorTime, in.pointerY)
                                   : SnappedTickAtRow(CursorTime, gridSettings, in.pointerY);
    placement.pendingLineY = static_cast<int>(
        std::clamp<std::int64_t>(RowOfTime(CursorTime, start), -kLargestValue - 1, kLargestValue));
    placement.pendingStart = ClampTime(start);
    placement.pendingEnd = placement.pendingStart;
    if (placement.placing) {
      placement.placing = false;
      ClearSelection();
      if (placement.placedIndex < editChart.count) AddToSelection(placement.placedIndex);
      SortChart();
    }
  }

  ScrollWithWheel();
}
