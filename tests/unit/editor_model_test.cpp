// editor_model_test.cpp -- the editor's chart: sort, selection, clipboard, delete, note panel
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "editor.h"
#include "kit.h"

namespace {

struct Fixture : ::testing::Test {
  void SetUp() override { ResetEditorState(); }
};
using Model = Fixture;

void SetNotes(const std::vector<EditNote>& notes) {
  editChart.count = 0;
  for (const EditNote& n : notes) editChart.notes[editChart.count++] = n;
}

std::vector<EditNote> Notes() {
  return std::vector<EditNote>(editChart.notes, editChart.notes + editChart.count);
}

bool Same(const EditNote& a, const EditNote& b) {
  return a.time == b.time && a.lane == b.lane && a.length == b.length;
}

void ExpectNotes(const std::vector<EditNote>& want) {
  std::vector<EditNote> got = Notes();
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_TRUE(Same(got[i], want[i]))
        << "note " << i << ": " << got[i].time << "," << got[i].lane << "," << got[i].length;
  }
}

// Holds the given keys and buttons for one more frame, as the poll would count them.
void Frame(std::set<int> keys, bool left = false, bool right = false, int x = 0, int y = 0) {
  for (int code = 0; code < kScanCodes; code++) {
    StepHoldCounter(&editorInput.keys[code], keys.count(code) > 0);
  }
  StepHoldCounter(&editorInput.left, left);
  StepHoldCounter(&editorInput.right, right);
  editorInput.pointerX = x;
  editorInput.pointerY = y;
}

}  // namespace

struct SortCase {
  const char* name;
  std::vector<EditNote> before;
  std::vector<EditNote> after;
};

TEST_F(Model, SortChartOrdersByTimeThenLaneAndDropsRepeats) {
  const SortCase cases[] = {
      {"run at the end: the last note wins", {{100, 1, 0}, {100, 1, 50}}, {{100, 1, 50}}},
      {"run before a later note: the first stays",
       {{100, 1, 0}, {100, 1, 50}, {200, 1, 0}},
       {{100, 1, 0}, {200, 1, 0}}},
      {"equal times order by lane", {{100, 4, 0}, {100, 2, 0}}, {{100, 2, 0}, {100, 4, 0}}},
      {"out of order times",
       {{300, 1, 0}, {100, 5, 0}, {200, 0, 0}},
       {{100, 5, 0}, {200, 0, 0}, {300, 1, 0}}},
      {"run of three at the end", {{50, 3, 1}, {50, 3, 2}, {50, 3, 3}}, {{50, 3, 3}}},
      {"repeats after sorting",
       {{100, 2, 7}, {50, 1, 0}, {100, 2, 9}, {40, 1, 0}},
       {{40, 1, 0}, {50, 1, 0}, {100, 2, 9}}},
      {"empty chart", {}, {}},
  };
  for (const SortCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditorState();
    SetNotes(c.before);
    SortChart();
    ExpectNotes(c.after);
  }
}

TEST_F(Model, SortChartKeepsSelectionAndFocusOnTheirNotes) {
  SetNotes({{300, 1, 0}, {100, 4, 0}, {100, 2, 0}, {200, 3, 0}});
  AddToSelection(1);  // (100, lane 4)
  AddToSelection(0);  // (300, lane 1)
  FocusIndex = 3;     // (200, lane 3)
  SortChart();
  ExpectNotes({{100, 2, 0}, {100, 4, 0}, {200, 3, 0}, {300, 1, 0}});
  EXPECT_EQ(Selection.order, (std::vector<int>{1, 3}));
  EXPECT_EQ(FocusIndex, 2);
  EXPECT_TRUE(IsSelected(1));
  EXPECT_FALSE(IsSelected(0));
}

TEST_F(Model, SortChartMergesSelectionEntriesOfRemovedRepeats) {
  SetNotes({{100, 1, 0}, {100, 1, 50}, {200, 2, 0}});
  AddToSelection(2);
  AddToSelection(1);
  AddToSelection(0);
  FocusIndex = 1;
  SortChart();
  ExpectNotes({{100, 1, 0}, {200, 2, 0}});
  EXPECT_EQ(Selection.order, (std::vector<int>{1, 0}));
  EXPECT_EQ(FocusIndex, 0);
}

