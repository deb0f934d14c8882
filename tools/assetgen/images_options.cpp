// images_options.cpp -- the options screen: its frame with header, panels and key guide, the row
// labels, the row cursor and the calibration's beat marker
#include <cmath>

#include "assetgen.h"

namespace assetgen {

namespace {

const Rgba kGold = Hex(0xF4D27A);
const Rgba kInk = Hex(0x0A0F2C);
const Rgba kPale = Hex(0xDDE6FF);

// Where the options scene draws over the frame; it places its rows and values to match.
constexpr double kPanelLeft = 60, kPanelRight = 964;
constexpr double kRowsTop = 126, kRowsBottom = 526;
constexpr double kPlateTop = 546, kPlateBottom = 716;

// A translucent panel framed in gold with an inner rim and star corners, as the select's details.
void FramedPanel(cairo_t* cr, double x0, double y0, double x1, double y1) {
  RoundedRect(cr, x0, y0, x1 - x0, y1 - y0, 16);
  PanelFill(cr, 0.62, 0.8, y0, y1);
  cairo_set_line_width(cr, 3);
  SetColour(cr, kGold);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.5});
  RoundedRect(cr, x0 + 7, y0 + 7, x1 - x0 - 14, y1 - y0 - 14, 11);
  cairo_stroke(cr);
  for (double cx : {x0 + 16, x1 - 16})
    for (double cy : {y0 + 16, y1 - 16}) {
      SetColour(cr, kGold);
      StarPath(cr, cx, cy, 7, 2, 4, 0);
      cairo_fill(cr);
    }
}

void Header(cairo_t* cr) {
  HeaderPlate(cr);
  TextStyle title{Face::SerifBold, 40, kGold, kInk, 1.5, Hex(0xFFC860, 0.35), 6, 2};
  title.size *= 230 / TextWidth(cr, "OPTIONS", title);
  DrawText(cr, "OPTIONS", 20, 50, title);
  TextStyle titleJp{Face::Mincho, 24, Hex(0xF8E8C0), kInk, 1.2, {0, 0, 0, 0}, 0, 4};
  DrawText(cr, "オプション", 24, 88, titleJp);
  TextStyle guide{Face::Mincho, 17, kPale, kInk, 1.5, {0, 0, 0, 0}, 0, 1};
  DrawText(cr, "タイミングとキー  /  Timing and keys", 1000, 29, guide, Align::Right);
}

// The footer's key guide, in the select's look: a cap for the keys, a label for what they do.
void KeyGuide(cairo_t* cr) {
  FooterPlate(cr);
  struct Key {
    const char* cap;
    const char* label;
  };
  const Key keys[] = {{"↑↓", "選ぶ / Choose"},
                      {"←→", "変える / Change"},
                      {"Enter", "決定 / Set"},
                      {"Esc  Tab", "もどる / Back"}};
  double x = 40;
  for (const Key& k : keys) {
    TextStyle cap{Face::SansBold, 15, {1, 1, 1, 1}};
    const double capWidth = std::fmax(26, TextWidth(cr, k.cap, cap) + 14);
    KeyCapPlate(cr, x, 733, capWidth);
    DrawText(cr, k.cap, x + capWidth / 2, 752, cap, Align::Centre);
    TextStyle label{Face::Mincho, 18, {1, 1, 1, 1}, kInk, 1.2};
    x += capWidth + 8 + DrawText(cr, k.label, x + capWidth + 8, 753, label) + 40;
  }
}

// The frame over the title's sky: the header, the panel of rows, the calibration's plate with
// its heading, and the key guide.
void MakeOptionsFrame(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureOptionsFrame);
  cairo_t* cr = c.cr;
  Header(cr);
  FramedPanel(cr, kPanelLeft, kRowsTop - 10, kPanelRight, kRowsBottom + 10);
  KeepClear(cr, 72, kRowsTop, 880, kRowsBottom - kRowsTop, "rows");
  FramedPanel(cr, kPanelLeft, kPlateTop, kPanelRight, kPlateBottom);
  TextStyle head{Face::SerifBold, 14, kGold, kInk, 1.5, {0, 0, 0, 0}, 0, 3};
  double w = DrawText(cr, "CALIBRATION", 96, 571, head);
  TextStyle headJp{Face::Mincho, 14, kPale, kInk, 1.2, {0, 0, 0, 0}, 0, 2};
  DrawText(cr, "測定", 106 + w, 571, headJp);
  // a dividing rule under the heading, fading at both ends
  cairo_pattern_t* rule = cairo_pattern_create_linear(kPanelLeft + 30, 0, kPanelRight - 30, 0);
  cairo_pattern_add_color_stop_rgba(rule, 0, kGold.r, kGold.g, kGold.b, 0);
  cairo_pattern_add_color_stop_rgba(rule, 0.5, kGold.r, kGold.g, kGold.b, 0.8);
  cairo_pattern_add_color_stop_rgba(rule, 1, kGold.r, kGold.g, kGold.b, 0);
  cairo_set_source(cr, rule);
  cairo_rectangle(cr, kPanelLeft + 30, 578, kPanelRight - kPanelLeft - 60, 1.5);
  cairo_fill(cr);
  cairo_pattern_destroy(rule);
  KeepClear(cr, 96, 582, 850, 30, "status line");
  KeepClear(cr, 464, 614, 96, 96, "beat marker");
  KeyGuide(cr);
  SaveCanvas(c, path);
}

