// editor_undo_test.cpp -- the edit history: one step a press, undo and redo with the selection
// and focus, depth and memory
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "editor.h"
#include "kit.h"

namespace {

// Everything a step must bring back: every slot (the panel shows slots past the count), the
// count, the selection in its order and the focus.
struct EditorPicture {
  std::vector<EditNote> slots;
  int count = 0;
  std::vector<int> selection;
  int focus = 0;
};

// All kMaxEditNotes slots are copied, not just the first count, so a step that restores the notes
// in use but leaves something different behind them still shows up as a difference.
EditorPicture Picture() {
  EditorPicture p;
  p.slots.assign(editChart.notes, editChart.notes + kMaxEditNotes);
  p.count = editChart.count;
  p.selection = Selection.order;
  p.focus = FocusIndex;
  return p;
}

// The slots are compared as raw bytes. The loop then checks that the mark of each slot agrees with
// the selection list, since the two are read through different paths and could drift apart. Its
// ASSERT stops at the first bad slot, which avoids up to 4096 messages, but it leaves only this
// helper: the calling test carries on.
void ExpectPicture(const EditorPicture& want, const char* when) {
  const EditorPicture got = Picture();
  EXPECT_EQ(got.count, want.count) << when;
  EXPECT_EQ(std::memcmp(got.slots.data(), want.slots.data(), sizeof(EditNote) * kMaxEditNotes), 0)
      << when << ": the slots differ";
  EXPECT_EQ(got.selection, want.selection) << when;
  EXPECT_EQ(got.focus, want.focus) << when;
  for (int i = 0; i < kMaxEditNotes; i++) {
    const bool inOrder =
        std::find(got.selection.begin(), got.selection.end(), i) != got.selection.end();
    ASSERT_EQ(IsSelected(i), inOrder) << when << ": the mark of slot " << i;
  }
}

// Fills from slot 0 and leaves the slots past the new count as they were. The list must not be
// longer than kMaxEditNotes.
void SetNotes(const std::vector<EditNote>& notes) {
  editChart.count = 0;
  for (const EditNote& n : notes) editChart.notes[editChart.count++] = n;
}

// One frame as the loop runs it: the poll counts the held keys and buttons, the history looks at
// the presses, the handler acts, the history looks at the chart.
struct Input {
  std::set<int> keys;
  bool left = false;
  bool right = false;
  int x = 600;
  int y = 470;
};

// Every scan code is stepped, held or not, because a key missing from the set has to count as up.
// BeginEditFrame must come after the counters to see this frame's presses, and NoteChartEdits
// after the handler to see what it changed.
void Frame(const Input& in, const std::function<void()>& handler) {
  for (int code = 0; code < kScanCodes; code++) {
    StepHoldCounter(&editorInput.keys[code], in.keys.count(code) > 0);
  }
  StepHoldCounter(&editorInput.left, in.left);
  StepHoldCounter(&editorInput.right, in.right);
  editorInput.pointerX = in.x;
  editorInput.pointerY = in.y;
  BeginEditFrame();
  handler();
  NoteChartEdits();
}

void Idle(int frames = 1) {
  for (int i = 0; i < frames; i++) Frame(Input{}, [] {});
}

// Ten notes 100 ticks apart over the five lanes, some selected, the focus on one of them.
void TenNotes() {
  std::vector<EditNote> notes;
  // Slot 3 becomes time 400, lane 4, length 0; slot 7 becomes time 800, lane 3, length 20. The
  // expected values further down rest on these two.
  for (int i = 0; i < 10; i++) notes.push_back(EditNote{100 * (i + 1), 1 + i % 5, i % 3 * 20});
  SetNotes(notes);
  // Selected as 7 then 3, against slot order, so a restore that sorts the selection would fail the
  // comparison.
  AddToSelection(7);
  AddToSelection(3);
  FocusIndex = 3;
}

struct Fixture : ::testing::Test {
  void SetUp() override {
    ResetEditorState();
    TenNotes();
    // Comes last, so that the notes and selection set up by hand are the starting state and not a
    // step; the tests count from zero.
    ForgetEditHistory();
  }
};
using EditHistory = Fixture;

struct EditCase {
  const char* name;
  std::function<void()> edit;               // runs whole frames, from the press to its release
  std::function<void()> prepare = nullptr;  // what comes before, when it changes no note
};

// Holds the input for the given number of frames, then runs one more with everything up. The
// handler runs in that frame too, so work done at the release, such as the sort after a drag, is
// part of the press. Without the release, the next Press of the same key would continue the hold.
void Press(Input in, const std::function<void()>& handler, int frames = 1) {
  for (int i = 0; i < frames; i++) Frame(in, handler);
  Frame(Input{}, handler);
}

const EditCase kEditCases[] = {
    {"delete the selection", [] { Press(Input{{kit::KeyDelete}}, RunDeleteKey); }},
    {"paste three notes at the cursor",
     [] {
       Clipboard = {{0, 2, 0}, {20, 4, 10}, {300, 0, 0}};
       Press(Input{{kit::KeyLCtrl, kit::KeyV}}, [] { RunClipboardCommands(); });
     }},
    {"paste onto the notes copied: the sort drops the copies",
     [] {
       // The earliest selected note stands at 400, so the pasted copies land on the originals at
       // 400 and 800. The copy is a press of its own but changes no note, so only the paste may
       // make a step.
       CursorTime = 400;
       Press(Input{{kit::KeyLCtrl, kit::KeyC}}, RunClipboardCommands);
       Press(Input{{kit::KeyLCtrl, kit::KeyV}}, RunClipboardCommands);
     }},
    {"lane of the selection + 1 on the swatch",
     [] {
       Press(Input{{}, true, false, 440, 30}, RunNotePanel);
     }},
    {"time row held: + 1 on the first frame and from the 31st",
     [] {
       // 45 frames give 1 + 15 changes, on frame 1 and frames 31 to 45, and all 16 belong to one
       // step.
       Press(Input{{}, true, false, 600, 80}, RunNotePanel, 45);
     }},
    {"length row held with the right button: - 1 down to 0",
     [] {
       // 60 frames give 1 + 30 changes, more than the 20 ticks of the longest selected note, so
       // the floor at 0 is reached while the button is still down.
       Press(Input{{}, false, true, 600, 110}, RunNotePanel, 60);
     }},
    {"Delete held eats the chart backwards",
     [] { Press(Input{{kit::KeyDelete}}, RunDeleteKey, 40); }},
    {"delete everything, selected all before: undone, all is selected again",
     [] { Press(Input{{kit::KeyDelete}}, RunDeleteKey); },
     [] {
       Press(Input{{kit::KeyLCtrl, kit::KeyA}}, RunClipboardCommands);
     }},
    {"a note placed with the mouse, dragged up for its length and sorted at the release",
     [] {
       // The button is up in this first frame, so the next one is a fresh press. The chart then
       // changes over many frames, yet all of it must end up as one step.
       Frame(Input{{}, false, false, 96, 300}, RunEditArea);
       Frame(Input{{}, true, false, 96, 300}, RunEditArea);
       for (int y = 290; y >= 150; y -= 20) Frame(Input{{}, true, false, 100, y}, RunEditArea);
       // Alt pressed during the drag stops the snapping: no new step.
       Frame(Input{{kit::KeyLAlt}, true, false, 100, 133}, RunEditArea);
       // The button goes up while Alt stays down. The sort at this release must still fall into
       // the step the mouse press began.
       Frame(Input{{kit::KeyLAlt}, false, false, 100, 133}, RunEditArea);
     }},
};

}  // namespace

