// images_editor.cpp -- the score maker's background with every label, value frame and button, and
// its node cells
#include <cmath>

#include "assetgen.h"
#include "layout.h"

namespace assetgen {

namespace {

const Rgba kGold = Hex(0xF4D27A);
const Rgba kInk = Hex(0x0A0F2C);
// Shared by the value frames and the note list. It has to stay light, because the values are
// written over it in black.
const Rgba kPaper = Hex(0xF3EBD6);

// Inclusive pixel ranges, as the hit tests use them.
void Box(cairo_t* cr, int x0, int y0, int x1, int y1) {
  // The + 1 makes the last column and row count: 3 to 5 covers three pixels. This only adds to the
  // current path, so the caller picks the colour and fills.
  cairo_rectangle(cr, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}
void Box(cairo_t* cr, const EditorRect& r) { Box(cr, r.x1, r.y1, r.x2, r.y2); }
// A rectangle with x1 equal to x2 is one pixel wide, not empty.
int Width(const EditorRect& r) { return r.x2 - r.x1 + 1; }
int Height(const EditorRect& r) { return r.y2 - r.y1 + 1; }
void KeepClear(cairo_t* cr, const EditorRect& r, const char* what) {
  // The assetgen:: is needed: inside this unnamed namespace the three-argument overload hides the
  // outer function, and a plain call would not find it.
  assetgen::KeepClear(cr, r.x1, r.y1, Width(r), Height(r), what);
}
// A one-pixel line along the inside of the rectangle's edge, to be stroked.
void EdgeInside(cairo_t* cr, const EditorRect& r) {
  // The half pixel puts a stroke of width 1 on pixel centres, so it fills whole pixels instead of
  // blurring over two. For x from 10 to 20 the sides lie at 10.5 and 20.5 and colour columns 10
  // and 20, which is why the width has no + 1 here.
  cairo_rectangle(cr, r.x1 + 0.5, r.y1 + 0.5, r.x2 - r.x1, r.y2 - r.y1);
}

// Painted in layers: gradient, gold edge, then a highlight. It leaves the line width at 1,
// whatever the caller had set.
void ButtonFace(cairo_t* cr, const EditorRect& r) {
  const int x0 = r.x1, y0 = r.y1, x1 = r.x2, y1 = r.y2;
  Box(cr, r);
  // The gradient ends at y1 + 1, the lower side of the last pixel row, so it spans the full
  // inclusive height.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1 + 1);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.20, 0.26, 0.55);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.08, 0.10, 0.28);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 1);
  SetColour(cr, kGold);
  EdgeInside(cr, r);
  cairo_stroke(cr);
  SetColour(cr, {1, 1, 1, 0.18});
  // The highlight sits on the row just below the gold edge and stops short of both sides: for x
  // from 10 to 20 it covers 11 to 19.
  cairo_rectangle(cr, x0 + 1, y0 + 1, x1 - x0 - 1, 1);
  cairo_fill(cr);
}

// A paper frame where the program writes the row's value in black with its 16-pixel font.
void ValueFrame(cairo_t* cr, const PanelRow& row) {
  KeepClear(cr, row.frame, "value");
  Box(cr, row.frame);
  SetColour(cr, kPaper);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, Hex(0x8A7A58));
  EdgeInside(cr, row.frame);
  cairo_stroke(cr);
}

// A panel row: a paper frame for the value and a face over the row's button.
void Row(cairo_t* cr, const PanelRow& row, const char* jp, const char* en, const char* hint) {
  // The labels' baselines hang from row.y, while the frame and the face come from their own
  // rectangles, so the three must be moved together.
  const int y = row.y;
  const int right = row.button.x2 - 4;
  const int left = row.button.x1 + 5;
  ValueFrame(cr, row);
  ButtonFace(cr, row.button);
  TextStyle e{Face::Sans, 9, kGold};
  // The English label is measured first, because the Japanese one gets what is left of the face
  // after a gap of 4.
  double enWidth = TextWidth(cr, en, e);
  DrawText(cr, en, right, y + 14, e, Align::Right);
  TextStyle j{Face::Gothic, 13, {1, 1, 1, 1}};
  double room = right - enWidth - 4 - left;
  double jpWidth = TextWidth(cr, jp, j);
  // Only ever shrinks the text. With 60 pixels of room and a width of 80, size 13 becomes 9.75.
  // The English label must leave some room, or the size would reach zero.
  if (jpWidth > room) j.size *= room / jpWidth;
  DrawText(cr, jp, left, y + 15, j);
  TextStyle h{Face::Sans, 9, Hex(0xC8D4F8)};
  DrawText(cr, hint, (row.button.x1 + row.button.x2) / 2, y + 28, h, Align::Centre);
}

// A heading over the panel's rows, ruled to the panel's right edge.
void Heading(cairo_t* cr, int y, const char* en, const char* jp) {
  // Every heading borrows the time row's right edge, so the rules all end at the same x.
  const int right = kTimeRow.button.x2;
  TextStyle e{Face::SansBold, 11, kGold, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 2};
  // The value DrawText returns is used as the label's width, so the Japanese heading starts 8
  // pixels after the English one, whatever its length.
  double w = DrawText(cr, en, kPanelValueX, y, e);
  TextStyle j{Face::Gothic, 12, {1, 1, 1, 1}};
  DrawText(cr, jp, kPanelValueX + 8 + w, y, j);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.5});
  cairo_rectangle(cr, kPanelValueX, y + 4, right - kPanelValueX, 1);
  cairo_fill(cr);
}

