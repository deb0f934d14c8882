// editor_timeline_test.cpp -- the beat grid, snapping and mouse editing on the timeline
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "editor.h"
#include "kit.h"
#include "support/grid_reference.h"

namespace {

struct Timeline : ::testing::Test {
  void SetUp() override { ResetEditorState(); }
};

void SetNotes(const std::vector<EditNote>& notes) {
  editChart.count = 0;
  for (const EditNote& n : notes) editChart.notes[editChart.count++] = n;
}

// One frame of input and the edit-area handler, as the frame loop runs it.
void Frame(int x, int y, bool left, std::set<int> keys = {}, bool right = false, int wheel = 0) {
  for (int code = 0; code < kScanCodes; code++) {
    StepHoldCounter(&editorInput.keys[code], keys.count(code) > 0);
  }
  StepHoldCounter(&editorInput.left, left);
  StepHoldCounter(&editorInput.right, right);
  editorInput.pointerX = x;
  editorInput.pointerY = y;
  editorInput.wheel = wheel;
  RunEditArea();
}

// The screen y of time t with the cursor at c.
int YOf(int t, int c = 0) { return c - t + kJudgeLineY; }

std::vector<int> LineTimes(const GridSettings& g, int cursor, int lowTime, int highTime) {
  std::vector<int> times;
  GridLines(cursor, g, [&](int y, GridLineKind) {
    int t = TimeAtY(cursor, y);
    if (t >= lowTime && t <= highTime) times.push_back(t);
    return true;
  });
  return times;
}

}  // namespace

TEST_F(Timeline, GridLinesFallWhereTheSettingsPutThem) {
  struct Case {
    const char* name;
    std::int32_t grid[5];    // B, O, BPM, D, S
    std::vector<int> times;  // lines in 0..150
  };
  const Case cases[] = {
      {"a line a beat at 60 BPM", {4, 0, 60, 1, 1}, {0, 100}},
      {"offset 30 moves the grid later", {4, 30, 60, 1, 1}, {30, 130}},
      {"division 2 and sub-division 2 give 25 ticks",
       {4, 0, 60, 2, 2},
       {0, 25, 50, 75, 100, 125, 150}},
      {"120 BPM gives 50 ticks", {3, 0, 120, 1, 1}, {0, 50, 100, 150}},
      {"config values below 1 count as 1", {0, 0, 0, -4, 0}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridSettings g;
    g.beatsPerMeasure = c.grid[0];
    g.offset = c.grid[1];
    g.bpm = c.grid[2];
    g.division = c.grid[3];
    g.subDivision = c.grid[4];
    EXPECT_EQ(LineTimes(g, 0, 0, 150), c.times);
  }
}

TEST_F(Timeline, GridLinesOfTheStripAreTheLinesTheRulesGive) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    const ReferenceGrid want = MakeReferenceGrid(c.cursor, c.grid);
    std::set<int> got;
    GridLines(c.cursor, c.grid, [&](int y, GridLineKind) {
      if (y >= 16 && y <= 463) got.insert(y);
      return true;
    });
    std::set<int> rules;
    for (std::int64_t y : want.rows) {
      if (y >= 16 && y <= 463) rules.insert(static_cast<int>(y));
    }
    EXPECT_EQ(got, rules);
  }
}

// Snapping looks at short stretches below the pointer: however short, a stretch gets every
// line in it, also the ones that the truncations put a pixel below the line that follows them.
TEST_F(Timeline, AStretchOfRowsGetsEveryLineInIt) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    const ReferenceGrid want = MakeReferenceGrid(c.cursor, c.grid);
    int wrong = 0;
    for (int top = -50; top <= 700 && wrong < 5; top++) {
      for (int height : {0, 3}) {
        const int bottom = top + height;
        std::set<std::int64_t> got;
        GridLinesBetween(c.cursor, c.grid, top, bottom, [&](int y, GridLineKind) {
          if (y >= top && y <= bottom) got.insert(y);
          return true;
        });
        const std::set<std::int64_t> rules(
            std::lower_bound(want.rows.begin(), want.rows.end(), top),
            std::upper_bound(want.rows.begin(), want.rows.end(), bottom));
        if (got != rules) {
          ADD_FAILURE() << "rows " << top << ".." << bottom;
          wrong++;
        }
      }
    }
  }
}