TEST_F(EditHistory, EveryKindOfEditIsOneStepThatUndoAndRedoTakeBackAndRedo) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.name);
    // GoogleTest calls SetUp once per test, not per case, so it is called by hand to give each
    // case the same ten notes and an empty history.
    SetUp();
    if (c.prepare) c.prepare();
    // Taken after prepare, so a selection made there is part of what the undo must bring back.
    const EditorPicture before = Picture();
    c.edit();
    // The next press closes the step.
    Frame(Input{{kit::KeyLShift, kit::KeyF1}}, [] {});
    const EditorPicture after = Picture();
    // Guards the case itself: an edit that left both slots and count alone would make the
    // comparisons below prove nothing.
    ASSERT_NE(std::memcmp(before.slots.data(), after.slots.data(),
                          sizeof(EditNote) * kMaxEditNotes) == 0 &&
                  before.count == after.count,
              true)
        << "the edit changed nothing";
    EXPECT_EQ(UndoStepCount(), 1);
    ASSERT_TRUE(UndoEdit());
    ExpectPicture(before, "undone");
    EXPECT_EQ(UndoStepCount(), 0);
    EXPECT_EQ(RedoStepCount(), 1);
    ASSERT_TRUE(RedoEdit());
    ExpectPicture(after, "redone");
    // The second undo shows that the redo put the step back whole, with its old state as well as
    // its new one.
    ASSERT_TRUE(UndoEdit());
    ExpectPicture(before, "undone again");
  }
}

