// editor_selection_scene_test.cpp -- mirror and the grid-step and lane moves of the selection,
// against a model of what each should do, one step of the edit history each, and the moves that
// would overlap other notes refused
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
using scenetest::TraceHas;

class EditorFolder : public testing::Environment {
 public:
  void SetUp() override {
    scenetest::MakeEditorFolder("kestrune_editor_selection_scene");
    kit::ScriptedOptions options;
    options.trace = true;
    kit::UseScriptedDriver(options);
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

TEST_F(EditorSelection, AKeyMoveOntoOtherNotesIsRefusedWholeAndSaysSo) {
  struct RefusedCase {
    const char* name;
    int key;
    std::vector<EditNote> selected;
    std::vector<EditNote> others;  // left in place
    bool ctrl = true;              // the moves are Ctrl+arrows; mirror is M alone
  };
  // The grid: a line every 25 ticks from 10 (35, 60, 85, 110 ...).
  const RefusedCase cases[] = {
      {"a line later onto a note", kit::KeyUp, {{60, 2, 0}, {60, 4, 0}}, {{85, 2, 0}}},
      {"a line earlier onto a note", kit::KeyDown, {{60, 2, 0}, {60, 4, 0}}, {{35, 4, 0}}},
      {"a lane right onto a note", kit::KeyRight, {{60, 2, 0}, {110, 1, 0}}, {{60, 3, 0}}},
      {"a lane left onto a note", kit::KeyLeft, {{60, 2, 0}, {110, 4, 0}}, {{110, 3, 0}}},
      {"later into a long note's body", kit::KeyUp, {{60, 2, 0}}, {{70, 2, 40}}},
      {"a long note later over a tap", kit::KeyUp, {{60, 3, 30}}, {{100, 3, 0}}},
      {"a lane right into a long note's body", kit::KeyRight, {{85, 2, 0}}, {{60, 3, 50}}},
      {"earlier, a long note's head into a long note's body",
       kit::KeyDown,
       {{85, 5, 20}},
       {{40, 5, 30}}},
      {"two selected notes onto one line", kit::KeyUp, {{40, 2, 0}, {50, 2, 0}}, {}},
      {"mirrored onto a note", kit::KeyM, {{60, 2, 0}, {85, 1, 0}}, {{60, 4, 0}}, false},
      {"mirrored into a long note's body", kit::KeyM, {{70, 1, 0}}, {{60, 5, 30}}, false},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditorState();
    gridSettings.offset = 10;
    gridSettings.division = 4;
    editChart.count = 0;
    for (const EditNote& n : c.selected) editChart.notes[editChart.count++] = n;
    for (const EditNote& n : c.others) editChart.notes[editChart.count++] = n;
    SortChart();
    ClearSelection();
    for (int i = 0; i < editChart.count; i++) {
      for (const EditNote& n : c.selected) {
        if (n.time == editChart.notes[i].time && n.lane == editChart.notes[i].lane) {
          AddToSelection(i);
        }
      }
    }
    ForgetEditHistory();
    ChartSaved();
    start = Chart();
    ASSERT_FALSE(SelectionDragRefused());
    kit::ClearTrace();
    kit::ScriptSetKey(kit::KeyLCtrl, c.ctrl);
    Chord({c.key});
    kit::ScriptSetKey(kit::KeyLCtrl, false);
    EXPECT_EQ(Rows(Chart()), Rows(start)) << "nothing moves";
    EXPECT_EQ(UndoStepCount(), 0);
    EXPECT_TRUE(SelectionDragRefused());
    EXPECT_TRUE(TraceHas("text=重なるため移動しません"));
    EXPECT_TRUE(TraceHas("text=Overlaps other notes: not moved"));
  }
  // The message is drawn on 180 frames, three seconds: two were the press's and release's.
  int shown = 0;
  for (int frame = 0; frame < 200; frame++) {
    kit::ClearTrace();
    Step();
    if (TraceHas("text=重なるため移動しません")) shown++;
  }
  EXPECT_EQ(shown, 178);
  EXPECT_FALSE(SelectionDragRefused());
}

TEST_F(EditorSelection, AFreeKeyMoveBesideOtherNotesIsMadeAsOneStep) {
  // Lane 2 at 60 selected; lane 2 at 110 and lane 3 at 85 stay. A line later and a lane left
  // pass beside them, a step of the edit history each.
  ResetEditorState();
  gridSettings.offset = 10;
  gridSettings.division = 4;
  editChart.count = 0;
  for (const EditNote& n : std::vector<EditNote>{{60, 2, 0}, {85, 3, 0}, {110, 2, 0}}) {
    editChart.notes[editChart.count++] = n;
  }
  ClearSelection();
  AddToSelection(0);
  ForgetEditHistory();
  ChartSaved();
  start = Chart();
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  Chord({kit::KeyUp});
  const std::vector<std::vector<int>> later = {{85, 2, 0, 1}, {85, 3, 0, 0}, {110, 2, 0, 0}};
  EXPECT_EQ(Rows(Chart()), later);
  EXPECT_EQ(UndoStepCount(), 1);
  Chord({kit::KeyLeft});
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  EXPECT_EQ(Rows(Chart()),
            (std::vector<std::vector<int>>{{85, 1, 0, 1}, {85, 3, 0, 0}, {110, 2, 0, 0}}));
  EXPECT_EQ(UndoStepCount(), 2);
  EXPECT_FALSE(SelectionDragRefused());
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_EQ(Rows(Chart()), later);
  Chord({kit::KeyLCtrl, kit::KeyZ});
  EXPECT_EQ(Rows(Chart()), Rows(start));
}
