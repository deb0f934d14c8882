// model.cpp -- the chart of up to 4096 notes with its selection, focus and clipboard commands
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

#include "editor.h"
#include "kit.h"

EditChart editChart;
EditSelection Selection;
int FocusIndex = 0;
std::vector<EditNote> Clipboard;

namespace {

bool Valid(int index) { return index >= 0 && index < kMaxEditNotes; }

// Rewrites every selection entry and the focus through the map old slot -> new slot (count
// entries); an index that lands twice keeps its first entry.
void RemapSelection(const int* newIndex, int count) {
  std::vector<int> order = std::move(Selection.order);
  Selection.order.clear();
  for (int e : order) {
    if (Valid(e)) Selection.marked[e] = false;
  }
  for (int e : order) {
    if (e >= 0 && e < count) e = newIndex[e];
    AddToSelection(e);
  }
  if (FocusIndex >= 0 && FocusIndex < count) FocusIndex = newIndex[FocusIndex];
}

std::int32_t SaturatingAdd(std::int32_t value, std::int32_t delta) {
  std::int64_t sum = static_cast<std::int64_t>(value) + delta;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(sum, -kLargestValue - 1, kLargestValue));
}

}  // namespace

void ClearSelection() {
  for (int e : Selection.order) {
    if (Valid(e)) Selection.marked[e] = false;
  }
  Selection.order.clear();
}

void AddToSelection(int index) {
  if (IsSelected(index)) return;
  // Indices outside the table are never notes, but the order list keeps them as given.
  if (!Valid(index)) {
    if (std::find(Selection.order.begin(), Selection.order.end(), index) != Selection.order.end()) {
      return;
    }
  } else {
    Selection.marked[index] = true;
  }
  Selection.order.push_back(index);
}

void RemoveFromSelection(int index) {
  auto it = std::find(Selection.order.begin(), Selection.order.end(), index);
  if (it == Selection.order.end()) return;
  Selection.order.erase(it);
  if (Valid(index)) Selection.marked[index] = false;
}

bool IsSelected(int index) { return Valid(index) && Selection.marked[index]; }

EditNote FocusNote() {
  if (!Valid(FocusIndex)) return EditNote{};
  return editChart.notes[FocusIndex];
}

void SortChart() {
  const int count = editChart.count;
  if (count <= 0) return;
  EditNote* notes = editChart.notes;
  // A stable sort by (time, lane) moves the notes exactly as adjacent swaps of strictly
  // out-of-order neighbours would, without their quadratic cost.
  static int order[kMaxEditNotes];
  std::iota(order, order + count, 0);
  std::stable_sort(order, order + count, [notes](int a, int b) {
    if (notes[a].time != notes[b].time) return notes[a].time < notes[b].time;
    return notes[a].lane < notes[b].lane;
  });
  static EditNote sorted[kMaxEditNotes];
  static int newIndex[kMaxEditNotes];
  for (int k = 0; k < count; k++) {
    sorted[k] = notes[order[k]];
    newIndex[order[k]] = k;
  }

  // Runs of equal time and lane shrink to their first note, except a run that ends the chart,
  // whose last note takes the kept place.
  static int keptAt[kMaxEditNotes];
  int kept = 0;
  int i = 0;
  while (i < count) {
    int j = i;
    while (j + 1 < count && sorted[j + 1].time == sorted[i].time &&
           sorted[j + 1].lane == sorted[i].lane) {
      j++;
    }
    notes[kept] = (j == count - 1) ? sorted[j] : sorted[i];
    for (int k = i; k <= j; k++) keptAt[k] = kept;
    kept++;
    i = j + 1;
  }
  // Slots past the new count keep what the sorted table held there.
  for (int k = kept; k < count; k++) notes[k] = sorted[k];
  editChart.count = kept;

  for (int k = 0; k < count; k++) newIndex[k] = keptAt[newIndex[k]];
  RemapSelection(newIndex, count);
}

void CopySelection() {
  Clipboard.clear();
  if (Selection.order.empty()) return;
  std::int32_t earliest = kLargestValue;
  for (int e : Selection.order) {
    if (Valid(e)) earliest = std::min(earliest, editChart.notes[e].time);
  }
  for (int e : Selection.order) {
    if (!Valid(e)) continue;
    const EditNote& n = editChart.notes[e];
    Clipboard.push_back(EditNote{n.time - earliest, n.lane, n.length});
  }
}