TEST_F(Model, DeleteRemovesSelectedNotesAndSelectsTheOneBefore) {
  std::vector<EditNote> ten;
  for (int i = 0; i < 10; i++) ten.push_back({i * 10, 1, 0});
  SetNotes(ten);
  AddToSelection(7);
  AddToSelection(3);
  DeleteSelectedNotes();
  ASSERT_EQ(editChart.count, 8);
  EXPECT_EQ(editChart.notes[2].time, 20);
  EXPECT_EQ(editChart.notes[3].time, 40);
  EXPECT_EQ(editChart.notes[6].time, 80);
  EXPECT_EQ(Selection.order, (std::vector<int>{2}));
  EXPECT_EQ(FocusIndex, 2);
}

namespace {

// Delete as a person would do it by hand: each selected note taken out in selection order, the
// notes after it moved down a slot (the last slot left as it was), the later entries past it
// lowered by one.
std::vector<EditNote> DeletedByHand(std::vector<EditNote> slots, int count,
                                    std::vector<int> order) {
  for (size_t i = 0; i < order.size(); i++) {
    const int e = order[i];
    for (int k = e; k + 1 < count; k++) slots[k] = slots[k + 1];
    count--;
    for (size_t j = i + 1; j < order.size(); j++) {
      if (order[j] > e) order[j]--;
    }
  }
  return slots;
}

}  // namespace

