// editor_zoom_scene_test.cpp -- the timeline's zoom (keys, Ctrl+wheel, the rows of notes and grid,
// the pointer's ticks) and the drag of the selection, through the frame loop
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "chart.h"
#include "editor.h"
#include "kit.h"
#include "support/editor_player.h"
#include "support/scene_fixture.h"

namespace {

using scenetest::Chord;
using scenetest::Click;
using scenetest::ReleaseAll;
using scenetest::Step;
using scenetest::TraceHas;

class EditorFolder : public testing::Environment {
 public:
  void SetUp() override {
    scenetest::MakeEditorFolder("kestrune_editor_zoom_scene");
    kit::ScriptedOptions options;
    options.trace = true;
    kit::UseScriptedDriver(options);
    StartEditor();
  }
  void TearDown() override { kit::Shutdown(); }
};

const testing::Environment* const folder = testing::AddGlobalTestEnvironment(new EditorFolder);

// Pixels a tick of each zoom step, the steps' own numbers.
const double kZooms[] = {0.25, 0.5, 1, 2, 4};

// The head of a note in a play lane as the timeline draws it, its bottom row at y.
std::string HeadAt(int lane, int y) {
  static const char* const kColours[] = {"", "ff0000", "ff4000", "ffff00", "00ff00", "0000ff"};
  const int x = kLaneSpacing * lane;
  return "DrawBox x1=" + std::to_string(x - 3) + " y1=" + std::to_string(y - 5) +
         " x2=" + std::to_string(x + 3) + " y2=" + std::to_string(y) + " col=" + kColours[lane] +
         " fill=1";
}

std::string GridLineAt(int y, const char* colour) {
  const std::string row = std::to_string(y);
  return "DrawLine x1=16 y1=" + row + " x2=224 y2=" + row + " col=" + colour;
}

// The row a tick is drawn on at `zoom` pixels a tick, from the judgement line.
int RowAt(double zoom, int cursor, int tick) {
  return kJudgeLineY - static_cast<int>(std::floor((tick - cursor) * zoom));
}

void SetChart(const std::vector<EditNote>& notes) {
  editChart.count = 0;
  for (const EditNote& n : notes) editChart.notes[editChart.count++] = n;
  ClearSelection();
  ForgetEditHistory();
  ChartSaved();
}

std::vector<std::vector<int>> Rows() {
  std::vector<std::vector<int>> rows;
  for (int i = 0; i < editChart.count; i++) {
    const EditNote& n = editChart.notes[i];
    rows.push_back({n.time, n.lane, n.length, IsSelected(i) ? 1 : 0});
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void CtrlChord(int key) {
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  Chord({key});
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  Step();
}

void ZoomTo(double zoom) {
  const int step =
      static_cast<int>(std::find(std::begin(kZooms), std::end(kZooms), zoom) - std::begin(kZooms));
  SetZoomStep(step);
  ASSERT_EQ(ZoomPixelsPerTick(), zoom);
}

struct EditorZoom : testing::Test {
  void SetUp() override {
    ReleaseAll();
    kit::ScriptSetMouse(600, 470);
    Step();
    ResetEditorState();
    // 60 BPM, four lines a beat: a grid line every 25 ticks from 0, a measure every 400.
    gridSettings.division = 4;
    kit::ClearTrace();
  }
};

}  // namespace

TEST_F(EditorZoom, KeysStepTheZoomAndStopAtAQuarterAndFourPixels) {
  struct KeyCase {
    int key;
    double after;
  };
  // From 1 pixel a tick: up twice to 4 and no further, down to 0.25 and no further, back to 1.
  const KeyCase cases[] = {{kit::KeyEquals, 2},   {kit::KeyEquals, 4},   {kit::KeyAdd, 4},
                           {kit::KeyMinus, 2},    {kit::KeyMinus, 1},    {kit::KeySubtract, 0.5},
                           {kit::KeyMinus, 0.25}, {kit::KeyMinus, 0.25}, {kit::Key0, 1}};
  EXPECT_EQ(ZoomPixelsPerTick(), 1.0);
  CursorTime = 700;
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    CtrlChord(c.key);
    EXPECT_EQ(ZoomPixelsPerTick(), c.after);
    EXPECT_EQ(CursorTime, 700);
  }
  // Without Ctrl the keys do nothing to it.
  CtrlChord(kit::KeyMinus);
  Chord({kit::KeyEquals});
  EXPECT_EQ(ZoomPixelsPerTick(), 0.5);
  // A load keeps the view as it is.
  Chord({kit::KeyLCtrl, kit::KeyO});
  EXPECT_EQ(ZoomPixelsPerTick(), 0.5);
}

TEST_F(EditorZoom, CtrlWheelOverTheTimelineZoomsAndThePlainWheelStillScrolls) {
  CursorTime = 500;
  kit::ScriptSetMouse(100, 200);
  Step();
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  kit::ScriptAddWheel(1);
  Step();
  EXPECT_EQ(ZoomPixelsPerTick(), 2.0);
  kit::ScriptAddWheel(-3);
  Step();
  EXPECT_EQ(ZoomPixelsPerTick(), 0.25);
  EXPECT_EQ(CursorTime, 500) << "Ctrl+wheel does not scroll";
  // Over the note list Ctrl+wheel is the list's.
  kit::ScriptSetMouse(300, 200);
  Step();
  kit::ScriptAddWheel(2);
  Step();
  EXPECT_EQ(ZoomPixelsPerTick(), 0.25);
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  kit::ScriptSetMouse(100, 200);
  Step();
  kit::ScriptAddWheel(2);
  Step();
  EXPECT_EQ(CursorTime, 580) << "the wheel scrolls 10 pixels (40 ticks) a notch";
  EXPECT_EQ(ZoomPixelsPerTick(), 0.25);
}

TEST_F(EditorZoom, AWheelNotchScrollsTenPixelsAtEveryZoomAndShiftOne) {
  struct WheelCase {
    double zoom;
    bool shift;
    int ticks;  // a notch
  };
  // 10 pixels a notch (Shift: 1) in whole ticks, at least 1; at 1 pixel a tick 10 and 1 as ever.
  const WheelCase cases[] = {{0.25, false, 40}, {0.25, true, 4}, {0.5, false, 20}, {0.5, true, 2},
                             {1, false, 10},    {1, true, 1},    {2, false, 5},    {2, true, 1},
                             {4, false, 3},     {4, true, 1}};
  kit::ScriptSetMouse(100, 200);
  Step();
  for (const WheelCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.zoom) + (c.shift ? " shift" : ""));
    ZoomTo(c.zoom);
    CursorTime = 1000;
    ResumeTime = 1000;
    kit::ScriptSetKey(kit::KeyLShift, c.shift);
    Step();
    kit::ScriptAddWheel(3);
    Step();
    EXPECT_EQ(CursorTime, 1000 + 3 * c.ticks);
    kit::ScriptAddWheel(-1);
    Step();
    EXPECT_EQ(CursorTime, 1000 + 2 * c.ticks);
    kit::ScriptSetKey(kit::KeyLShift, false);
  }
}