TEST_F(EditHistory, NothingToUndoOrRedoChangesNothing) {
  const EditorPicture start = Picture();
  EXPECT_FALSE(UndoEdit());
  EXPECT_FALSE(RedoEdit());
  ExpectPicture(start, "with an empty history");
  Press(Input{{kit::KeyDelete}}, RunDeleteKey);
  ASSERT_TRUE(UndoEdit());
  EXPECT_FALSE(UndoEdit());
  ExpectPicture(start, "after undoing more than was done");
}

TEST_F(EditHistory, ANewChangeAfterAnUndoDropsTheRedoSteps) {
  Press(Input{{kit::KeyDelete}}, RunDeleteKey);
  Press(Input{{kit::KeyDelete}}, RunDeleteKey);
  // Nothing closes the second step by hand here, so the count has to include it as it stands after
  // the release.
  ASSERT_EQ(UndoStepCount(), 2);
  ASSERT_TRUE(UndoEdit());
  ASSERT_EQ(RedoStepCount(), 1);
  Press(Input{{}, true, false, 440, 30}, RunNotePanel);
  EXPECT_EQ(RedoStepCount(), 0);
  EXPECT_FALSE(RedoEdit());
  // One step was left after the undo and the lane change adds one, which makes two again.
  EXPECT_EQ(UndoStepCount(), 2);
}

TEST_F(EditHistory, EachPressIsAStepAndAHoldIsOne) {
  Press(Input{{kit::KeyDelete}}, RunDeleteKey);
  Press(Input{{kit::KeyDelete}}, RunDeleteKey);
  Press(Input{{kit::KeyDelete}}, RunDeleteKey, 35);
  CloseEditStep();
  EXPECT_EQ(editChart.count, 10 - 2 - 1 - 6) << "the hold deleted on frames 1 and 31 to 35";
  EXPECT_EQ(UndoStepCount(), 3);
  // One undo returns all six notes of the hold, 1 to 7. The two after it return the single note
  // and then the selected pair.
  UndoEdit();
  EXPECT_EQ(editChart.count, 7);
  UndoEdit();
  UndoEdit();
  EXPECT_EQ(editChart.count, 10);
}

TEST_F(EditHistory, AChangeUndoneWithinItsPressLeavesNoStep) {
  // Left and right on the lane swatch in one frame: + 1, then - 1.
  Press(Input{{}, true, true, 440, 30}, RunNotePanel);
  // A step counts by its result: the selected lanes go 3 to 4 to 3 and 4 to 5 to 4, so start and
  // end are equal and nothing is kept.
  CloseEditStep();
  EXPECT_EQ(UndoStepCount(), 0);
}

