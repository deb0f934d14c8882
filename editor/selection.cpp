// selection.cpp -- tools on the selected notes: M mirrors their lanes, Ctrl+Up / Ctrl+Down move
// them a grid line later / earlier, Ctrl+Left / Ctrl+Right a lane, none of them onto other notes
#include <algorithm>
#include <cstdint>

#include "editor.h"
#include "kit.h"

namespace {

// Grid lines lie at most a measure apart; snapping gives up beyond this many ticks.
constexpr std::int64_t kFarthestLine = std::int64_t{1} << 26;

bool IsPlayLane(std::int32_t lane) { return lane >= 1 && lane < kEditLanes; }

}  // namespace

std::int32_t GridTimeBefore(std::int32_t t) {
  const int y = SnappedLineY(t, gridSettings, kJudgeLineY);
  return y > kJudgeLineY ? TimeAtY(t, y) : t;
}

std::int32_t GridTimeAfter(std::int32_t t) {
  for (std::int64_t reach = 32; reach <= kFarthestLine; reach *= 2) {
    bool found = false;
    int best = 0;
    GridLinesBetween(t, gridSettings, kJudgeLineY - reach, kJudgeLineY - 1,
                     [&](int y, GridLineKind) {
                       if (y < kJudgeLineY && (!found || y > best)) {
                         best = y;
                         found = true;
                       }
                       return true;
                     });
    if (found) return TimeAtY(t, best);
  }
  return t;
}

void MirrorSelection() {
  static EditNote after[kMaxEditNotes];
  std::copy(editChart.notes, editChart.notes + editChart.count, after);
  for (int i : Selection.order) {
    EditNote& n = after[i];
    if (IsPlayLane(n.lane)) n.lane = kEditLanes - n.lane;
  }
  MoveSelection(after);
}

bool ShiftSelectionInTime(int direction) {
  static EditNote after[kMaxEditNotes];
  std::copy(editChart.notes, editChart.notes + editChart.count, after);
  for (int i : Selection.order) {
    EditNote& n = after[i];
    n.time = std::max(direction > 0 ? GridTimeAfter(n.time) : GridTimeBefore(n.time), 0);
  }
  return MoveSelection(after);
}

bool ShiftSelectionLanes(int direction) {
  // All of the play notes move, or none: a chord keeps its shape. Bar lines stay.
  for (int i : Selection.order) {
    const std::int32_t lane = editChart.notes[i].lane;
    if (IsPlayLane(lane) && !IsPlayLane(lane + direction)) return false;
  }
  static EditNote after[kMaxEditNotes];
  std::copy(editChart.notes, editChart.notes + editChart.count, after);
  for (int i : Selection.order) {
    EditNote& n = after[i];
    if (IsPlayLane(n.lane)) n.lane += direction;
  }
  return MoveSelection(after);
}

void RunSelectionTools() {
  if (Selection.order.empty() || AltHeld()) return;
  const EditorInput& in = editorInput;
  if (!CtrlHeld()) {
    if (Pressed(in.keys[kit::KeyM])) MirrorSelection();
    return;
  }
  if (Repeating(in.keys[kit::KeyUp])) ShiftSelectionInTime(1);
  if (Repeating(in.keys[kit::KeyDown])) ShiftSelectionInTime(-1);
  if (Repeating(in.keys[kit::KeyRight])) ShiftSelectionLanes(1);
  if (Repeating(in.keys[kit::KeyLeft])) ShiftSelectionLanes(-1);
}
