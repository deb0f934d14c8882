// undo.cpp -- the edit history: each press's changes to the chart as one step, undone and redone
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "editor.h"
#include "kit.h"

namespace {

// The selection in its order, as runs of consecutive rising indices (first, length), and the
// focus: selecting all, one note or a pasted block costs one run.
struct SelectionRecord {
  std::vector<std::int32_t> runs;
  int focus = 0;
};

// Slots first .. first + length - 1.
struct SlotRun {
  std::int32_t first = 0;
  std::int32_t length = 0;
};

// One step. `notes` holds the slots of `runs` as they are on the side of the step the chart is
// not on: before the step while it is done, after it once undone. Undo and redo swap them.
struct EditStep {
  std::vector<SlotRun> runs;
  std::vector<EditNote> notes;
  int otherCount = 0;
  GridSettings otherGrid;  // the grid settings on the other side, as the slots
  SelectionRecord before;
  SelectionRecord after;
};

// The chart as the history knows it: at the end of the last closed step (or of the last undo or
// redo, or the load). While a step is open the chart moves on from here.
struct ChartImage {
  EditNote notes[kMaxEditNotes];
  int count = 0;
  GridSettings grid;
};

// Wiped by a load; grown by every step.
struct EditHistory {
  std::deque<EditStep> steps;  // oldest first; steps[0 .. done - 1] are done, the rest undone
  std::size_t done = 0;
  std::size_t bytes = 0;
  bool open = false;           // a step takes the chart's changes until the next press
  SelectionRecord openBefore;  // the selection when the open step began
  SelectionRecord frameStart;  // the selection at the start of this frame
};
EditHistory history;
ChartImage base;

// Keys that only change what a press does; pressed on their own they start nothing.
constexpr int kModifierKeys[] = {kit::KeyLCtrl, kit::KeyLShift, kit::KeyLAlt,
                                 kit::KeyRCtrl, kit::KeyRShift, kit::KeyRAlt};

bool IsModifier(int code) {
  return std::find(std::begin(kModifierKeys), std::end(kModifierKeys), code) !=
         std::end(kModifierKeys);
}

bool NewPressThisFrame() {
  if (Pressed(editorInput.left) || Pressed(editorInput.right)) return true;
  for (int code = 0; code < kScanCodes; code++) {
    if (Pressed(editorInput.keys[code]) && !IsModifier(code)) return true;
  }
  return false;
}

SelectionRecord RecordSelection() {
  SelectionRecord record;
  record.focus = FocusIndex;
  for (int e : Selection.order) {
    const std::size_t n = record.runs.size();
    if (n > 0 && static_cast<std::int64_t>(record.runs[n - 2]) + record.runs[n - 1] == e) {
      record.runs[n - 1]++;
    } else {
      record.runs.push_back(e);
      record.runs.push_back(1);
    }
  }
  record.runs.shrink_to_fit();
  return record;
}

void RestoreSelection(const SelectionRecord& record) {
  ClearSelection();
  for (std::size_t k = 0; k + 1 < record.runs.size(); k += 2) {
    for (std::int32_t i = 0; i < record.runs[k + 1]; i++) AddToSelection(record.runs[k] + i);
  }
  FocusIndex = record.focus;
}

bool SameSlot(const EditNote& a, const EditNote& b) {
  return a.time == b.time && a.lane == b.lane && a.length == b.length;
}

bool ChartDiffersFromBase() {
  return editChart.count != base.count || !SameGrid(gridSettings, base.grid) ||
         std::memcmp(editChart.notes, base.notes, sizeof base.notes) != 0;
}

std::size_t StepBytes(const EditStep& step) {
  return sizeof step + step.runs.capacity() * sizeof(SlotRun) +
         step.notes.capacity() * sizeof(EditNote) +
         (step.before.runs.capacity() + step.after.runs.capacity()) * sizeof(std::int32_t) +
         (step.otherGrid.tempo ? step.otherGrid.tempo->sections.capacity() * sizeof(TempoSection)
                               : 0);
}

void DropRedoSteps() {
  while (history.steps.size() > history.done) {
    history.bytes -= StepBytes(history.steps.back());
    history.steps.pop_back();
  }
}

// The oldest steps go while there are too many or they hold too much; the newest always stays.
void TrimHistory() {
  while (history.steps.size() > 1 &&
         (history.steps.size() > static_cast<std::size_t>(kMaxUndoSteps) ||
          history.bytes > kUndoBudgetBytes)) {
    history.bytes -= StepBytes(history.steps.front());
    history.steps.pop_front();
    if (history.done > 0) history.done--;
  }
}

// Swaps the step's slots and count with the chart's, and brings the base along.
void SwapStepWithChart(EditStep* step) {
  std::size_t at = 0;
  for (const SlotRun& run : step->runs) {
    for (std::int32_t k = 0; k < run.length; k++) {
      const int slot = run.first + k;
      std::swap(editChart.notes[slot], step->notes[at++]);
      base.notes[slot] = editChart.notes[slot];
    }
  }
  std::swap(editChart.count, step->otherCount);
  base.count = editChart.count;
  std::swap(gridSettings, step->otherGrid);
  base.grid = gridSettings;
}

// An undo or redo in the middle of a placement would let the drag write into whatever note
// took the placed note's slot.
void EndPlacement() { placement.placing = false; }

}  // namespace

