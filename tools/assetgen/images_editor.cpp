// images_editor.cpp -- the score maker's background with every label, value frame and button, and its node cells
#include <cmath>

#include "assetgen.h"

namespace assetgen {

namespace {

const Rgba kGold = Hex(0xF4D27A);
const Rgba kInk = Hex(0x0A0F2C);
const Rgba kPaper = Hex(0xF3EBD6);

// Inclusive pixel ranges, as the hit tests use them.
void Box(cairo_t* cr, int x0, int y0, int x1, int y1) { cairo_rectangle(cr, x0, y0, x1 - x0 + 1, y1 - y0 + 1); }

void ButtonFace(cairo_t* cr, int x0, int y0, int x1, int y1) {
  Box(cr, x0, y0, x1, y1);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1 + 1);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.20, 0.26, 0.55);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.08, 0.10, 0.28);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 1);
  SetColour(cr, kGold);
  cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, x1 - x0, y1 - y0);
  cairo_stroke(cr);
  SetColour(cr, {1, 1, 1, 0.18});
  cairo_rectangle(cr, x0 + 1, y0 + 1, x1 - x0 - 1, 1);
  cairo_fill(cr);
}

// A paper frame where the program writes a value in black at (x, y) with its 16-pixel font.
void ValueFrame(cairo_t* cr, int y) {
  KeepClear(cr, 428, y - 1, 110, 33, "value");
  Box(cr, 428, y - 1, 537, y + 31);
  SetColour(cr, kPaper);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, Hex(0x8A7A58));
  cairo_rectangle(cr, 428.5, y - 0.5, 109, 32);
  cairo_stroke(cr);
}

// A settings row: a paper frame for the value and a face over the row's hit region x 541..639.
void Row(cairo_t* cr, int y, const char* jp, const char* en, const char* hint) {
  ValueFrame(cr, y);
  ButtonFace(cr, 541, y + 1, 639, y + 31);
  TextStyle e{Face::Sans, 9, kGold};
  double enWidth = TextWidth(cr, en, e);
  DrawText(cr, en, 635, y + 14, e, Align::Right);
  TextStyle j{Face::Gothic, 13, {1, 1, 1, 1}};
  double room = 635 - enWidth - 4 - 546;
  double jpWidth = TextWidth(cr, jp, j);
  if (jpWidth > room) j.size *= room / jpWidth;
  DrawText(cr, jp, 546, y + 15, j);
  TextStyle h{Face::Sans, 9, Hex(0xC8D4F8)};
  DrawText(cr, hint, 590, y + 28, h, Align::Centre);
}

void Heading(cairo_t* cr, int y, const char* en, const char* jp) {
  TextStyle e{Face::SansBold, 11, kGold, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 2};
  double w = DrawText(cr, en, 432, y, e);
  TextStyle j{Face::Gothic, 12, {1, 1, 1, 1}};
  DrawText(cr, jp, 440 + w, y, j);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.5});
  cairo_rectangle(cr, 432, y + 4, 207, 1);
  cairo_fill(cr);
}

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
      cairo_rectangle(cr, cx - 8, cy - 6, 2.5, 12);
      cairo_move_to(cr, cx + 7, cy - 6);
      cairo_line_to(cr, cx - 4, cy);
      cairo_line_to(cr, cx + 7, cy + 6);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    case 3:  // save: an arrow into a tray
    case 4:  // load: an arrow out of a tray
      cairo_set_line_width(cr, 2);
      cairo_move_to(cr, cx - 7, cy + 1);
      cairo_line_to(cr, cx - 7, cy + 6);
      cairo_line_to(cr, cx + 7, cy + 6);
      cairo_line_to(cr, cx + 7, cy + 1);
      cairo_stroke(cr);
      cairo_move_to(cr, cx, cy - 8);
      cairo_line_to(cr, cx, cy + 2);
      cairo_stroke(cr);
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