TEST_F(EditorZoom, TheCursorsTickStaysOnTheJudgementLineAndTheRestScales) {
  const int cursor = 500;
  SetChart({{cursor, 2, 0}, {cursor + 40, 3, 0}, {cursor - 10, 4, 0}, {cursor + 60, 5, 80}});
  CursorTime = cursor;
  for (double zoom : kZooms) {
    SCOPED_TRACE(zoom);
    ZoomTo(zoom);
    kit::ClearTrace();
    Step();
    EXPECT_EQ(CursorTime, cursor);
    EXPECT_TRUE(TraceHas(HeadAt(2, kJudgeLineY)));
    EXPECT_TRUE(TraceHas(HeadAt(3, RowAt(zoom, cursor, cursor + 40))));
    EXPECT_TRUE(TraceHas(HeadAt(4, RowAt(zoom, cursor, cursor - 10))));
    // The long note's body from its end's row down to its head's.
    const int head = RowAt(zoom, cursor, cursor + 60);
    const int end = std::max(RowAt(zoom, cursor, cursor + 140), -kEditorHeight);
    EXPECT_TRUE(TraceHas("x1=157 y1=" + std::to_string(end) + " x2=163 y2=" + std::to_string(head) +
                         " t=1"));
    // The beat lines at the cursor and a beat later (division lines at 4 a beat).
    EXPECT_TRUE(TraceHas(GridLineAt(kJudgeLineY, "004000")));
    EXPECT_TRUE(TraceHas(GridLineAt(RowAt(zoom, cursor, cursor + 100), "004000")));
    // The zoom stands under the rate, unless it is 1 pixel a tick.
    char readout[96] = {};
    std::snprintf(readout, sizeof readout, "x=%d.00 y=%d.00 col=a0e0ff edge=000000 text=x%g",
                  kZoomReadoutX, kZoomReadoutY, zoom);
    EXPECT_EQ(TraceHas(readout), zoom != 1) << readout;
    EXPECT_EQ(TraceHas("col=a0e0ff"), zoom != 1);
  }
}