void BeginEditFrame() {
  if (NewPressThisFrame()) CloseEditStep();
  if (!history.open) history.frameStart = RecordSelection();
}

void NoteChartEdits() {
  if (history.open || !ChartDiffersFromBase()) return;
  history.open = true;
  history.openBefore = history.frameStart;
  DropRedoSteps();
}

void CloseEditStep() {
  if (!history.open) return;
  history.open = false;
  EditStep step;
  for (int slot = 0; slot < kMaxEditNotes;) {
    if (SameSlot(editChart.notes[slot], base.notes[slot])) {
      slot++;
      continue;
    }
    SlotRun run;
    run.first = slot;
    while (slot < kMaxEditNotes && !SameSlot(editChart.notes[slot], base.notes[slot])) {
      step.notes.push_back(base.notes[slot]);
      base.notes[slot] = editChart.notes[slot];
      slot++;
    }
    run.length = slot - run.first;
    step.runs.push_back(run);
  }
  // Changed and changed back within the press: nothing to keep.
  if (step.runs.empty() && editChart.count == base.count && SameGrid(gridSettings, base.grid)) {
    return;
  }
  step.otherCount = base.count;
  base.count = editChart.count;
  step.otherGrid = base.grid;
  base.grid = gridSettings;
  step.runs.shrink_to_fit();
  step.notes.shrink_to_fit();
  step.before = std::move(history.openBefore);
  step.after = RecordSelection();
  history.bytes += StepBytes(step);
  history.steps.push_back(std::move(step));
  history.done = history.steps.size();
  TrimHistory();
}

bool UndoEdit() {
  CloseEditStep();
  if (history.done == 0) return false;
  EndPlacement();
  EditStep& step = history.steps[history.done - 1];
  SwapStepWithChart(&step);
  RestoreSelection(step.before);
  history.done--;
  return true;
}

bool RedoEdit() {
  CloseEditStep();
  if (history.done >= history.steps.size()) return false;
  EndPlacement();
  EditStep& step = history.steps[history.done];
  SwapStepWithChart(&step);
  RestoreSelection(step.after);
  history.done++;
  return true;
}

void RunUndoKeys() {
  if (!CtrlHeld() || Held(editorInput.left)) return;
  const EditorInput& in = editorInput;
  if (Repeating(in.keys[kit::KeyZ])) {
    if (ShiftHeld()) {
      RedoEdit();
    } else {
      UndoEdit();
    }
  }
  if (Repeating(in.keys[kit::KeyY])) RedoEdit();
}

void ForgetEditHistory() {
  history = EditHistory{};
  std::memcpy(base.notes, editChart.notes, sizeof base.notes);
  base.count = editChart.count;
  base.grid = gridSettings;
  history.frameStart = RecordSelection();
}

int UndoStepCount() { return static_cast<int>(history.done) + (history.open ? 1 : 0); }

int RedoStepCount() { return static_cast<int>(history.steps.size() - history.done); }

std::size_t EditHistoryBytes() {
  return history.bytes + sizeof history +
         history.openBefore.runs.capacity() * sizeof(std::int32_t) +
         history.frameStart.runs.capacity() * sizeof(std::int32_t);
}
