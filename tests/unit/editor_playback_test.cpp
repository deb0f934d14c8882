// editor_playback_test.cpp -- metronome beats, note list, its scroll bar and the seek bar
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "editor.h"
#include "kit.h"

namespace {

struct Playback : ::testing::Test {
  void SetUp() override { ResetEditorState(); }
};

void SetNotes(const std::vector<EditNote>& notes) {
  editChart.count = 0;
  for (const EditNote& n : notes) editChart.notes[editChart.count++] = n;
}

void Input(int x, int y, bool left, bool right = false, std::set<int> keys = {}, int wheel = 0) {
  for (int code = 0; code < kScanCodes; code++) {
    StepHoldCounter(&editorInput.keys[code], keys.count(code) > 0);
  }
  StepHoldCounter(&editorInput.left, left);
  StepHoldCounter(&editorInput.right, right);
  editorInput.pointerX = x;
  editorInput.pointerY = y;
  editorInput.wheel = wheel;
}

// The clicks of a metronome started at cursor 0 while the cursor runs frame by frame up to
// `until` ticks at 44100 Hz: (beat time passed, 1 accent or 2 beat).
std::vector<std::pair<int, int>> Clicks(int until) {
  playing = true;
  ClickRefTime = 0;
  NextClickTime = NextBeatAfter(0, gridSettings);
  std::vector<std::pair<int, int>> clicks;
  for (long frame = 1;; frame++) {
    CursorTime = static_cast<std::int32_t>(frame * 735 / kTickFrames);
    if (CursorTime > until) break;
    int beat = NextClickTime + gridSettings.offset;
    int click = MetronomeStep();
    if (click != 0) clicks.push_back({beat, click});
  }
  return clicks;
}

}  // namespace

TEST_F(Playback, MetronomeAccentsTheMeasureLines) {
  std::vector<std::pair<int, int>> want = {{100, 2}, {200, 2}, {300, 2}, {400, 1},
                                           {500, 2}, {600, 2}, {700, 2}, {800, 1}};
  EXPECT_EQ(Clicks(820), want);
}

TEST_F(Playback, MetronomeFollowsTheGridOffset) {
  gridSettings.offset = 50;
  std::vector<std::pair<int, int>> want = {{50, 1}, {150, 2}, {250, 2}, {350, 2}, {450, 1}};
  EXPECT_EQ(Clicks(470), want);
}

TEST_F(Playback, MetronomeIsSilentWhenOffOrStopped) {
  playing = true;
  NextClickTime = -1;
  CursorTime = 1000;
  EXPECT_EQ(MetronomeStep(), 0);
  playing = false;
  NextClickTime = 100;
  EXPECT_EQ(MetronomeStep(), 0);
}

TEST_F(Playback, SeekBarMapsItsHeightOntoTheChart) {
  SetNotes({{100, 1, 0}, {800, 2, 96}});
  struct Case {
    int y;
    int time;
  };
  for (Case c : {Case{464, 0}, Case{240, 448}, Case{16, 896}, Case{463, 2}}) {
    ResetEditorState();
    SetNotes({{100, 1, 0}, {800, 2, 96}});
    // The ends of the scale lie just outside the bar: reached by dragging.
    Input(230, 300, true);
    RunSeekBar();
    Input(230, c.y, true);
    RunSeekBar();
    EXPECT_EQ(CursorTime, c.time) << "y " << c.y;
    EXPECT_EQ(ResumeTime, c.time);
  }
}

TEST_F(Playback, SeekBarDragFollowsThePointerAnywhereUntilRelease) {
  SetNotes({{0, 1, 448}});
  Input(230, 400, true);
  RunSeekBar();
  EXPECT_TRUE(SeekDragging);
  EXPECT_EQ(DragMode, DragSeekBar);
  Input(100, 0, true);
  RunSeekBar();
  EXPECT_EQ(CursorTime, 464) << "above the bar the time passes the end";
  Input(100, 0, false);
  RunSeekBar();
  EXPECT_FALSE(SeekDragging);
  EXPECT_EQ(CursorTime, 464);
}

TEST_F(Playback, NoteListRowsSelectAndSeek) {
  std::vector<EditNote> notes;
  for (int i = 0; i < 40; i++) notes.push_back({i * 10, 1, 0});
  SetNotes(notes);
  ListTop = 10;
  // y 32..47 is the second row: note ListTop + 1.
  Input(300, 40, true);
  RunNoteList();
  EXPECT_EQ(Selection.order, (std::vector<int>{11}));
  Input(300, 60, true);
  RunNoteList();
  EXPECT_EQ(Selection.order, (std::vector<int>{12})) << "a drag without Ctrl keeps one row";
  Input(300, 70, true, false, {kit::KeyLCtrl});
  RunNoteList();
  EXPECT_EQ(Selection.order, (std::vector<int>{12, 13}));
  EXPECT_EQ(FocusIndex, 0);
  Input(300, 70, false, true);
  RunNoteList();
  EXPECT_EQ(CursorTime, 130);
  EXPECT_EQ(ResumeTime, 130);
  playing = true;
  Input(300, 100, false, true);
  RunNoteList();
  EXPECT_EQ(CursorTime, 130) << "right-click during playback";
}

TEST_F(Playback, RowsPastTheLastNoteSelectNothing) {
  SetNotes({{5, 1, 0}, {6, 1, 0}});
  AddToSelection(0);
  Input(300, 100, true);
  RunNoteList();
  EXPECT_TRUE(Selection.order.empty());
  Input(300, 100, false, true);
  RunNoteList();
  EXPECT_EQ(CursorTime, 0);
}

TEST_F(Playback, ListWheelStaysBetweenZeroAndTheCount) {
  SetNotes({{1, 1, 0}, {2, 1, 0}, {3, 1, 0}});
  Input(300, 100, false, false, {}, -2);
  RunNoteList();
  EXPECT_EQ(ListTop, 2);
  Input(300, 100, false, false, {}, -5);
  RunNoteList();
  EXPECT_EQ(ListTop, 3);
  Input(300, 100, false, false, {}, 1);
  RunNoteList();
  EXPECT_EQ(ListTop, 2);
  Input(300, 100, false, false, {}, 9);
  RunNoteList();
  EXPECT_EQ(ListTop, 0);
}

TEST_F(Playback, ListScrollBarJumpsWhileItOwnsTheDrag) {
  std::vector<EditNote> notes(399, EditNote{1, 1, 0});
  SetNotes(notes);
  Input(408, 216, true);
  RunNoteList();
  EXPECT_EQ(ListTop, 200);
  EXPECT_EQ(DragMode, DragListBar);
  Input(408, 116, true);
  RunNoteList();
  EXPECT_EQ(ListTop, 100);
  DragMode = DragNone;
  Input(408, 316, true);
  RunNoteList();
  EXPECT_EQ(ListTop, 100) << "a drag that began elsewhere";
}

TEST_F(Playback, RewindReturnsToTheStart) {
  CursorTime = ResumeTime = 500;
  Input(520, 440, true);
  RunRewind();
  EXPECT_EQ(CursorTime, 0);
  EXPECT_EQ(ResumeTime, 0);
}

TEST_F(Playback, PlayWithoutMusicDoesNothing) {
  Input(100, 100, false, false, {kit::KeySpace});
  RunPlayback();
  EXPECT_FALSE(playing);
}