// One cell a row, in the rows' order: the Japanese name and the English one beside it.
void MakeOptionsLabels(const std::string& path) {
  struct Label {
    const char* jp;
    const char* en;
  };
  const Label labels[] = {
      {"音声オフセット", "Audio offset"},          {"映像オフセット", "Visual offset"},
      {"ボタン1のキー", "Button 1 key"},           {"ボタン2のキー", "Button 2 key"},
      {"ボタン3のキー", "Button 3 key"},           {"ボタン4のキー", "Button 4 key"},
      {"ボタン5のキー", "Button 5 key"},           {"判定のタイミング", "Judged at"},
      {"ヒットエラーバー", "Hit-error bar"},       {"音で測る", "Calibrate the audio offset"},
      {"光で測る", "Calibrate the visual offset"},
  };
  const PictureFile& p = kPictures[PictureOptionsLabels];
  Canvas c = NewPictureCanvas(PictureOptionsLabels);
  cairo_t* cr = c.cr;
  int row = 0;
  for (const Label& l : labels) {
    const double y = row * p.cellHeight;
    TextStyle jp{Face::Mincho, 21, {1, 1, 1, 1}, kInk, 1.4};
    double w = DrawText(cr, l.jp, 12, y + 28, jp);
    TextStyle en{Face::Serif, 15, kPale, kInk, 1.0, {0, 0, 0, 0}, 0, 1};
    en = FitWidth(cr, l.en, en, p.cellWidth - 40 - w);
    DrawText(cr, l.en, 30 + w, y + 27, en);
    row++;
  }
  SaveCanvas(c, path);
}

// The row cursor: light coloured, so that the gold pulse the scene multiplies it by shows.
void MakeOptionsCursor(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureOptionsCursor);
  cairo_t* cr = c.cr;
  RoundedRect(cr, 2, 2, c.width - 4, 36, 8);
  SetColour(cr, {1, 1, 1, 0.14});
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 2.5);
  SetColour(cr, {1, 1, 1, 0.95});
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, {1, 1, 1, 0.5});
  RoundedRect(cr, 6, 6, c.width - 12, 28, 5);
  cairo_stroke(cr);
  SetColour(cr, {1, 1, 1, 1});
  cairo_move_to(cr, -1, 12);
  cairo_line_to(cr, 8, 20);
  cairo_line_to(cr, -1, 28);
  cairo_close_path(cr);
  cairo_fill(cr);
  SaveCanvas(c, path);
}

// The beat marker: a gold ring with a star at rest, and the same ring lit up for the flash.
void MakeOptionsBeat(const std::string& path) {
  const PictureFile& p = kPictures[PictureOptionsBeat];
  Canvas c = NewPictureCanvas(PictureOptionsBeat);
  cairo_t* cr = c.cr;
  for (int cell = 0; cell < 2; cell++) {
    const bool lit = cell == 1;
    const double cx = cell * p.cellWidth + p.cellWidth / 2.0, cy = p.cellHeight / 2.0;
    if (lit) Glow(cr, cx, cy, 47, Hex(0xFFF0B0, 0.95));
    cairo_arc(cr, cx, cy, 34, 0, 2 * M_PI);
    SetColour(cr, lit ? Rgba{1, 1, 1, 0.55} : Rgba{0.05, 0.07, 0.20, 0.7});
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 3);
    SetColour(cr, lit ? Rgba{1, 1, 1, 1} : kGold);
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, 27, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1);
    SetColour(cr, {kGold.r, kGold.g, kGold.b, lit ? 0.9 : 0.5});
    cairo_stroke(cr);
    SetColour(cr, lit ? Rgba{1, 1, 1, 1} : Rgba{kGold.r, kGold.g, kGold.b, 0.6});
    StarPath(cr, cx, cy, lit ? 24 : 16, lit ? 4 : 3, 4, 0);
    cairo_fill(cr);
  }
  SaveCanvas(c, path);
}

}  // namespace

void MakeOptionsImages(const std::string& g) {
  MakeOptionsFrame(PicturePath(g, PictureOptionsFrame));
  MakeOptionsLabels(PicturePath(g, PictureOptionsLabels));
  MakeOptionsCursor(PicturePath(g, PictureOptionsCursor));
  MakeOptionsBeat(PicturePath(g, PictureOptionsBeat));
}

}  // namespace assetgen