// The kind is the button's index in MakeBack's array, and any value outside 0 to 4 draws nothing.
// The 15.5 matches the x on which the button's label is centred.
void Icon(cairo_t* cr, int x0, int y0, int kind) {
  double cx = x0 + 15.5, cy = y0 + 13;
  SetColour(cr, {1, 1, 1, 1});
  switch (kind) {
    case 0:  // play
      cairo_move_to(cr, cx - 5, cy - 7);
      cairo_line_to(cr, cx + 7, cy);
      cairo_line_to(cr, cx - 5, cy + 7);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 1:  // stop
      cairo_rectangle(cr, cx - 6, cy - 6, 12, 12);
      cairo_fill(cr);
      break;
    case 2:  // rewind to the start
      // The bar and the triangle are separate subpaths of one path, so the single fill below
      // paints both.
      cairo_rectangle(cr, cx - 8, cy - 6, 2.5, 12);
      cairo_move_to(cr, cx + 7, cy - 6);
      cairo_line_to(cr, cx - 4, cy);
      cairo_line_to(cr, cx + 7, cy + 6);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 3:  // save: an arrow into a tray
    case 4:  // load: an arrow out of a tray
      // Save and load share the tray and the shaft; only the arrowhead differs. The width of 2
      // stays set on return, but ButtonFace puts it back to 1 for the next button.
      cairo_set_line_width(cr, 2);
      cairo_move_to(cr, cx - 7, cy + 1);
      cairo_line_to(cr, cx - 7, cy + 6);
      cairo_line_to(cr, cx + 7, cy + 6);
      cairo_line_to(cr, cx + 7, cy + 1);
      cairo_stroke(cr);
      cairo_move_to(cr, cx, cy - 8);
      cairo_line_to(cr, cx, cy + 2);
      cairo_stroke(cr);
      // The head's tip passes the shaft's end by one pixel: down to cy + 3 for save, up to cy - 9
      // for load.
      if (kind == 3) {
        cairo_move_to(cr, cx - 4, cy - 2);
        cairo_line_to(cr, cx, cy + 3);
        cairo_line_to(cr, cx + 4, cy - 2);
      } else {
        cairo_move_to(cr, cx - 4, cy - 4);
        cairo_line_to(cr, cx, cy - 9);
        cairo_line_to(cr, cx + 4, cy - 4);
      }
      cairo_stroke(cr);
      break;
  }
}

