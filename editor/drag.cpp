// drag.cpp -- a left drag begun on a selected note moves the whole selection in time (its note
// to the grid) and across lanes, drawn as it goes; every move of the selection is refused, and
// says so, where it would overlap other notes
#include <algorithm>
#include <cstdint>
#include <numeric>

#include "chart.h"
#include "editor.h"
#include "kit.h"

namespace {

// The refusal stays on screen this many frames (three seconds).
constexpr int kRefusalFrames = 180;
constexpr const char* kRefusalText = "重なるため移動しません";
constexpr const char* kRefusalTextEn = "Overlaps other notes: not moved";
// A press this close above or below a note's head (its selection box) takes it.
constexpr int kHeadAbove = 7;
constexpr int kHeadBelow = 2;

struct SelectionDrag {
  bool active = false;
  int grabbed = -1;             // the slot of the note pressed on
  std::int64_t grabOffset = 0;  // the pointer's tick at the press less that note's time
  int grabColumn = 0;           // the lane column pressed in
  std::int32_t timeShift = 0;   // what the drag would do now
  int laneShift = 0;
  bool refused = false;          // the shift now would overlap other notes
  std::int32_t checkedTime = 0;  // the shift `refused` was found for
  int checkedLane = 0;
  int refusalShown = 0;  // frames left of the refusal's message
};
SelectionDrag drag;

bool IsPlayLane(std::int32_t lane) { return lane >= 1 && lane < kEditLanes; }

bool InChart(int slot) { return slot >= 0 && slot < editChart.count; }

// The lane column under pointer x, kept to the play lanes.
int DragColumn(int x) {
  return std::clamp((x + kLaneSpacing / 2) / kLaneSpacing, 1, kEditLanes - 1);
}

// Whether the pointer lies on note `slot` as it is drawn: its lane and its head's box, or the
// body of a long note.
bool PointerOnNote(int slot) {
  const EditNote& n = editChart.notes[slot];
  if (HoverLane(editorInput.pointerX) != n.lane) return false;
  const std::int64_t y = editorInput.pointerY;
  const std::int64_t head = RowOfTime(CursorTime, n.time);
  const std::int64_t end = RowOfTime(CursorTime, static_cast<std::int64_t>(n.time) + n.length);
  return (y >= head - kHeadAbove && y <= head + kHeadBelow) ||
         (n.length > 0 && n.lane != 0 && y >= end && y <= head);
}

// The grid line nearest tick t (the earlier of two as near), or t without a line.
std::int32_t NearestGridTime(std::int32_t t) {
  const std::int32_t before = t < kLargestValue ? GridTimeBefore(t + 1) : t;  // at or before t
  const std::int32_t after = GridTimeAfter(t);                                // after t
  const bool hasBefore = before <= t;
  const bool hasAfter = after > t;
  if (hasBefore && hasAfter) {
    return static_cast<std::int64_t>(t) - before <= static_cast<std::int64_t>(after) - t ? before
                                                                                         : after;
  }
  if (hasBefore) return before;
  if (hasAfter) return after;
  return t;
}

// The time and lane shifts the pointer asks for now, kept so that no note goes below tick 0 or
// past the largest time, and every selected play note stays in lanes 1..5.
void FollowPointer() {
  const EditNote& grabbed = editChart.notes[drag.grabbed];
  const std::int64_t wanted = std::clamp<std::int64_t>(
      TickAtRow(CursorTime, editorInput.pointerY) - drag.grabOffset, 0, kLargestValue);
  const std::int32_t target = AltHeld() ? static_cast<std::int32_t>(wanted)
                                        : NearestGridTime(static_cast<std::int32_t>(wanted));
  std::int64_t shift = static_cast<std::int64_t>(target) - grabbed.time;
  int lanes = DragColumn(editorInput.pointerX) - drag.grabColumn;
  for (int i : Selection.order) {
    if (!InChart(i)) continue;
    const EditNote& n = editChart.notes[i];
    shift = std::clamp<std::int64_t>(shift, -static_cast<std::int64_t>(n.time),
                                     static_cast<std::int64_t>(kLargestValue) - n.time);
    if (IsPlayLane(n.lane)) lanes = std::clamp(lanes, 1 - n.lane, kEditLanes - 1 - n.lane);
  }
  drag.timeShift = static_cast<std::int32_t>(shift);
  drag.laneShift = lanes;
}

bool SameSpot(const EditNote& a, const EditNote& b) { return a.time == b.time && a.lane == b.lane; }

// The chart with the drag's shift made, slot for slot.
const EditNote* ShiftedChart(std::int32_t timeShift, int laneShift) {
  static EditNote shifted[kMaxEditNotes];
  const SelectionDragView view{true, timeShift, laneShift, false};
  for (int i = 0; i < editChart.count; i++) {
    shifted[i] = IsSelected(i) ? DraggedNote(editChart.notes[i], view) : editChart.notes[i];
  }
  return shifted;
}

bool ShiftKeepsNotesWhole(std::int32_t timeShift, int laneShift) {
  return MoveKeepsNotesWhole(ShiftedChart(timeShift, laneShift));
}

void CheckShift() {
  if (drag.timeShift == drag.checkedTime && drag.laneShift == drag.checkedLane) return;
  drag.checkedTime = drag.timeShift;
  drag.checkedLane = drag.laneShift;
  drag.refused = !ShiftKeepsNotesWhole(drag.timeShift, drag.laneShift);
}

void FinishSelectionDrag() {
  drag.active = false;
  if (drag.timeShift == 0 && drag.laneShift == 0) return;
  // Checked again: a key held during the drag may have changed the chart under it.
  drag.refused = !MoveSelection(ShiftedChart(drag.timeShift, drag.laneShift));
}

}  // namespace