TEST_F(EditHistory, SelectionOrderAndFocusComeBackExactly) {
  ClearSelection();
  // The order is neither rising nor falling, and deleting these seven leaves three notes. Focus 9
  // then lies past the count and has to be restored along with the order.
  for (int i : {5, 6, 7, 2, 9, 0, 1}) AddToSelection(i);
  FocusIndex = 9;
  ForgetEditHistory();
  const EditorPicture before = Picture();
  Press(Input{{kit::KeyDelete}}, RunDeleteKey);
  ASSERT_TRUE(UndoEdit());
  ExpectPicture(before, "undone");
}

TEST_F(EditHistory, AThousandStepsOnAFullChartStayUnderTheBudgetAndAllUndo) {
  std::vector<EditNote> notes;
  // Times 10 apart keep their order when every note moves by 1, so no sort or dropped duplicate
  // disturbs the slots.
  for (int i = 0; i < kMaxEditNotes; i++) notes.push_back(EditNote{10 * i, 1 + i % 5, 0});
  SetNotes(notes);
  SelectAllNotes();
  ForgetEditHistory();
  const EditorPicture start = Picture();
  // Every note's time + 1, a thousand presses: each step changes all 4096 slots.
  for (int step = 0; step < 1000; step++) Press(Input{{}, true, false, 600, 80}, RunNotePanel);
  CloseEditStep();
  EXPECT_EQ(editChart.notes[0].time, 1000);
  EXPECT_EQ(UndoStepCount(), 1000);
  // At 12 bytes a note a full chart is 49,152 bytes, so a thousand steps holding one copy each
  // come to about 49 MB.
  const std::size_t bytes = EditHistoryBytes();
  RecordProperty("history_bytes_1000_full_steps", std::to_string(bytes));
  EXPECT_LT(bytes, kUndoBudgetBytes);
  for (int step = 0; step < 1000; step++) ASSERT_TRUE(UndoEdit());
  ExpectPicture(start, "all undone");
}

TEST_F(EditHistory, TheOldestStepsGoPastTheStepLimit) {
  for (int step = 0; step < kMaxUndoSteps + 5; step++) {
    Press(Input{{}, true, false, 440, 30}, RunNotePanel);
  }
  CloseEditStep();
  EXPECT_EQ(UndoStepCount(), kMaxUndoSteps);
  // UndoEdit returns false once no step is left, which ends the loop. Slot 7 started on lane 3 and
  // keeps five lane steps: 8 % 6 = 2.
  while (UndoEdit()) {
  }
  // Five lane steps could not be kept: 4096 of the six-step cycle undone leaves 5 to go.
  EXPECT_EQ(editChart.notes[7].lane, (3 + 5) % kEditLanes);
}

TEST_F(EditHistory, TheOldestStepsGoPastTheMemoryBudget) {
  std::vector<EditNote> notes;
  for (int i = 0; i < kMaxEditNotes; i++) notes.push_back(EditNote{10 * i, 1 + i % 5, 0});
  SetNotes(notes);
  SelectAllNotes();
  ForgetEditHistory();
  // Each step changes all 4096 slots (48 kB); 1500 of them pass 64 MB.
  for (int step = 0; step < 1500; step++) Press(Input{{}, true, false, 600, 80}, RunNotePanel);
  CloseEditStep();
  // The limit may be passed by up to two full slot arrays, 98,304 bytes. At 49,152 bytes a step,
  // about 1365 steps fit into 64 MB, which lies between the two bounds below.
  EXPECT_LE(EditHistoryBytes(), kUndoBudgetBytes + sizeof(EditNote) * kMaxEditNotes * 2);
  EXPECT_LT(UndoStepCount(), 1500);
  EXPECT_GE(UndoStepCount(), 1000);
}