TEST_F(EditorZoom, AClickAtAnyZoomPlacesTheNoteOnTheGridLineBelowThePointer) {
  // Pointer rows across the strip; the note goes to the latest line of 25 ticks whose row lies
  // below the pointer's.
  const int pointerRows[] = {400, 397, 391, 300, 120, 30};
  const int cursor = 300;
  for (double zoom : kZooms) {
    for (int y : pointerRows) {
      SCOPED_TRACE(std::to_string(zoom) + " row " + std::to_string(y));
      ResetEditorState();
      gridSettings.division = 4;
      CursorTime = cursor;
      ZoomTo(zoom);
      Step();
      int want = 0;
      for (int t = 0; t < 100000; t += 25) {
        if (kJudgeLineY - (t - cursor) * zoom > y) want = t;
      }
      Click(kLaneSpacing * 3, y);
      ASSERT_EQ(editChart.count, 1);
      EXPECT_EQ(editChart.notes[0].time, want);
      EXPECT_EQ(editChart.notes[0].lane, 3);
      EXPECT_EQ(editChart.notes[0].length, 0);
      // Drawn on the row of its tick, where its grid line is.
      kit::ClearTrace();
      Step();
      EXPECT_TRUE(TraceHas(HeadAt(3, RowAt(zoom, cursor, want))));
    }
  }
}

TEST_F(EditorZoom, RightClickAndTheBoxFindNotesThroughTheZoom) {
  ZoomTo(0.25);
  CursorTime = 0;
  SetChart({{400, 2, 0}, {800, 2, 0}, {1200, 4, 0}});
  // Right click on row 216 (tick 800 at 0.25) takes the note at 800, not the one at 400.
  kit::ScriptSetMouse(kLaneSpacing * 2, RowAt(0.25, 0, 800));
  Step();
  kit::ScriptSetMouseButton(kit::MouseRight, true);
  Step();
  kit::ScriptSetMouseButton(kit::MouseRight, false);
  Step();
  ASSERT_EQ(Selection.order.size(), 1u);
  EXPECT_EQ(editChart.notes[Selection.order[0]].time, 800);
  // A box from the row of 700 up to the row of 1200 takes 800 and 1200, and not 400.
  ClearSelection();
  kit::ScriptSetKey(kit::KeyLCtrl, true);
  kit::ScriptSetMouse(40, RowAt(0.25, 0, 700));
  Step();
  kit::ScriptSetMouseButton(kit::MouseLeft, true);
  Step();
  kit::ScriptSetMouse(200, RowAt(0.25, 0, 1200));
  Step();
  kit::ScriptSetMouseButton(kit::MouseLeft, false);
  Step();
  kit::ScriptSetKey(kit::KeyLCtrl, false);
  Step();
  EXPECT_EQ(Rows(),
            (std::vector<std::vector<int>>{{400, 2, 0, 0}, {800, 2, 0, 1}, {1200, 4, 0, 1}}));
}