void MakeBack(const std::string& path) {
  Canvas c = NewCanvas(640, 480);
  cairo_t* cr = c.cr;
  ShadePixels(c, [](int x, int y) {
    double n = Fbm(x / 60.0, y / 60.0, 32, 3, 303);
    Rgba v = Mix(Hex(0x0B1030), Hex(0x18204C), 0.3 + 0.5 * n);
    return Rgba{v.r, v.g, v.b, 1};
  });
  KeepClear(cr, 16, 16, 208, 448, "timeline");
  KeepClear(cr, 225, 17, 15, 447, "seek bar");
  KeepClear(cr, 256, 16, 160, 400, "note list");
  KeepClear(cr, 432, 16, 32, 32, "lane swatch");
  KeepClear(cr, 256, 433, 64, 31, "cursor readout");
  // timeline: black, with faint guides down the five lanes (x = 32 k)
  Box(cr, 16, 16, 223, 463);
  SetColour(cr, {0, 0, 0, 1});
  cairo_fill(cr);
  for (int k = 1; k <= 5; k++) {
    SetColour(cr, {1, 1, 1, 0.07});
    cairo_rectangle(cr, 32 * k - 3, 16, 6, 448);
    cairo_fill(cr);
  }
  SetColour(cr, kGold);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 15.5, 15.5, 209, 449);
  cairo_stroke(cr);
  const char* keys[5] = {"D", "F", "J", "K", "L"};
  const uint32_t lane[5] = {0xFF0000, 0xFF4000, 0xFFFF00, 0x00FF00, 0x0000FF};
  for (int k = 1; k <= 5; k++) {
    TextStyle key{Face::SansBold, 11, Mix(Hex(lane[k - 1]), {1, 1, 1, 1}, 0.35)};
    DrawText(cr, keys[k - 1], 32 * k, 12, key, Align::Centre);
  }
  TextStyle small{Face::Sans, 9, Hex(0xC8D4F8)};
  DrawText(cr, "bar", 8, 12, small, Align::Centre);
  DrawText(cr, "tick", 200, 12, small, Align::Centre);
  TextStyle brand{Face::SerifBold, 10, kGold, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 1};
  DrawText(cr, "Kestrune Score Maker", 16, 476, brand);
  TextStyle brandJp{Face::Gothic, 10, {1, 1, 1, 0.8}};
  DrawText(cr, "譜面エディタ", 223, 476, brandJp, Align::Right);
  // seek bar x 225..239 over the whole strip
  Box(cr, 225, 17, 239, 463);
  SetColour(cr, Hex(0x05081A));
  cairo_fill(cr);
  SetColour(cr, kGold);
  cairo_rectangle(cr, 225.5, 17.5, 14, 446);
  cairo_stroke(cr);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.35});
  for (int y = 40; y < 463; y += 40) cairo_rectangle(cr, 228, y, 9, 1);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 247, 240);
  cairo_rotate(cr, M_PI / 2);
  TextStyle seek{Face::Sans, 9, Hex(0xC8D4F8), {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 2};
  DrawText(cr, "SEEK", 0, 0, seek, Align::Centre);
  cairo_restore(cr);
  // note list (256..399 x 16..415) on paper, its columns at x 260, 324 and 388
  Box(cr, 256, 16, 399, 415);
  SetColour(cr, kPaper);
  cairo_fill(cr);
  for (int r = 1; r < 26; r++) {
    SetColour(cr, r % 2 ? Rgba{0.55, 0.45, 0.3, 0.12} : Rgba{0, 0, 0, 0});
    cairo_rectangle(cr, 256, 16 * r, 144, 16);
    cairo_fill(cr);
  }
  SetColour(cr, Hex(0x8A7A58, 0.6));
  cairo_rectangle(cr, 320, 16, 1, 400);
  cairo_rectangle(cr, 384, 16, 1, 400);
  cairo_fill(cr);
  SetColour(cr, kGold);
  cairo_rectangle(cr, 255.5, 15.5, 160, 401);
  cairo_stroke(cr);
  TextStyle column{Face::SansBold, 9, kGold};
  DrawText(cr, "TIME", 260, 12, column);
  DrawText(cr, "LENGTH", 324, 12, column);
  DrawText(cr, "LN", 388, 12, column);
  // list scroll bar x 401..415
  Box(cr, 401, 17, 415, 415);
  SetColour(cr, Hex(0x05081A));
  cairo_fill(cr);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.7});
  cairo_rectangle(cr, 401.5, 17.5, 14, 398);
  cairo_stroke(cr);
  for (int k = 0; k < 3; k++) {
    SetColour(cr, {1, 1, 1, 0.35});
    cairo_rectangle(cr, 404, 212 + 4 * k, 9, 1);
    cairo_fill(cr);
  }
  // note panel: the lane swatch (433..463 x 17..47) is filled by the program
  Heading(cr, 11, "NOTE", "ノート");
  Box(cr, 431, 15, 464, 48);
  SetColour(cr, kGold);
  cairo_fill(cr);
  Box(cr, 432, 16, 463, 47);
  SetColour(cr, {0, 0, 0, 1});
  cairo_fill(cr);
  ButtonFace(cr, 470, 17, 639, 47);
  TextStyle lanel{Face::Gothic, 13, {1, 1, 1, 1}};
  DrawText(cr, "◀ レーン", 476, 31, lanel);
  TextStyle en{Face::Sans, 9, kGold};
  DrawText(cr, "Lane", 635, 30, en, Align::Right);
  TextStyle hint{Face::Sans, 9, Hex(0xC8D4F8)};
  DrawText(cr, "click the swatch: L +1 / R -1", 476, 44, hint);
  Row(cr, 64, "時間", "Time", "L +1   R -1");
  Row(cr, 96, "長さ", "Length", "L +1   R -1");
  Heading(cr, 147, "GRID", "グリッド");
  Row(cr, 160, "拍子", "Beats", "L +1   R -1");
  Row(cr, 192, "オフセット", "Offset", "L +1   R -1");
  Row(cr, 224, "テンポ", "BPM", "L +1   R -1");
  Row(cr, 256, "分割", "Note", "L x2   R /2");
  Row(cr, 288, "細分", "Sub", "L +1   R -1");
  Heading(cr, 339, "FILE", "ファイル");
  Row(cr, 352, "保存番号", "Save", "L +1   R -1");
  Row(cr, 384, "読込番号", "Load", "L +1   R -1");
  // the cursor readout, written by the program at (260, 437)
  Box(cr, 256, 433, 319, 463);
  SetColour(cr, {0, 0, 0, 1});
  cairo_fill(cr);
  SetColour(cr, kGold);
  cairo_rectangle(cr, 256.5, 433.5, 63, 30);
  cairo_stroke(cr);
  TextStyle cursor{Face::SansBold, 9, kGold, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 1};
  DrawText(cr, "CURSOR", 326, 446, cursor);
  TextStyle cursorJp{Face::Gothic, 11, {1, 1, 1, 1}};
  DrawText(cr, "現在位置", 326, 460, cursorJp);
  // the five buttons
  const int buttons[5] = {449, 481, 513, 545, 577};
  const char* labels[5] = {"再生", "停止", "先頭", "保存", "読込"};
  for (int b = 0; b < 5; b++) {
    ButtonFace(cr, buttons[b], 433, buttons[b] + 30, 463);
    Icon(cr, buttons[b], 433, b);
    TextStyle lab{Face::Gothic, 8, {1, 1, 1, 0.9}};
    DrawText(cr, labels[b], buttons[b] + 15.5, 461, lab, Align::Centre);
  }
  SetColour(cr, kGold);
  StarPath(cr, 624, 448, 8, 2, 4, 0);
  cairo_fill(cr);
  SaveCanvas(c, path);
}

// Eight cells of 4 x 32: the long-note bodies of lanes 1 to 5, then three spares.
void MakeNodeCells(const std::string& path) {
  Canvas c = NewCanvas(32, 32);
  const uint32_t colours[8] = {0xFF0000, 0xFF4000, 0xFFFF00, 0x00FF00, 0x0000FF, 0xFFFFFF, 0xA0A0A0, 0x80C0FF};
  ShadePixels(c, [&](int x, int y) {
    Rgba base = Hex(colours[x / 4]);
    int column = x % 4;
    double light = (column == 1 || column == 2) ? 0.35 : 0.0;
    double dark = (column == 0 || column == 3) ? 0.7 : 1.0;
    Rgba v = Mix(base, {1, 1, 1, 1}, light);
    (void)y;
    return Rgba{v.r * dark, v.g * dark, v.b * dark, 1};
  });
  SaveCanvas(c, path);
}

}  // namespace

void MakeEditorImages(const std::string& dateDir) {
  MakeBack(JoinPath(dateDir, "back.png"));
  MakeNodeCells(JoinPath(dateDir, "node.png"));
}

}  // namespace assetgen
