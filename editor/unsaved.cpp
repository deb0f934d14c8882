// unsaved.cpp -- knows when the chart holds unsaved changes and asks before they could be lost
#include <cstdint>
#include <cstring>

#include "editor.h"
#include "kit.h"

namespace {

constexpr const char* kTitle = "KestruneScoreMaker";
constexpr const char* kTitleUnsaved = "KestruneScoreMaker *";
constexpr const char* kUnsavedQuestion = "保存されていない変更があります。保存しますか？";
constexpr const char* kUnsavedCaption = "KestruneScoreMaker";

// The chart and grid as last loaded or saved: set by loads and saves, compared every frame.
struct SavedChart {
  EditNote notes[kMaxEditNotes];
  int count = 0;
  GridSettings grid;
};
SavedChart saved;

// Wiped with the editor's state.
struct UnsavedState {
  bool titleUnsaved = false;  // what the window title shows
  bool escapeSpent = false;   // this hold of Escape has been answered; it acts again once up
  bool letGo = false;         // the user chose to leave without saving
  bool dirtyTimerOn = false;  // the recovery clock runs while changes are unsaved
  double lastRecovery = 0;    // when the recovery clock last started or wrote
};
UnsavedState unsaved;

void ShowTitle(bool unsavedChanges) {
  if (unsavedChanges == unsaved.titleUnsaved) return;
  unsaved.titleUnsaved = unsavedChanges;
  kit::SetWindowTitle(unsavedChanges ? kTitleUnsaved : kTitle);
}

}  // namespace

bool ChartHasUnsavedChanges() {
  if (!SameGrid(gridSettings, saved.grid)) return true;
  if (editChart.count != saved.count) return true;
  const std::size_t bytes = static_cast<std::size_t>(editChart.count) * sizeof(EditNote);
  return std::memcmp(editChart.notes, saved.notes, bytes) != 0;
}

void PartsSaved(bool level, bool config) {
  if (level) {
    saved.count = editChart.count;
    std::memcpy(saved.notes, editChart.notes, sizeof saved.notes);
  }
  if (config) saved.grid = gridSettings;
  // A part that was not written is still unsaved, and stays in the recovery file.
  if (ChartHasUnsavedChanges()) return;
  // At once, not at the end of the frame: the message box that tells of the save holds the frame.
  ShowTitle(false);
  unsaved.dirtyTimerOn = false;
  RemoveRecoveryFile();
}

void ChartSaved() { PartsSaved(true, true); }

void ChartLoaded() {
  ChartSaved();
  ForgetEditHistory();
}

bool MayDiscardUnsavedWork() {
  if (!ChartHasUnsavedChanges()) return true;
  // Whatever the answer, and even if the program dies while the box is up, the work is on disk.
  WriteRecoveryFile();
  switch (kit::AskYesNoCancel(kUnsavedQuestion, kUnsavedCaption)) {
    case kit::AnswerYes:
      SaveChartFiles();
      // A save that failed has said so; the changes are still unsaved and stay.
      return !ChartHasUnsavedChanges();
    case kit::AnswerNo:
      return true;
    default:
      return false;
  }
}

bool EditorMayGoOn() {
  if (kit::TakeCloseRequest() && MayDiscardUnsavedWork()) {
    unsaved.letGo = true;
    return false;
  }
  const std::int32_t escape = editorInput.keys[kit::KeyEscape];
  if (!Held(escape)) {
    unsaved.escapeSpent = false;
    return true;
  }
  if (unsaved.escapeSpent) return true;
  if (HelpShown()) {
    HideHelp();
    unsaved.escapeSpent = true;
    return true;
  }
  // With nothing unsaved Escape ends the editor at once, as it always has.
  if (!ChartHasUnsavedChanges()) return false;
  unsaved.escapeSpent = true;
  if (!MayDiscardUnsavedWork()) return true;
  unsaved.letGo = true;
  return false;
}

void KeepWorkSafe() {
  const bool dirty = ChartHasUnsavedChanges();
  ShowTitle(dirty);
  if (!dirty) {
    unsaved.dirtyTimerOn = false;
    RemoveRecoveryFile();
    return;
  }
  const double now = kit::GetTime();
  if (!unsaved.dirtyTimerOn) {
    unsaved.dirtyTimerOn = true;
    unsaved.lastRecovery = now;
    return;
  }
  if (now - unsaved.lastRecovery < kRecoverySeconds) return;
  unsaved.lastRecovery = now;
  WriteRecoveryFile();
}

void FinishWorkAtExit() {
  if (ChartHasUnsavedChanges() && !unsaved.letGo) {
    WriteRecoveryFile();
  } else {
    RemoveRecoveryFile();
  }
}

void ResetUnsavedState() {
  saved.count = editChart.count;
  std::memcpy(saved.notes, editChart.notes, sizeof saved.notes);
  saved.grid = gridSettings;
  unsaved = UnsavedState{};
  if (kit::IsRunning() && kit::GetWindowTitle() != kTitle) kit::SetWindowTitle(kTitle);
}