TEST_F(Timeline, SnappingTakesTheNearestLineBelowTheRulesGiveAtEveryRow) {
  for (const GridCase& c : kGridCases) {
    SCOPED_TRACE(c.name);
    const ReferenceGrid want = MakeReferenceGrid(c.cursor, c.grid);
    int wrong = 0;
    for (int y = -100; y <= 900 && wrong < 5; y++) {
      const std::int64_t rules = ReferenceSnap(want, y);
      const int got = SnappedLineY(c.cursor, c.grid, y);
      if (got != rules) {
        ADD_FAILURE() << "pointer y " << y << ": " << got << ", rules " << rules;
        wrong++;
      }
    }
  }
}

TEST_F(Timeline, SnappingTakesTheNearestLineStrictlyBelow) {
  struct Case {
    const char* name;
    GridSettings grid;
    int cursor;
    int pointerTime;
    int snapped;
  };
  const Case cases[] = {
      {"between lines", {4, 0, 60, 1, 1}, 0, 250, 200},
      {"on a line goes to the one below", {4, 0, 60, 1, 1}, 0, 200, 100},
      {"offset 30", {4, 30, 60, 1, 1}, 0, 250, 230},
      {"25-tick grid", {4, 0, 60, 2, 2}, 0, 260, 250},
      {"cursor moved", {4, 0, 60, 1, 1}, 1234, 1380, 1300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int y = SnappedLineY(c.cursor, c.grid, YOf(c.pointerTime, c.cursor));
    EXPECT_EQ(TimeAtY(c.cursor, y), c.snapped);
  }
}

TEST_F(Timeline, AClickSavesTheSnappedTimeAtFineDivisionsAndWhereMeasuresMeet) {
  struct Case {
    const char* name;
    GridSettings grid;
    int cursor;
    int pointerY;
    int time;
  };
  const Case cases[] = {
      // A line on every tick: the click lands one tick below the pointer.
      {"panel 65536", {4, 0, 60, 16384, 1}, 0, YOf(116), 115},
      {"panel 262144", {4, 0, 60, 65536, 1}, 1000, YOf(1116, 1000), 1115},
      // The fourth measure starts on y 73, a pixel below the last sub-division line before it.
      {"where two measures meet", {4, 0, 280, 8, 2}, 0, 72, 343},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditorState();
    gridSettings = c.grid;
    CursorTime = ResumeTime = c.cursor;
    Frame(80, c.pointerY, false);
    Frame(80, c.pointerY, true);
    Frame(80, c.pointerY, false);
    ASSERT_EQ(editChart.count, 1);
    EXPECT_EQ(editChart.notes[0].time, c.time);
  }
}

// Grids whose lines lie closer than a pixel, up to the largest settings a config file can
// hold: every row of the strip is a line, so a pointer snaps to the row below it, and the work
// stays within the rows of the strip.
TEST_F(Timeline, GridsFinerThanAPixelFillEveryRowAtBoundedCost) {
  struct Case {
    const char* name;
    GridSettings grid;
    int cursor;
  };
  constexpr std::int32_t kMost = 2147483647;
  const Case cases[] = {
      {"panel 65536", {4, 0, 60, 16384, 1}, 0},
      {"panel 262144", {4, 0, 60, 65536, 1}, 1000},
      {"long measures, every setting fine", {1000, 0, 1, 1 << 16, 1000}, 0},
      {"the largest settings", {kMost, 0, kMost, kMost, kMost}, kMost},
      {"the lowest offset", {1, -kMost - 1, 1, 1 << 16, kMost}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<int> rows;
    long visits = 0;
    GridLines(c.cursor, c.grid, [&](int y, GridLineKind) {
      rows.insert(y);
      visits++;
      return true;
    });
    int missing = 0;
    for (int y = 16; y <= 463; y++) missing += rows.count(y) == 0 ? 1 : 0;
    EXPECT_EQ(missing, 0) << "rows of the strip without a line";
    EXPECT_LE(visits, kMaxGridLines);
    int wrong = 0;
    for (int y = 17; y <= 470; y++) wrong += SnappedLineY(c.cursor, c.grid, y) != y + 1 ? 1 : 0;
    EXPECT_EQ(wrong, 0) << "pointer rows not snapped to the row below";
  }
}

TEST_F(Timeline, BelowTheLowestLineThePointerItselfIsUsed) {
  GridSettings g;
  EXPECT_EQ(SnappedLineY(0, g, 2000), 2000);
}

TEST_F(Timeline, HoverLaneAndBoxColumnFollowThePointerX) {
  struct Case {
    int x, lane, column;
  };
  const Case cases[] = {{16, 1, 0},  {47, 1, 0},  {48, 2, 1},   {111, 3, 2}, {144, 5, 4},
                        {175, 5, 4}, {176, 0, 5}, {400, 0, 5},  {15, 0, 0},  {-16, 0, 0},
                        {-17, 0, 0}, {-48, 0, 0}, {-500, 0, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(HoverLane(c.x), c.lane) << "x " << c.x;
    EXPECT_EQ(BoxColumn(c.x), c.column) << "x " << c.x;
  }
}

TEST_F(Timeline, PressAndReleaseNextFramePlacesATapAtThePendingStart) {
  Frame(80, YOf(250), false);
  EXPECT_EQ(placement.pendingStart, 200);
  Frame(80, YOf(250), true);
  Frame(80, YOf(250), false);
  ASSERT_EQ(editChart.count, 1);
  EXPECT_EQ(editChart.notes[0].time, 200);
  EXPECT_EQ(editChart.notes[0].lane, 3);
  EXPECT_EQ(editChart.notes[0].length, 0);
  EXPECT_EQ(Selection.order, (std::vector<int>{0}));
  EXPECT_EQ(FocusIndex, 0);
  EXPECT_FALSE(placement.placing);
}

TEST_F(Timeline, DraggingUpMakesAHoldNoteEndingOnTheGrid) {
  Frame(80, YOf(250), false);
  Frame(80, YOf(250), true);
  Frame(90, YOf(280), true);
  Frame(60, YOf(310), true);
  EXPECT_EQ(editChart.notes[0].lane, 2) << "the lane follows the pointer";
  Frame(60, YOf(310), false);
  ASSERT_EQ(editChart.count, 1);
  EXPECT_EQ(editChart.notes[0].time, 200);
  EXPECT_EQ(editChart.notes[0].length, 100);
}

TEST_F(Timeline, AltLeavesTheEndUnsnappedAndAHeldLeavesTheStartUnsnapped) {
  Frame(80, YOf(250), false, {kit::KeyA});
  EXPECT_EQ(placement.pendingStart, 250);
  Frame(80, YOf(250), true);
  Frame(80, YOf(333), true, {kit::KeyLAlt});
  Frame(80, YOf(333), false);
  EXPECT_EQ(editChart.notes[0].time, 250);
  EXPECT_EQ(editChart.notes[0].length, 83);
}

TEST_F(Timeline, DraggingDownGivesATap) {
  Frame(80, YOf(250), false);
  Frame(80, YOf(250), true);
  Frame(80, YOf(120), true);
  Frame(80, YOf(120), false);
  EXPECT_EQ(editChart.notes[0].length, 0);
}

TEST_F(Timeline, ANoteAtTheTimeOfALowerLaneComesAfterItOnceSorted) {
  SetNotes({{200, 4, 0}, {300, 1, 0}});
  Frame(50, YOf(250), false);
  Frame(50, YOf(250), true);
  Frame(50, YOf(250), false);
  ASSERT_EQ(editChart.count, 3);
  EXPECT_EQ(editChart.notes[0].lane, 2);
  EXPECT_EQ(editChart.notes[1].lane, 4);
  EXPECT_EQ(Selection.order, (std::vector<int>{0}));
}

TEST_F(Timeline, AFullChartPlacesNothing) {
  for (int i = 0; i < kMaxEditNotes; i++) editChart.notes[i] = {i, 1, 0};
  editChart.count = kMaxEditNotes;
  Frame(80, YOf(5000), false);
  Frame(80, YOf(5000), true);
  Frame(80, YOf(5100), true);
  Frame(80, YOf(5100), false);
  EXPECT_EQ(editChart.count, kMaxEditNotes);
  EXPECT_EQ(editChart.notes[kMaxEditNotes - 1].time, kMaxEditNotes - 1);
  EXPECT_FALSE(placement.placing);
}

TEST_F(Timeline, OutsideTheEditAreaNothingHappens) {
  Frame(230, YOf(250), false);
  Frame(230, YOf(250), true);
  EXPECT_EQ(editChart.count, 0);
  Frame(80, 16, true);
  EXPECT_EQ(editChart.count, 0);
  SeekDragging = true;
  Frame(80, YOf(250), false);
  Frame(80, YOf(250), true);
  EXPECT_EQ(editChart.count, 0);
}

TEST_F(Timeline, RightClickSelectsTheNearestNoteOfTheLane) {
  SetNotes({{100, 2, 0}, {150, 2, 100}, {1000, 2, 0}, {240, 3, 0}});
  // Time 240: note 1's tail (250) is 10 away, note 0 is 140 away.
  Frame(50, YOf(240), false, {}, true);
  EXPECT_EQ(Selection.order, (std::vector<int>{1}));
  EXPECT_EQ(FocusIndex, 1);
  // Without Ctrl a click on the selected note leaves nothing selected.
  Frame(50, YOf(240), false, {});
  Frame(50, YOf(240), false, {}, true);
  EXPECT_TRUE(Selection.order.empty());
  // Far away it still picks the nearest.
  CursorTime = 100000;
  Frame(50, 400, false, {});
  Frame(50, 400, false, {}, true);
  EXPECT_EQ(Selection.order, (std::vector<int>{2}));
}

TEST_F(Timeline, CtrlRightClickAddsAndRemovesButKeepsTheLastNote) {
  SetNotes({{100, 2, 0}, {200, 3, 0}});
  const int ctrl = kit::KeyLCtrl;
  Frame(50, YOf(100), false, {ctrl}, true);
  Frame(80, YOf(200), false, {ctrl});
  Frame(80, YOf(200), false, {ctrl}, true);
  EXPECT_EQ(Selection.order, (std::vector<int>{0, 1}));
  Frame(50, YOf(100), false, {ctrl});
  Frame(50, YOf(100), false, {ctrl}, true);
  EXPECT_EQ(Selection.order, (std::vector<int>{1}));
  Frame(80, YOf(200), false, {ctrl});
  Frame(80, YOf(200), false, {ctrl}, true);
  EXPECT_EQ(Selection.order, (std::vector<int>{1}));
}

TEST_F(Timeline, RightClickInALaneWithoutNotesChangesNothing) {
  SetNotes({{100, 2, 0}});
  AddToSelection(0);
  Frame(150, YOf(100), false, {}, true);
  EXPECT_EQ(Selection.order, (std::vector<int>{0}));
}

TEST_F(Timeline, BoxSelectionTakesTheNotesItSpans) {
  SetNotes({{200, 0, 0},
            {200, 1, 0},
            {200, 2, 0},
            {200, 3, 0},
            {200, 4, 0},
            {200, 5, 0},
            {350, 3, 0},
            {90, 2, 200}});
  const int ctrl = kit::KeyLCtrl;
  Frame(50, YOf(100), false, {ctrl});
  Frame(50, YOf(100), true, {ctrl});
  EXPECT_TRUE(boxSelect.active);
  Frame(140, YOf(300), true, {ctrl});
  EXPECT_EQ(editChart.count, 8) << "no placement on a box press";
  Frame(140, YOf(300), false, {ctrl});
  EXPECT_FALSE(boxSelect.active);
  EXPECT_EQ(Selection.order, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(FocusIndex, 4);

  // Reaching column 5 takes the bar lines too; Shift removes instead.
  Frame(200, YOf(150), false, {ctrl});
  Frame(200, YOf(150), true, {ctrl});
  Frame(150, YOf(250), false, {ctrl});
  EXPECT_EQ(Selection.order, (std::vector<int>{2, 3, 4, 0, 5}));
  Frame(120, YOf(150), false, {ctrl});
  Frame(120, YOf(150), true, {ctrl});
  Frame(90, YOf(250), false, {ctrl, kit::KeyLShift});
  EXPECT_EQ(Selection.order, (std::vector<int>{2, 0, 5}));
  EXPECT_EQ(FocusIndex, 5);
}

TEST_F(Timeline, WheelScrollsTenTicksOrOneWithShiftButNotWhilePlaying) {
  Frame(100, 200, false, {}, false, 3);
  EXPECT_EQ(CursorTime, 30);
  Frame(100, 200, false, {kit::KeyLShift}, false, 2);
  EXPECT_EQ(CursorTime, 32);
  EXPECT_EQ(ResumeTime, 32);
  Frame(100, 200, false, {}, false, -10);
  EXPECT_EQ(CursorTime, 0);
  playing = true;
  Frame(100, 200, false, {}, false, 5);
  EXPECT_EQ(CursorTime, 0);
}

TEST_F(Timeline, GridSettingsRowsStepAndStayAtLeastOne) {
  auto row = [](int y, bool left, bool right) {
    StepHoldCounter(&editorInput.left, left);
    StepHoldCounter(&editorInput.right, right);
    editorInput.pointerX = 600;
    editorInput.pointerY = y;
    RunGridSettingsRows();
    StepHoldCounter(&editorInput.left, false);
    StepHoldCounter(&editorInput.right, false);
  };
  row(170, true, false);
  EXPECT_EQ(gridSettings.beatsPerMeasure, 5);
  for (int i = 0; i < 6; i++) row(170, false, true);
  EXPECT_EQ(gridSettings.beatsPerMeasure, 1);
  row(200, false, true);
  EXPECT_EQ(gridSettings.offset, -1);
  row(230, true, false);
  EXPECT_EQ(gridSettings.bpm, 61);
  row(260, true, false);
  row(260, true, false);
  EXPECT_EQ(gridSettings.division, 4);
  row(260, false, true);
  row(260, false, true);
  row(260, false, true);
  EXPECT_EQ(gridSettings.division, 1);
  for (int i = 0; i < 40; i++) row(260, true, false);
  EXPECT_EQ(gridSettings.division, kMaxDivision);
  row(300, false, true);
  EXPECT_EQ(gridSettings.subDivision, 1);
}

TEST_F(Timeline, ConfigValuesBelowOneStayUntilTheirRowIsUsed) {
  struct BelowOneCase {
    const char* name;
    std::int32_t GridSettings::*setting;
    int rowY;
    std::int32_t loaded;
    bool left;
    std::int32_t afterUse;
  };
  const BelowOneCase cases[] = {
      {"beats 0, +1", &GridSettings::beatsPerMeasure, 170, 0, true, 1},
      {"beats -5, +1", &GridSettings::beatsPerMeasure, 170, -5, true, 1},
      {"tempo 0, -1", &GridSettings::bpm, 230, 0, false, 1},
      {"division 0, doubled", &GridSettings::division, 260, 0, true, 1},
      {"division -3, halved", &GridSettings::division, 260, -3, false, 1},
      {"division far below, doubled", &GridSettings::division, 260, -kLargestValue, true, 1},
      {"sub-division -2, +1", &GridSettings::subDivision, 300, -2, true, 1},
  };
  for (const BelowOneCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEditorState();
    gridSettings.*c.setting = c.loaded;
    // Frames with the pointer elsewhere, or over the row with no button, change nothing.
    for (int y : {120, c.rowY}) {
      editorInput.pointerX = 600;
      editorInput.pointerY = y;
      RunGridSettingsRows();
      EXPECT_EQ(gridSettings.*c.setting, c.loaded);
    }
    StepHoldCounter(c.left ? &editorInput.left : &editorInput.right, true);
    RunGridSettingsRows();
    EXPECT_EQ(gridSettings.*c.setting, c.afterUse);
  }
}