TEST_F(EditHistory, ALoadStartsANewHistory) {
  Press(Input{{kit::KeyDelete}}, RunDeleteKey);
  ASSERT_EQ(UndoStepCount(), 1);
  // The delete above left the chart changed, so the load must both drop the step and take the
  // present notes as the clean state.
  ChartLoaded();
  EXPECT_EQ(UndoStepCount(), 0);
  EXPECT_FALSE(UndoEdit());
  EXPECT_FALSE(ChartHasUnsavedChanges());
}

TEST_F(EditHistory, UndoingBackToTheSavedChartMakesItCleanAgain) {
  ChartSaved();
  EXPECT_FALSE(ChartHasUnsavedChanges());
  // A lane changed: the same number of notes, one different.
  Press(Input{{}, true, false, 440, 30}, RunNotePanel);
  EXPECT_TRUE(ChartHasUnsavedChanges());
  UndoEdit();
  EXPECT_FALSE(ChartHasUnsavedChanges());
  RedoEdit();
  EXPECT_TRUE(ChartHasUnsavedChanges());
  Press(Input{{kit::KeyDelete}}, RunDeleteKey);
  // This takes back only the delete. The lane change from before it remains, so one more undo is
  // needed to reach the saved notes.
  UndoEdit();
  EXPECT_TRUE(ChartHasUnsavedChanges());
  UndoEdit();
  EXPECT_FALSE(ChartHasUnsavedChanges());
  // Made again by hand, the saved chart is clean too.
  RedoEdit();
  // The right button takes the lane back by a new step instead of an undo, so clean must be
  // decided by comparing notes and not by the position in the history.
  Press(Input{{}, false, true, 440, 30}, RunNotePanel);
  EXPECT_FALSE(ChartHasUnsavedChanges());
}

struct KeyCase {
  const char* name;
  std::set<int> keys;
  int undo;  // steps undone (negative: redone)
};

TEST_F(EditHistory, CtrlZUndoesCtrlYAndCtrlShiftZRedoAndRightCtrlDoesNothing) {
  const KeyCase cases[] = {
      {"Ctrl+Z", {kit::KeyLCtrl, kit::KeyZ}, 1},
      {"Ctrl+Y", {kit::KeyLCtrl, kit::KeyY}, -1},
      {"Ctrl+Shift+Z", {kit::KeyLCtrl, kit::KeyLShift, kit::KeyZ}, -1},
      {"Right Ctrl+Z", {kit::KeyRCtrl, kit::KeyZ}, 0},
      {"Z alone", {kit::KeyZ}, 0},
      {"Ctrl+Right Shift+Z undoes", {kit::KeyLCtrl, kit::KeyRShift, kit::KeyZ}, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Press(Input{{kit::KeyDelete}}, RunDeleteKey);
    Press(Input{{kit::KeyDelete}}, RunDeleteKey);
    // Leaves one step to undo and one to redo, so a key combination can move either way: the count
    // becomes 0 after an undo, 2 after a redo and stays 1 if nothing happens.
    UndoEdit();
    Idle();
    Press(Input{c.keys}, RunUndoKeys);
    EXPECT_EQ(UndoStepCount(), 1 - c.undo);
  }
}

TEST_F(EditHistory, UndoKeysHeldRepeatAndWaitWhileTheLeftButtonIsDown) {
  // The first press deletes the selected pair and the other seven one note each, nine of ten, so
  // each press still finds something to delete.
  for (int i = 0; i < 8; i++) Press(Input{{kit::KeyDelete}}, RunDeleteKey);
  ASSERT_EQ(UndoStepCount(), 8);
  Press(Input{{kit::KeyLCtrl, kit::KeyZ}, true}, RunUndoKeys);
  EXPECT_EQ(UndoStepCount(), 8) << "not in the middle of a drag";
  // Held for 33 frames: frame 1, then frames 31, 32 and 33.
  Press(Input{{kit::KeyLCtrl, kit::KeyZ}}, RunUndoKeys, 33);
  EXPECT_EQ(UndoStepCount(), 4);
}