void PasteClipboard(std::int32_t cursor) {
  ClearSelection();
  FocusIndex = editChart.count;
  for (const EditNote& entry : Clipboard) {
    // A full table takes no more: the rest of the clipboard is left out.
    if (editChart.count >= kMaxEditNotes) break;
    // A config file can put the cursor below 0; a note never starts there.
    const std::int32_t time = std::max(SaturatingAdd(entry.time, cursor), 0);
    editChart.notes[editChart.count] = EditNote{time, entry.lane, entry.length};
    AddToSelection(editChart.count);
    editChart.count++;
  }
  SortChart();
}

void SelectAllNotes() {
  ClearSelection();
  for (int i = 0; i < editChart.count; i++) AddToSelection(i);
}

void DeselectNotes() {
  if (Selection.order.empty()) return;
  ClearSelection();
  FocusIndex = 0;
}

void DeleteSelectedNotes() {
  const int count = editChart.count;
  if (count <= 0) return;
  // The selected notes go one by one in selection order, each removal moving the notes after it
  // down a slot and leaving the last slot as it was. Each entry keeps naming its note, so the
  // notes removed are exactly the selected ones, and the first removed position is the smallest
  // selected index. The slots past the new count then hold, from the top down, the chart's last
  // note before each removal; this does the same in one pass.
  static EditNote before[kMaxEditNotes];
  static bool removed[kMaxEditNotes];
  std::copy(editChart.notes, editChart.notes + count, before);
  std::fill(removed, removed + count, false);
  int first = count - 1;
  int last = count - 1;  // the chart's last note so far, as a slot of `before`
  int tail = count - 1;  // the slot the next removal leaves behind
  for (int e : Selection.order) {
    if (e < 0 || e >= count || removed[e]) continue;
    editChart.notes[tail--] = before[last];
    removed[e] = true;
    first = std::min(first, e);
    while (last >= 0 && removed[last]) last--;
  }
  int kept = 0;
  for (int k = 0; k < count; k++) {
    if (!removed[k]) editChart.notes[kept++] = before[k];
  }
  editChart.count = kept;
  ClearSelection();
  if (kept > 0) {
    int focus = std::max(first - 1, 0);
    AddToSelection(focus);
    FocusIndex = focus;
  } else {
    FocusIndex = 0;
  }
}

void RunClipboardCommands() {
  const EditorInput& in = editorInput;
  if (Pressed(in.keys[kit::KeyC]) && CtrlHeld()) CopySelection();
  if (Pressed(in.keys[kit::KeyV]) && CtrlHeld()) PasteClipboard(CursorTime);
  if (CtrlHeld() && Pressed(in.keys[kit::KeyA])) SelectAllNotes();
  if (CtrlHeld() && Pressed(in.keys[kit::KeyD])) DeselectNotes();
}

namespace {

// Applies f to every selected note.
template <class F>
void ForEachSelected(F f) {
  for (int e : Selection.order) {
    if (Valid(e)) f(editChart.notes[e]);
  }
}

}  // namespace

void RunNotePanel() {
  if (Selection.order.empty()) return;
  const EditorInput& in = editorInput;
  if (PointerIn(kLaneSwatchHit)) {
    if (Pressed(in.left)) ForEachSelected([](EditNote& n) { n.lane = (n.lane + 1) % kEditLanes; });
    if (Pressed(in.right)) ForEachSelected([](EditNote& n) { n.lane = (n.lane + 5) % kEditLanes; });
  }
  if (PointerIn(kTimeRow.button)) {
    if (Repeating(in.left)) ForEachSelected([](EditNote& n) { n.time = SaturatingAdd(n.time, 1); });
    if (Repeating(in.right)) ForEachSelected([](EditNote& n) { n.time = std::max(n.time - 1, 0); });
  }
  if (PointerIn(kLengthRow.button)) {
    if (Repeating(in.left)) {
      ForEachSelected([](EditNote& n) { n.length = SaturatingAdd(n.length, 1); });
    }
    if (Repeating(in.right)) {
      ForEachSelected([](EditNote& n) { n.length = std::max(n.length - 1, 0); });
    }
  }
}

void RunDeleteKey() {
  if (Repeating(editorInput.keys[kit::KeyDelete])) DeleteSelectedNotes();
}
