// editor_selection_scene_test.cpp -- mirror and the grid-step and lane moves of the selection,
// against a model of what each should do, and one step of the edit history each
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "chart.h"
#include "editor.h"
#include "kit.h"
#include "support/editor_player.h"
#include "support/scene_fixture.h"

namespace {

using scenetest::Chord;
using scenetest::ReleaseAll;
using scenetest::Step;

class EditorFolder : public testing::Environment {
 public:
  void SetUp() override {
    scenetest::MakeEditorFolder("kestrune_editor_selection_scene");
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    StartEditor();
  }
  void TearDown() override { kit::Shutdown(); }
};

const testing::Environment* const folder = testing::AddGlobalTestEnvironment(new EditorFolder);

struct Model {
  std::vector<EditNote> notes;
  std::vector<bool> selected;
};

// The chart as (time, lane, length, selected) in time and lane order.
std::vector<std::vector<int>> Rows(const Model& m) {
  std::vector<std::vector<int>> rows;
  for (std::size_t i = 0; i < m.notes.size(); i++) {
    const EditNote& n = m.notes[i];
    rows.push_back({n.time, n.lane, n.length, m.selected[i] ? 1 : 0});
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

Model Chart() {
  Model m;
  for (int i = 0; i < editChart.count; i++) {
    m.notes.push_back(editChart.notes[i]);
    m.selected.push_back(IsSelected(i));
  }
  return m;
}

// A grid of 25 ticks (60 BPM, four lines a beat) from offset 10: the line after t and before it.
std::int32_t LineAfter(std::int32_t t) { return ((t - 10) / 25 + 1) * 25 + 10; }
std::int32_t LineBefore(std::int32_t t) {
  const std::int32_t k = (t - 10 + 24) / 25 - 1;
  return k * 25 + 10;
}

struct EditorSelection : testing::Test {
  void SetUp() override {
    ReleaseAll();
    Step();
    ResetEditorState();
    gridSettings.offset = 10;
    gridSettings.division = 4;
    // Notes on and off the grid, a chord, a bar line and a long note; every other one selected.
    const std::vector<EditNote> notes = {{35, 1, 0},  {35, 3, 0},  {60, 0, 0},  {72, 2, 40},
                                         {110, 5, 0}, {160, 4, 0}, {185, 1, 0}, {300, 5, 10}};
    editChart.count = 0;
    for (const EditNote& n : notes) editChart.notes[editChart.count++] = n;
    for (int i = 0; i < editChart.count; i += 2) AddToSelection(i);
    AddToSelection(7);
    ForgetEditHistory();
    ChartSaved();
    start = Chart();
  }
  // The model after `change` of each selected note, sorted as the chart.
  Model Expect(void (*change)(EditNote*)) const {
    Model m = start;
    for (std::size_t i = 0; i < m.notes.size(); i++) {
      if (m.selected[i]) change(&m.notes[i]);
    }
    return m;
  }
  void ExpectOneUndoStepBack() {
    EXPECT_EQ(UndoStepCount(), 1);
    Chord({kit::KeyLCtrl, kit::KeyZ});
    EXPECT_EQ(Rows(Chart()), Rows(start));
  }
  Model start;
};

}  // namespace

TEST_F(EditorSelection, MMirrorsTheSelectedPlayLanes) {
  Chord({kit::KeyM});
  EXPECT_EQ(Rows(Chart()), Rows(Expect([](EditNote* n) {
              if (n->lane >= 1) n->lane = 6 - n->lane;
            })));
  ExpectOneUndoStepBack();
  // Every lane at once.
  SelectAllNotes();
  start = Chart();
  Chord({kit::KeyM});
  EXPECT_EQ(Rows(Chart()), Rows(Expect([](EditNote* n) {
              if (n->lane >= 1) n->lane = 6 - n->lane;
            })));
  ExpectOneUndoStepBack();
}

TEST_F(EditorSelection, CtrlUpAndDownMoveEachSelectedNoteToTheNextGridLine) {
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  Chord({kit::KeyUp});
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  EXPECT_EQ(Rows(Chart()), Rows(Expect([](EditNote* n) { n->time = LineAfter(n->time); })));
  ExpectOneUndoStepBack();
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  Chord({kit::KeyDown});
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  EXPECT_EQ(Rows(Chart()), Rows(Expect([](EditNote* n) { n->time = LineBefore(n->time); })));
  ExpectOneUndoStepBack();
}

TEST_F(EditorSelection, AHeldMoveIsOneStep) {
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  kit::ScriptSetKey(kit::KeyUp, true);
  Step(kRepeatDelay + 3);  // the press, then three repeats
  kit::ScriptSetKey(kit::KeyUp, false);
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  Step();
  EXPECT_EQ(Rows(Chart()), Rows(Expect([](EditNote* n) {
              for (int k = 0; k < 4; k++) n->time = LineAfter(n->time);
            })));
  ExpectOneUndoStepBack();
}

TEST_F(EditorSelection, LanesMoveOnlyWhenEverySelectedPlayNoteFits) {
  // Lanes 1 and 5 selected: neither way moves anything.
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  Chord({kit::KeyRight});
  Chord({kit::KeyLeft});
  EXPECT_EQ(Rows(Chart()), Rows(start));
  EXPECT_EQ(UndoStepCount(), 0);
  // The two lane 5 notes and the bar line: left moves the notes, the bar line stays.
  ClearSelection();
  for (int i : {2, 4, 7}) AddToSelection(i);
  start = Chart();
  Chord({kit::KeyLeft});
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  EXPECT_EQ(Rows(Chart()), Rows(Expect([](EditNote* n) {
              if (n->lane >= 1) n->lane -= 1;
            })));
  ExpectOneUndoStepBack();
}