// Works from back to front: the shaded ground comes first, and each area is filled before its
// edge, guides or text, since later paint covers earlier.
void MakeBack(const std::string& path) {
  Canvas c = NewCanvas(kEditorWidth, kEditorHeight);
  cairo_t* cr = c.cr;
  ShadePixels(c, [](int x, int y) {
    // Dividing by 60.0 keeps the fraction, so the noise changes smoothly from pixel to pixel;
    // integer division would give flat 60-pixel blocks.
    double n = Fbm(x / 60.0, y / 60.0, 32, 3, 303);
    Rgba v = Mix(Hex(0x0B1030), Hex(0x18204C), 0.3 + 0.5 * n);
    return Rgba{v.r, v.g, v.b, 1};
  });
  const EditorRect& timeline = kTimeline;
  const EditorRect& seek = kSeekBar;
  const EditorRect& paper = kNoteListPaper;
  const EditorRect& bar = kListBar;
  // The list's paper and its scroll bar are one frame.
  const int listWidth = bar.x2 - paper.x1 + 1;
  // These are the areas that belong to no panel row; the rows' value frames make the same call
  // from ValueFrame.
  KeepClear(cr, timeline, "timeline");
  KeepClear(cr, seek, "seek bar");
  assetgen::KeepClear(cr, paper.x1, paper.y1, listWidth, Height(paper), "note list");
  KeepClear(cr, kLaneSwatch, "lane swatch");
  KeepClear(cr, kCursorReadout, "cursor readout");
  // timeline: black, with faint guides down the five lanes
  Box(cr, timeline);
  SetColour(cr, {0, 0, 0, 1});
  cairo_fill(cr);
  for (int k = 1; k <= 5; k++) {
    SetColour(cr, {1, 1, 1, 0.07});
    // Lane centres are multiples of kLaneSpacing from the picture's left edge, not from the
    // timeline's, with k starting at 1. The key letters below use the same sum and must move with
    // it.
    cairo_rectangle(cr, kLaneSpacing * k - 3, timeline.y1, 6, Height(timeline));
    cairo_fill(cr);
  }
  SetColour(cr, kGold);
  // Several strokes further down set no width of their own and count on this one.
  cairo_set_line_width(cr, 1);
  // This frame lies just outside, unlike EdgeInside: for x from 10 to 20 it colours columns 9 and
  // 21, so no timeline pixel is lost to it.
  cairo_rectangle(cr, timeline.x1 - 0.5, timeline.y1 - 0.5, Width(timeline) + 1,
                  Height(timeline) + 1);
  cairo_stroke(cr);
  const char* keys[5] = {"D", "F", "J", "K", "L"};
  const uint32_t lane[5] = {0xFF0000, 0xFF4000, 0xFFFF00, 0x00FF00, 0x0000FF};
  for (int k = 1; k <= 5; k++) {
    // Mixing in some white keeps the darker lane colours, blue above all, readable on the dark
    // ground.
    TextStyle key{Face::SansBold, 11, Mix(Hex(lane[k - 1]), {1, 1, 1, 1}, 0.35)};
    DrawText(cr, keys[k - 1], kLaneSpacing * k, 12, key, Align::Centre);
  }
  TextStyle small{Face::Sans, 9, Hex(0xC8D4F8)};
  // over the bar-line column left of the strip, and over the tick numbers
  DrawText(cr, "bar", timeline.x1 / 2, 12, small, Align::Centre);
  DrawText(cr, "tick", (kTimeLabelX + timeline.x2 + 1) / 2, 12, small, Align::Centre);
  TextStyle brand{Face::SerifBold, 10, kGold, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 1};
  DrawText(cr, "Kestrune Score Maker", timeline.x1, 476, brand);
  TextStyle brandJp{Face::Gothic, 10, {1, 1, 1, 0.8}};
  DrawText(cr, "譜面エディタ", timeline.x2, 476, brandJp, Align::Right);
  // seek bar over the whole strip
  Box(cr, seek);
  SetColour(cr, Hex(0x05081A));
  cairo_fill(cr);
  SetColour(cr, kGold);
  EdgeInside(cr, seek);
  cairo_stroke(cr);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.35});
  // The marks gather in one path for the fill after the loop. They fall at 40, 80 and so on from
  // the picture's top, not from the bar's.
  for (int y = 40; y < seek.y2; y += 40) cairo_rectangle(cr, seek.x1 + 3, y, Width(seek) - 6, 1);
  cairo_fill(cr);
  cairo_save(cr);
  // Moving before turning makes the point beside the bar the new origin, so the text is drawn at
  // 0, 0 and reads downwards. Without the save and restore, everything after it would be turned
  // too.
  cairo_translate(cr, seek.x2 + 8, (seek.y1 + seek.y2) / 2);
  cairo_rotate(cr, M_PI / 2);
  TextStyle seekLabel{Face::Sans, 9, Hex(0xC8D4F8), {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 2};
  DrawText(cr, "SEEK", 0, 0, seekLabel, Align::Centre);
  cairo_restore(cr);
  // note list on paper, a stripe every other row, rules between its columns
  Box(cr, paper);
  SetColour(cr, kPaper);
  cairo_fill(cr);
  // Only whole rows are counted: a paper 100 high with rows of 16 would get 6, and the rest stays
  // plain. Even rows are painted fully transparent, so only odd ones show a stripe.
  for (int r = 1; r <= Height(paper) / kListRowHeight; r++) {
    SetColour(cr, r % 2 ? Rgba{0.55, 0.45, 0.3, 0.12} : Rgba{0, 0, 0, 0});
    cairo_rectangle(cr, paper.x1, paper.y1 + kListRowHeight * (r - 1), Width(paper),
                    kListRowHeight);
    cairo_fill(cr);
  }
  SetColour(cr, Hex(0x8A7A58, 0.6));
  cairo_rectangle(cr, kListLengthColumn, paper.y1, 1, Height(paper));
  cairo_rectangle(cr, kListLaneColumn, paper.y1, 1, Height(paper));
  cairo_fill(cr);
  SetColour(cr, kGold);
  // The left, top and bottom sides lie one pixel outside the paper. The right side falls on the
  // scroll bar's last column, where the bar, drawn later, paints its own edge.
  cairo_rectangle(cr, paper.x1 - 0.5, paper.y1 - 0.5, listWidth, Height(paper) + 1);
  cairo_stroke(cr);
  TextStyle column{Face::SansBold, 9, kGold};
  DrawText(cr, "TIME", kListTimeColumn + kTextInset, 12, column);
  DrawText(cr, "LENGTH", kListLengthColumn + kTextInset, 12, column);
  DrawText(cr, "LN", kListLaneColumn + kTextInset, 12, column);
  // list scroll bar, with a grip at its middle
  Box(cr, bar);
  SetColour(cr, Hex(0x05081A));
  cairo_fill(cr);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.7});
  EdgeInside(cr, bar);
  cairo_stroke(cr);
  for (int k = 0; k < 3; k++) {
    SetColour(cr, {1, 1, 1, 0.35});
    cairo_rectangle(cr, bar.x1 + 3, (bar.y1 + bar.y2) / 2 - 4 + 4 * k, Width(bar) - 6, 1);
    cairo_fill(cr);
  }
  // note panel: the lane swatch is filled by the program, in a gold rim
  const EditorRect& swatch = kLaneSwatch;
  Heading(cr, swatch.y1 - 5, "NOTE", "ノート");
  // The gold box is one pixel larger on each side, and the black fill after it leaves just the
  // rim, so the order matters.
  Box(cr, swatch.x1 - 1, swatch.y1 - 1, swatch.x2 + 1, swatch.y2 + 1);
  SetColour(cr, kGold);
  cairo_fill(cr);
  Box(cr, swatch);
  SetColour(cr, {0, 0, 0, 1});
  cairo_fill(cr);
  // The lane line is built by hand because its value is a swatch and not a paper frame. Its height
  // comes from the swatch's hit area, its right edge from the rows below.
  ButtonFace(cr, {470, kLaneSwatchHit.y1, kTimeRow.button.x2, kLaneSwatchHit.y2});
  TextStyle lanel{Face::Gothic, 13, {1, 1, 1, 1}};
  DrawText(cr, "◀ レーン", 476, 31, lanel);
  TextStyle en{Face::Sans, 9, kGold};
  DrawText(cr, "Lane", 635, 30, en, Align::Right);
  TextStyle hint{Face::Sans, 9, Hex(0xC8D4F8)};
  DrawText(cr, "click the swatch: L +1 / R -1", 476, 44, hint);
  Row(cr, kTimeRow, "時間", "Time", "L +1   R -1");
  Row(cr, kLengthRow, "長さ", "Length", "L +1   R -1");
  Heading(cr, kBeatsRow.y - 13, "GRID", "グリッド");
  Row(cr, kBeatsRow, "拍子", "Beats", "L +1   R -1");
  Row(cr, kOffsetRow, "オフセット", "Offset", "L +1   R -1");
  Row(cr, kBpmRow, "テンポ", "BPM", "L +1   R -1");
  Row(cr, kDivisionRow, "分割", "Note", "L x2   R /2");
  Row(cr, kSubDivisionRow, "細分", "Sub", "L +1   R -1");
  Heading(cr, kSaveNumberRow.y - 13, "FILE", "ファイル");
  Row(cr, kSaveNumberRow, "保存番号", "Save", "L +1   R -1");
  Row(cr, kLoadNumberRow, "読込番号", "Load", "L +1   R -1");
  // the cursor readout, its value written by the program at the top left
  const EditorRect& readout = kCursorReadout;
  Box(cr, readout);
  SetColour(cr, {0, 0, 0, 1});
  cairo_fill(cr);
  SetColour(cr, kGold);
  EdgeInside(cr, readout);
  cairo_stroke(cr);
  TextStyle cursor{Face::SansBold, 9, kGold, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 1};
  DrawText(cr, "CURSOR", readout.x2 + 7, 446, cursor);
  TextStyle cursorJp{Face::Gothic, 11, {1, 1, 1, 1}};
  DrawText(cr, "現在位置", readout.x2 + 7, 460, cursorJp);
  // the five buttons
  const EditorRect buttons[5] = {kPlayButton, kStopButton, kRewindButton, kSaveButton, kLoadButton};
  const char* labels[5] = {"再生", "停止", "先頭", "保存", "読込"};
  for (int b = 0; b < 5; b++) {
    ButtonFace(cr, buttons[b]);
    Icon(cr, buttons[b].x1, buttons[b].y1, b);
    TextStyle lab{Face::Gothic, 8, {1, 1, 1, 0.9}};
    DrawText(cr, labels[b], buttons[b].x1 + 15.5, buttons[b].y2 - 2, lab, Align::Centre);
  }
  SetColour(cr, kGold);
  StarPath(cr, 624, 448, 8, 2, 4, 0);
  cairo_fill(cr);
  SaveCanvas(c, path);
}