namespace {

// A drag of the left button from (x1, y1) to (x2, y2) over a few frames, still held at the end.
void DragTo(int x1, int y1, int x2, int y2) {
  kit::ScriptSetMouse(x1, y1);
  Step();
  kit::ScriptSetMouseButton(kit::MouseLeft, true);
  Step();
  kit::ScriptSetMouse((x1 + x2) / 2, (y1 + y2) / 2);
  Step();
  kit::ScriptSetMouse(x2, y2);
  Step();
}

void Release() {
  kit::ScriptSetMouseButton(kit::MouseLeft, false);
  Step();
}

// The chart after moving every selected note by (dt, dl) as a drag should.
std::vector<std::vector<int>> Moved(std::vector<std::vector<int>> rows, int dt, int dl) {
  for (std::vector<int>& r : rows) {
    if (r[3] == 0) continue;
    r[0] += dt;
    if (r[1] >= 1) r[1] += dl;
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

TEST_F(EditorZoom, ADragMovesTheSelectionToTheGridAndAcrossLanesAsOneStep) {
  struct DragCase {
    double zoom;
    int pointerTicks;  // how far up the pointer goes, in ticks
    int pointerLanes;  // and across
    int dt;            // what the selection moves
    int dl;
  };
  // The note pressed on (at 210, off the grid by 10) lands on the line nearest where the pointer
  // takes it; the lanes follow the pointer while lanes 2 and 4 can go.
  const DragCase cases[] = {
      {1, 40, 1, 40, 1},        // 250: a line
      {1, 52, 0, 40, 0},        // 262 is nearest 250
      {2, 65, -1, 65, -1},      // 275
      {4, 13, 0, 15, 0},        // 223 nearest 225
      {0.25, 100, 3, 90, 1},    // 310 nearest 300; lane 4 stops at 5
      {0.5, -60, -3, -60, -1},  // 150; lane 2 stops at 1
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.zoom) + " " + std::to_string(c.pointerTicks));
    ResetEditorState();
    gridSettings.division = 4;
    ZoomTo(c.zoom);
    CursorTime = 200;
    SetChart({{100, 1, 0}, {210, 2, 0}, {210, 4, 30}, {260, 0, 0}, {500, 3, 0}});
    for (int i = 1; i <= 3; i++) AddToSelection(i);
    const std::vector<std::vector<int>> start = Rows();
    const int x = kLaneSpacing * 2;
    const int y = RowAt(c.zoom, 200, 210);
    DragTo(x, y, x + kLaneSpacing * c.pointerLanes,
           y - static_cast<int>(std::lround(c.pointerTicks * c.zoom)));
    // Drawn where it would go while held; the chart is not changed yet.
    EXPECT_EQ(Rows(), start);
    kit::ClearTrace();
    Step();
    EXPECT_TRUE(TraceHas(HeadAt(2 + c.dl, RowAt(c.zoom, 200, 210 + c.dt))));
    Release();
    EXPECT_EQ(Rows(), Moved(start, c.dt, c.dl));
    EXPECT_EQ(UndoStepCount(), 1);
    Chord({kit::KeyLCtrl, kit::KeyZ});
    EXPECT_EQ(Rows(), start);
  }
}

TEST_F(EditorZoom, ADragOntoOtherNotesIsRefusedAndSaysSo) {
  struct RefusedCase {
    const char* name;
    int pointerTicks;
    int pointerLanes;
  };
  // The selection: lane 2 at 200 and a long note in lane 3 from 300 to 420. Left in place: lane 2
  // at 250, a long note in lane 4 from 400 to 500, a bar line at 500 and lane 3 at 650.
  const RefusedCase cases[] = {
      {"the tap on the spot of a note", 50, 0},
      {"the tap into a long note's body", 250, 2},
      {"the long note over a long note's head", 50, 1},
      {"the long note over a tap", 250, 0},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditorState();
    gridSettings.division = 4;
    ZoomTo(0.5);
    CursorTime = 150;
    SetChart({{200, 2, 0}, {250, 2, 0}, {300, 3, 120}, {400, 4, 100}, {500, 0, 0}, {650, 3, 0}});
    AddToSelection(0);
    AddToSelection(2);
    const std::vector<std::vector<int>> start = Rows();
    const int y = RowAt(0.5, 150, 200);
    DragTo(kLaneSpacing * 2, y, kLaneSpacing * (2 + c.pointerLanes), y - c.pointerTicks / 2);
    kit::ClearTrace();
    Step();
    EXPECT_TRUE(TraceHas("col=ff0000 fill=0")) << "the moved notes are boxed in red";
    Release();
    EXPECT_EQ(Rows(), start);
    EXPECT_EQ(UndoStepCount(), 0);
    EXPECT_TRUE(SelectionDragRefused());
    kit::ClearTrace();
    Step();
    EXPECT_TRUE(TraceHas("text=重なるため移動しません"));
  }
  // Past them all the move is made, and the message goes after its three seconds.
  Step(200);
  EXPECT_FALSE(SelectionDragRefused());
  const int y = RowAt(0.5, 150, 200);
  DragTo(kLaneSpacing * 2, y, kLaneSpacing * 2, y - 100 / 2);
  Release();
  EXPECT_EQ(Rows(), (std::vector<std::vector<int>>{{250, 2, 0, 0},
                                                   {300, 2, 0, 1},
                                                   {400, 3, 120, 1},
                                                   {400, 4, 100, 0},
                                                   {500, 0, 0, 0},
                                                   {650, 3, 0, 0}}));
  EXPECT_EQ(UndoStepCount(), 1);
}

TEST_F(EditorZoom, PressesOffTheSelectionPlaceNotesAsBeforeAndAStillClickMovesNothing) {
  ZoomTo(2);
  CursorTime = 150;
  SetChart({{200, 2, 0}, {300, 3, 0}});
  AddToSelection(0);
  // A click on the selected note, without a move, leaves everything as it is.
  Click(kLaneSpacing * 2, RowAt(2, 150, 200));
  EXPECT_EQ(Rows(), (std::vector<std::vector<int>>{{200, 2, 0, 1}, {300, 3, 0, 0}}));
  EXPECT_EQ(UndoStepCount(), 0);
  // A press on a note not selected places a note there as it always has: it alone is selected.
  Click(kLaneSpacing * 3, RowAt(2, 150, 300) - 1);
  EXPECT_EQ(Rows(), (std::vector<std::vector<int>>{{200, 2, 0, 0}, {300, 3, 0, 1}}));
  // And on an empty cell: a new note, the only one selected.
  Click(kLaneSpacing * 5, RowAt(2, 150, 250) - 1);
  EXPECT_EQ(Rows(),
            (std::vector<std::vector<int>>{{200, 2, 0, 0}, {250, 5, 0, 1}, {300, 3, 0, 0}}));
}
