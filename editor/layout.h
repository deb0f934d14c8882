// layout.h -- where everything lies in the editor's window: what the pointer hits, what is drawn
// where Plain numbers only: the input, the drawing and the asset generator that paints the
// background under them all read this one table.
#pragma once

constexpr int kEditorWidth = 640;
constexpr int kEditorHeight = 480;

// Whole pixels, both ends included, as the pointer tests take them.
struct EditorRect {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;
};

// Values are written this far right of their frame's left edge.
constexpr int kTextInset = 4;

//---------------------------------------------------------------- timeline (left)

// The strip the grid, the notes and the judgement line are drawn in; the drawing clips to it.
// The pointer edits notes anywhere below its top edge and left of its right edge.
constexpr EditorRect kTimeline = {16, 16, 223, 463};
constexpr int kJudgeLineY = 416;  // the cursor time lies on this row
// Lane k (0 the bar lines, 1..5 the play lanes) is centred on x = 32 k.
constexpr int kLaneSpacing = 32;
constexpr int kTimeLabelX = 176;  // the tick numbers down the strip
// Beside the strip: its bottom row stands for time 0, its top row for the end of the last note.
constexpr EditorRect kSeekBar = {225, 17, 239, 463};

//---------------------------------------------------------------- note list (middle)

// One note a row on paper; its columns hold time, length and lane. The paper's top row and left
// column are not part of any row: the pointer selects within kNoteListRows.
constexpr EditorRect kNoteListPaper = {256, 16, 399, 415};
constexpr EditorRect kNoteListRows = {257, 17, 399, 415};
constexpr int kListRowHeight = 16;
constexpr int kListTimeColumn = 256;
constexpr int kListLengthColumn = 320;
constexpr int kListLaneColumn = 384;
// The list's scroll bar: a drag down it moves the first row shown through the whole chart.
constexpr EditorRect kListBar = {401, 17, 415, 415};

//---------------------------------------------------------------- panel (right)

// The focused note's lane colour; clicks within kLaneSwatchHit (its top row and left column
// left out) turn the selected notes' lanes.
constexpr EditorRect kLaneSwatch = {432, 16, 463, 47};
constexpr EditorRect kLaneSwatchHit = {433, 17, 463, 47};

// A value row: the value written at (kPanelValueX, y) in a paper frame, and the row's button,
// where left clicks add and right clicks subtract.
constexpr int kPanelValueX = 432;
struct PanelRow {
  int y = 0;
  EditorRect frame;
  EditorRect button;
};
constexpr PanelRow MakePanelRow(int y) {
  return PanelRow{y, {kPanelValueX - kTextInset, y - 1, 537, y + 31}, {541, y + 1, 639, y + 31}};
}
// The note panel: the focused note's time and length.
constexpr PanelRow kTimeRow = MakePanelRow(64);
constexpr PanelRow kLengthRow = MakePanelRow(96);
// The grid settings.
constexpr PanelRow kBeatsRow = MakePanelRow(160);
constexpr PanelRow kOffsetRow = MakePanelRow(192);
constexpr PanelRow kBpmRow = MakePanelRow(224);
constexpr PanelRow kDivisionRow = MakePanelRow(256);
constexpr PanelRow kSubDivisionRow = MakePanelRow(288);
// The numbers of the files saved and loaded.
constexpr PanelRow kSaveNumberRow = MakePanelRow(352);
constexpr PanelRow kLoadNumberRow = MakePanelRow(384);

//---------------------------------------------------------------- bottom row

// The cursor time, written at its top left corner inset both ways.
constexpr EditorRect kCursorReadout = {256, 433, 319, 463};
// The playback rate, right of the cursor label, when it is not 100 %.
constexpr int kRateReadoutX = 392;
// The timeline's zoom, under the rate, when it is not 1 pixel a tick.
constexpr int kZoomReadoutX = 392;
constexpr int kZoomReadoutY = 449;
// The kind of rate (the pitch kept), over the rate, from the readout's top.
constexpr int kRateKindY = -15;
// The tapped tempo, in the BPM row's frame right of its value, while taps are being made.
constexpr int kTapReadoutX = 470;
constexpr EditorRect kPlayButton = {449, 433, 479, 463};
constexpr EditorRect kStopButton = {481, 433, 511, 463};
constexpr EditorRect kRewindButton = {513, 433, 543, 463};
constexpr EditorRect kSaveButton = {545, 433, 575, 463};
constexpr EditorRect kLoadButton = {577, 433, 607, 463};

//---------------------------------------------------------------- help panel (F1)

// Over the timeline and the note list; keys from kHelpKeysX, what they do from kHelpTextX to
// the panel's right edge.
constexpr int kHelpKeysX = 28;
constexpr int kHelpTextX = 204;
constexpr int kHelpPanelRight = 624;

//---------------------------------------------------------------- pictures

// The background, drawn to this layout, and the long-note bodies: one 4 x 32 cell a lane.
constexpr const char* kBackgroundPicture = "Date/back.png";
constexpr const char* kNodePicture = "Date/node.png";
constexpr int kNodeCells = 8;
constexpr int kNodeCellWidth = 4;
constexpr int kNodeCellHeight = 32;
