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

namespace {

constexpr int kViewHeight = 480;
constexpr std::int32_t kMaxTime = 2147483647;

// Settings read from a config file may lie below 1; every division treats them as 1.
double AtLeastOne(std::int32_t v) { return v < 1 ? 1.0 : static_cast<double>(v); }

int ClampToInt(double v) {
  if (v > 2147483647.0) return 2147483647;
  if (v < -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(v);
}

std::int32_t ClampTime(std::int64_t t) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, -kMaxTime - 1, kMaxTime));
}

// One panel row: left repeating adds, right repeating subtracts.
bool RowLeft(int y1, int y2) { return PointerIn(541, y1, 639, y2) && Repeating(editorInput.left); }
bool RowRight(int y1, int y2) {
  return PointerIn(541, y1, 639, y2) && Repeating(editorInput.right);
}

void StepSetting(std::int32_t* value, int y1, int y2, bool atLeastOne) {
  if (RowLeft(y1, y2)) *value = ClampTime(static_cast<std::int64_t>(*value) + 1);
  if (RowRight(y1, y2)) *value = ClampTime(static_cast<std::int64_t>(*value) - 1);
  if (atLeastOne && *value < 1) *value = 1;
}

}  // namespace

float BeatLength(const GridSettings& grid) {
  return 6000.0f / static_cast<float>(AtLeastOne(grid.bpm));
}

void GridLines(std::int32_t cursor, const GridSettings& grid, const GridVisitor& visit) {
  const double b = BeatLength(grid);
  const double beats = AtLeastOne(grid.beatsPerMeasure);
  const double division = AtLeastOne(grid.division);
  const double sub = AtLeastOne(grid.subDivision);
  const double c = cursor;
  const double o = grid.offset;
  const double barOff = std::trunc(-o / b / beats);
  double measure = std::trunc(std::trunc(c / b / beats) + barOff - 1.0);
  const double limit = (c + kViewHeight) / b / beats + barOff + 1.0;
  const double divisions = beats * division;
  const double divStep = b / division;
  const double subStep = b / division / sub;
  long budget = kMaxGridLines;
  while (measure < limit) {
    const double measureY = std::trunc(kJudgeLineY - measure * b * beats + c - o);
    for (double k = 0; k < divisions; k++) {
      const double divY = std::trunc(measureY - k * divStep);
      for (double m = 0; m < sub; m++) {
        const double y = std::trunc(divY - m * subStep);
        GridLineKind kind = m > 0 ? GridSubDivision : (k > 0 ? GridDivision : GridMeasure);
        if (!visit(ClampToInt(y), kind)) return;
        if (--budget <= 0) return;
      }
    }
    measure += 1.0;
  }
}

int SnappedLineY(std::int32_t cursor, const GridSettings& grid, int pointerY) {
  bool found = false;
  int best = 0;
  GridLines(cursor, grid, [&](int y, GridLineKind) {
    // Lines fall in y: once one lies at or above the pointer, none below it follows.
    if (y <= pointerY) return false;
    if (!found || y < best) best = y;
    found = true;
    return true;
  });
  return found ? best : pointerY;
}

std::int32_t TimeAtY(std::int32_t cursor, int y) {
  return ClampTime(static_cast<std::int64_t>(cursor) - y + kJudgeLineY);
}

int HoverLane(int x) {
  int c = std::min((x + 16) / kLaneSpacing, 6);
  // Far left of the window the column goes negative; there the pointer is off the lanes.
  if (c < 0) return 0;
  return c % kEditLanes;
}

int BoxColumn(int x) { return std::clamp((x - 16) / kLaneSpacing, 0, 5); }

bool PointerInEditArea() {
  return editorInput.pointerY > 16 && editorInput.pointerX < 224 && !SeekDragging;
}

void RunGridSettingsRows() {
  GridSettings& g = gridSettings;
  StepSetting(&g.beatsPerMeasure, 161, 191, true);
  StepSetting(&g.offset, 193, 223, false);
  StepSetting(&g.bpm, 225, 255, true);
  if (RowLeft(257, 287) && g.division <= kMaxDivision / 2) g.division *= 2;
  if (RowRight(257, 287)) g.division /= 2;
  if (g.division < 1) g.division = 1;
  StepSetting(&g.subDivision, 289, 319, true);
}

namespace {

// Right button: the note nearest the pointer in its lane joins or leaves the selection.
void RightClickSelect() {
  const int lane = HoverLane(editorInput.pointerX);
  const std::int64_t t = TimeAtY(CursorTime, editorInput.pointerY);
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
  std::int32_t t1 = TimeAtY(CursorTime, boxSelect.anchorY);
  std::int32_t t2 = TimeAtY(CursorTime, editorInput.pointerY);
  if (t1 > t2) std::swap(t1, t2);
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
  const std::int64_t length = static_cast<std::int64_t>(placement.pendingEnd) - placement.pendingStart;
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

}  // namespace

void RunEditArea() {
  placement.pendingEnd = 0;
  placement.hoverLane = 0;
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
    ClearSelection();
  }
  placement.hoverLane = HoverLane(in.pointerX);

  if (Held(in.left)) {
    placement.pendingEnd = AltHeld()
                               ? TimeAtY(CursorTime, in.pointerY)
                               : TimeAtY(CursorTime, SnappedLineY(CursorTime, gridSettings,
                                                                  in.pointerY));
    if (Pressed(in.left)) {
      PlaceNote();
    } else if (placement.placing && placement.placedIndex < editChart.count) {
      editChart.notes[placement.placedIndex] = PendingNote();
    }
  } else {
    placement.pendingLineY = Held(in.keys[kit::KeyA])
                                 ? in.pointerY
                                 : SnappedLineY(CursorTime, gridSettings, in.pointerY);
    placement.pendingStart = TimeAtY(CursorTime, placement.pendingLineY);
    placement.pendingEnd = placement.pendingStart;
    if (placement.placing) {
      placement.placing = false;
      ClearSelection();
      if (placement.placedIndex < editChart.count) AddToSelection(placement.placedIndex);
      SortChart();
    }
  }

  if (!playing) {
    const std::int64_t step = ShiftHeld() ? 1 : 10;
    std::int64_t t = static_cast<std::int64_t>(CursorTime) + static_cast<std::int64_t>(in.wheel) * step;
    CursorTime = ClampTime(std::max<std::int64_t>(t, 0));
    ResumeTime = CursorTime;
  }
}