TEST_F(Model, DeleteLeavesInTheSlotsPastTheCountWhatOneByOneRemovalLeaves) {
  struct DeleteCase {
    const char* name;
    std::vector<int> order;
  };
  const DeleteCase cases[] = {
      {"two, later first", {7, 3}},
      {"two, earlier first", {3, 7}},
      {"the last note", {9}},
      {"the last two, in order", {8, 9}},
      {"the last two, last first", {9, 8}},
      {"every other", {1, 3, 5, 7, 9}},
      {"all, backwards", {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"all, forwards", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"mixed", {5, 0, 9, 2}},
  };
  for (const DeleteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditorState();
    std::vector<EditNote> slots;
    for (int i = 0; i < 12; i++) slots.push_back({i * 10, 1 + i % 5, i});
    for (int i = 0; i < 12; i++) editChart.notes[i] = slots[i];
    editChart.count = 10;
    for (int e : c.order) AddToSelection(e);
    DeleteSelectedNotes();
    const std::vector<EditNote> want = DeletedByHand(slots, 10, c.order);
    ASSERT_EQ(editChart.count, 10 - static_cast<int>(c.order.size()));
    for (int k = 0; k < 12; k++) {
      EXPECT_TRUE(Same(editChart.notes[k], want[k]))
          << "slot " << k << ": " << editChart.notes[k].time << " for " << want[k].time;
    }
  }
}

TEST_F(Model, DeletingTheOnlyNoteLeavesNothingSelected) {
  SetNotes({{100, 1, 0}});
  AddToSelection(0);
  FocusIndex = 0;
  DeleteSelectedNotes();
  EXPECT_EQ(editChart.count, 0);
  EXPECT_TRUE(Selection.order.empty());
  EXPECT_EQ(FocusIndex, 0);
}

TEST_F(Model, DeleteWithEmptySelectionSelectsTheNoteBeforeTheLast) {
  SetNotes({{0, 1, 0}, {10, 1, 0}, {20, 1, 0}, {30, 1, 0}});
  DeleteSelectedNotes();
  EXPECT_EQ(editChart.count, 4);
  EXPECT_EQ(Selection.order, (std::vector<int>{2}));
  EXPECT_EQ(FocusIndex, 2);
}

TEST_F(Model, HeldDeleteEatsTheChartBackwardsFromItsThirtyFirstFrame) {
  std::vector<EditNote> notes;
  for (int i = 0; i < 40; i++) notes.push_back({i, 2, 0});
  SetNotes(notes);
  AddToSelection(39);
  for (int frame = 1; frame <= 32; frame++) {
    Frame({kit::KeyDelete});
    RunDeleteKey();
  }
  // Frame 1 removes note 39, frames 31 and 32 remove the selected note before it each time.
  EXPECT_EQ(editChart.count, 37);
  EXPECT_EQ(editChart.notes[36].time, 36);
}

TEST_F(Model, CopyAndPasteKeepRelativeTimesAtTheCursor) {
  SetNotes({{500, 1, 0}, {520, 2, 10}, {700, 0, 0}});
  AddToSelection(2);
  AddToSelection(0);
  AddToSelection(1);
  CopySelection();
  ASSERT_EQ(Clipboard.size(), 3u);
  EXPECT_EQ(Clipboard[0].time, 200);
  EXPECT_EQ(Clipboard[1].time, 0);
  PasteClipboard(1000);
  ExpectNotes({{500, 1, 0}, {520, 2, 10}, {700, 0, 0}, {1000, 1, 0}, {1020, 2, 10}, {1200, 0, 0}});
  // The pasted notes end selected, in clipboard order.
  EXPECT_EQ(Selection.order, (std::vector<int>{5, 3, 4}));
  EXPECT_EQ(Clipboard.size(), 3u);
}

TEST_F(Model, PasteWithEmptyClipboardOnlyEmptiesTheSelection) {
  SetNotes({{500, 1, 0}, {600, 1, 0}});
  CopySelection();
  EXPECT_TRUE(Clipboard.empty());
  AddToSelection(1);
  PasteClipboard(1000);
  EXPECT_EQ(editChart.count, 2);
  EXPECT_TRUE(Selection.order.empty());
  EXPECT_EQ(FocusIndex, 2);
}

TEST_F(Model, PasteOntoTheCopiedNotesKeepsTheOriginals) {
  SetNotes({{100, 1, 30}, {200, 2, 0}, {300, 3, 0}});
  AddToSelection(0);
  CopySelection();
  editChart.notes[0].length = 30;
  Clipboard[0].length = 99;
  PasteClipboard(100);
  ExpectNotes({{100, 1, 30}, {200, 2, 0}, {300, 3, 0}});
  EXPECT_EQ(Selection.order, (std::vector<int>{0}));
}

TEST_F(Model, PasteAtACursorBelowZeroStartsNoNoteBeforeZero) {
  // Only a config file can put the cursor there.
  Clipboard = {{0, 1, 0}, {300, 2, 0}, {700, 3, 10}, {400, 1, 0}};
  PasteClipboard(-500);
  // Lane 1's two notes both land on 0: the later one goes as a repeat.
  ExpectNotes({{0, 1, 0}, {0, 2, 0}, {200, 3, 10}});
}

TEST_F(Model, PastePastTheTableLimitPastesWhatFits) {
  std::vector<EditNote> notes;
  for (int i = 0; i < kMaxEditNotes - 2; i++) notes.push_back({i, 1, 0});
  SetNotes(notes);
  Clipboard = {{0, 2, 0}, {1, 2, 0}, {2, 2, 0}, {3, 2, 0}};
  PasteClipboard(10000);
  EXPECT_EQ(editChart.count, kMaxEditNotes);
  EXPECT_EQ(editChart.notes[kMaxEditNotes - 1].time, 10001);
  EXPECT_EQ(Selection.order.size(), 2u);
}

TEST_F(Model, SelectAllAndDeselect) {
  SelectAllNotes();
  EXPECT_TRUE(Selection.order.empty());
  SetNotes({{1, 1, 0}, {2, 1, 0}, {3, 1, 0}});
  FocusIndex = 2;
  SelectAllNotes();
  EXPECT_EQ(Selection.order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(FocusIndex, 2);
  DeselectNotes();
  EXPECT_TRUE(Selection.order.empty());
  EXPECT_EQ(FocusIndex, 0);
  FocusIndex = 1;
  DeselectNotes();
  EXPECT_EQ(FocusIndex, 1);
}

TEST_F(Model, ClipboardKeysNeedLeftCtrlHeldAndTheLetterPressed) {
  SetNotes({{1, 1, 0}, {2, 1, 0}});
  Frame({kit::KeyA});
  Frame({kit::KeyA, kit::KeyLCtrl});
  RunClipboardCommands();
  EXPECT_TRUE(Selection.order.empty()) << "Ctrl pressed after A is already held";
  Frame({kit::KeyRCtrl});
  Frame({kit::KeyRCtrl, kit::KeyA});
  RunClipboardCommands();
  EXPECT_TRUE(Selection.order.empty()) << "right Ctrl";
  Frame({kit::KeyLCtrl});
  Frame({kit::KeyLCtrl, kit::KeyA});
  RunClipboardCommands();
  EXPECT_EQ(Selection.order.size(), 2u);
}

TEST_F(Model, NotePanelEditsSelectedNotesLeftBeforeRight) {
  struct Case {
    const char* name;
    EditNote before;
    int x, y;
    bool left, right;
    EditNote after;
  };
  const Case cases[] = {
      {"lane + 1 wraps 5 to 0", {100, 5, 0}, 440, 30, true, false, {100, 0, 0}},
      {"lane - 1 wraps 0 to 5", {100, 0, 0}, 440, 30, false, true, {100, 5, 0}},
      {"both buttons on the lane cancel", {100, 3, 0}, 440, 30, true, true, {100, 3, 0}},
      {"time + 1", {100, 1, 0}, 600, 80, true, false, {101, 1, 0}},
      {"time - 1 stops at 0", {0, 1, 0}, 600, 80, false, true, {0, 1, 0}},
      {"left then right on time", {0, 1, 0}, 600, 80, true, true, {0, 1, 0}},
      {"length + 1", {100, 1, 0}, 639, 127, true, false, {100, 1, 1}},
      {"length - 1 stops at 0", {100, 1, 0}, 541, 97, false, true, {100, 1, 0}},
      {"outside the rows", {100, 1, 0}, 540, 80, true, true, {100, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditorState();
    SetNotes({c.before});
    AddToSelection(0);
    Frame({}, c.left, c.right, c.x, c.y);
    RunNotePanel();
    EXPECT_TRUE(Same(editChart.notes[0], c.after))
        << editChart.notes[0].time << "," << editChart.notes[0].lane << ","
        << editChart.notes[0].length;
  }
}

TEST_F(Model, NotePanelRepeatsOnFrameOneAndFromFrameThirtyOne) {
  SetNotes({{100, 1, 0}});
  AddToSelection(0);
  std::vector<int> steps;
  for (int frame = 1; frame <= 33; frame++) {
    int before = editChart.notes[0].time;
    Frame({}, true, false, 600, 80);
    RunNotePanel();
    if (editChart.notes[0].time != before) steps.push_back(frame);
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 31, 32, 33}));
}

TEST_F(Model, NotePanelDoesNothingWithoutASelection) {
  SetNotes({{100, 1, 0}});
  Frame({}, true, false, 600, 80);
  RunNotePanel();
  EXPECT_EQ(editChart.notes[0].time, 100);
}

TEST(EditorInput, HoldCountersCountUpAndResetOnRelease) {
  std::int32_t counter = 0;
  StepHoldCounter(&counter, true);
  EXPECT_TRUE(Pressed(counter));
  for (int i = 0; i < 30; i++) StepHoldCounter(&counter, true);
  EXPECT_EQ(counter, 31);
  EXPECT_TRUE(Repeating(counter));
  StepHoldCounter(&counter, false);
  EXPECT_EQ(counter, 0);
  EXPECT_FALSE(Held(counter));
}

TEST(EditorInput, OnlyLeftModifiersCount) {
  ResetEditorState();
  Frame({kit::KeyRCtrl, kit::KeyRShift, kit::KeyRAlt});
  EXPECT_FALSE(CtrlHeld());
  EXPECT_FALSE(ShiftHeld());
  EXPECT_FALSE(AltHeld());
  Frame({kit::KeyLCtrl, kit::KeyLShift, kit::KeyLAlt});
  EXPECT_TRUE(CtrlHeld());
  EXPECT_TRUE(ShiftHeld());
  EXPECT_TRUE(AltHeld());
}