// Eight cells of 4 x 32: the long-note bodies of lanes 1 to 5, then three spares.
void MakeNodeCells(const std::string& path) {
  Canvas c = NewCanvas(kNodeCells * kNodeCellWidth, kNodeCellHeight);
  const uint32_t colours[8] = {0xFF0000, 0xFF4000, 0xFFFF00, 0x00FF00,
                               0x0000FF, 0xFFFFFF, 0xA0A0A0, 0x80C0FF};
  ShadePixels(c, [&](int x, int y) {
    // The index stays in range only while kNodeCells is at most 8, the length of colours.
    Rgba base = Hex(colours[x / kNodeCellWidth]);
    int column = x % kNodeCellWidth;
    // Light middle columns and dark outer ones make the body look round. The red cell gets 1,
    // 0.35, 0.35 in columns 1 and 2, and 0.7, 0, 0 in columns 0 and 3. The tests assume a cell
    // four pixels wide.
    double light = (column == 1 || column == 2) ? 0.35 : 0.0;
    double dark = (column == 0 || column == 3) ? 0.7 : 1.0;
    Rgba v = Mix(base, {1, 1, 1, 1}, light);
    (void)y;
    return Rgba{v.r * dark, v.g * dark, v.b * dark, 1};
  });
  SaveCanvas(c, path);
}

}  // namespace

// Each picture has its own canvas and shares nothing with the other, so the two calls can run in
// either order.
void MakeEditorImages(const std::string& editorDir) {
  MakeBack(JoinPath(editorDir, kBackgroundPicture));
  MakeNodeCells(JoinPath(editorDir, kNodePicture));
}

}  // namespace assetgen