bool MoveKeepsNotesWhole(const EditNote* after) {
  const int count = editChart.count;
  static int order[kMaxEditNotes];
  static Note notes[kMaxNotes];
  static bool moved[kMaxNotes];
  static OverlapCuts cuts;
  std::iota(order, order + count, 0);
  std::sort(order, order + count, [after](int a, int b) {
    if (after[a].time != after[b].time) return after[a].time < after[b].time;
    return after[a].lane < after[b].lane;
  });
  for (int k = 0; k < count; k++) {
    const EditNote& n = after[order[k]];
    notes[k] = Note{n.time, n.lane, n.length};
    moved[k] = IsSelected(order[k]);
    // A note on the very spot of another: the chart would keep only one of them. Two moved
    // notes can meet too when each goes to its own grid line, unless they already shared it.
    for (int j = k - 1; j >= 0 && notes[j].time == n.time; j--) {
      if (notes[j].lane != n.lane || !(moved[j] || moved[k])) continue;
      if (moved[j] != moved[k] || !SameSpot(editChart.notes[order[j]], editChart.notes[order[k]])) {
        return false;
      }
    }
  }
  ApplyOverlapRule(notes, count, &cuts);
  for (int c = 0; c < cuts.count; c++) {
    if (moved[cuts.cuts[c].cut] != moved[cuts.cuts[c].by]) return false;
  }
  return true;
}

bool MoveSelection(const EditNote* after) {
  if (!MoveKeepsNotesWhole(after)) {
    drag.refusalShown = kRefusalFrames;
    return false;
  }
  for (int i : Selection.order) {
    if (InChart(i)) editChart.notes[i] = after[i];
  }
  SortChart();
  return true;
}

EditNote DraggedNote(const EditNote& note, const SelectionDragView& view) {
  EditNote n = note;
  n.time = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      static_cast<std::int64_t>(n.time) + view.timeShift, 0, kLargestValue));
  if (IsPlayLane(n.lane)) n.lane = std::clamp(n.lane + view.laneShift, 1, kEditLanes - 1);
  return n;
}

SelectionDragView SelectionDragShown() {
  return SelectionDragView{drag.active, drag.timeShift, drag.laneShift, drag.refused};
}

bool StartSelectionDrag() {
  // The topmost of the selected notes under the pointer, as the last drawn.
  int grabbed = -1;
  for (int i : Selection.order) {
    if (InChart(i) && PointerOnNote(i) && i > grabbed) grabbed = i;
  }
  if (grabbed < 0) return false;
  drag = SelectionDrag{};
  drag.active = true;
  drag.grabbed = grabbed;
  drag.grabOffset = TickAtRow(CursorTime, editorInput.pointerY) - editChart.notes[grabbed].time;
  drag.grabColumn = DragColumn(editorInput.pointerX);
  return true;
}

bool RunSelectionDrag() {
  if (!drag.active) return false;
  // An undo or a delete during the drag may have taken the note it holds.
  if (!InChart(drag.grabbed) || !IsSelected(drag.grabbed)) {
    drag.active = false;
    return false;
  }
  FollowPointer();
  if (Held(editorInput.left)) {
    CheckShift();
    return true;
  }
  FinishSelectionDrag();
  return false;
}

bool SelectionDragRefused() { return drag.refusalShown > 0; }

void DrawSelectionDragRefusal() {
  if (drag.refusalShown <= 0) return;
  // Counted down as drawn, so a refusal is shown its full time whichever control told it.
  drag.refusalShown--;
  const int y = kTimeline.y2 - 36;
  const unsigned red = kit::Colour(255, 96, 96);
  kit::DrawBox(kTimeline.x1, y, kTimeline.x2 + 1, y + 36, kit::Colour(10, 14, 34), true);
  kit::DrawText(kTimeline.x1 + 2, y + 1, kRefusalText, red, kit::kDefaultFont);
  kit::DrawText(kTimeline.x1 + 2, y + 18, kRefusalTextEn, red, kit::kDefaultFont);
}

void ResetSelectionDrag() { drag = SelectionDrag{}; }
