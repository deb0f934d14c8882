// images_result.cpp -- the result screen: comets, paper pieces, score and judgement panels, bars,
// ranking, verdicts
#include <cmath>

#include "assetgen.h"

namespace assetgen {

namespace {

// Draws and saves the pictures of the result screen, with MakeResultImages calling the makers in
// turn. Panel and Slot supply the common look: a maker lays down the panel, then dark recesses
// where the game later places bars and digits. Positions inside a panel are screen positions less
// the point where the panel is drawn, so moving either side means changing the other. The bars,
// the comet and the paper piece are shaded pixel by pixel instead.
const Rgba kGold = Hex(0xF4D27A);
const Rgba kInk = Hex(0x0A0F2C);

// Crosses the screen either way: a note head with tails on both sides, white for the colour
// multiplier.
void MakeComet(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureComet);
  ShadePixels(c, [](int x, int y) {
    // The shader counts pixels while cairo measures from their edges, so 15.5 and 127.5 here are
    // the same centre as (128, 16) for the head below. Being symmetrical about it, the picture
    // serves both directions.
    double across = (y - 15.5) / 5.0;
    double along = std::fabs(x - 127.5) / 128.0;
    double tail = std::exp(-across * across) * std::pow(1 - along, 2.0) * 0.8;
    return Rgba{1, 1, 1, tail};
  });
  // The head goes on after the shading, so that it covers the tails where they meet.
  Glow(c.cr, 128, 16, 16, {1, 1, 1, 0.9});
  SetColour(c.cr, {1, 1, 1, 1});
  cairo_arc(c.cr, 128, 16, 7, 0, 2 * M_PI);
  cairo_fill(c.cr);
  SaveCanvas(c, path);
}

void MakePaperPiece(const std::string& path) {
  Canvas c = NewPictureCanvas(PicturePaperPiece);
  ShadePixels(c, [](int x, int y) {
    // Keeps columns 1 to 22 and rows 1 to 14, leaving a transparent margin around the piece.
    if (x < 1 || y < 1 || x > 22 || y > 14) return Rgba{0, 0, 0, 0};
    // a crease down the middle catches the light on one side
    double v = x < 12 ? 1.0 : 0.78;
    // Darkens the paper slightly toward the bottom: at row 8 both halves lose 0.04, giving 0.96
    // and 0.74.
    v -= 0.08 * (y / 16.0);
    return Rgba{v, v, v, 1};
  });
  SaveCanvas(c, path);
}

// The callers place the panel at (2, 2) since the 2.5 wide border spreads 1.25 beyond the path and
// would be cut off at 0. Filling before stroking lets the gold cover the edge of the fill.
void Panel(cairo_t* cr, double x, double y, double w, double h) {
  RoundedRect(cr, x, y, w, h, 14);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.07, 0.10, 0.28, 0.92);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.03, 0.04, 0.13, 0.92);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 2.5);
  SetColour(cr, kGold);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.4});
  RoundedRect(cr, x + 6, y + 6, w - 12, h - 12, 9);
  cairo_stroke(cr);
}

// The outline is centred on the path and takes 0.6 from the inside, so callers make a slot a few
// pixels larger than what it will hold.
void Slot(cairo_t* cr, double x, double y, double w, double h) {
  RoundedRect(cr, x, y, w, h, 4);
  SetColour(cr, Hex(0x02030C, 0.95));
  cairo_fill_preserve(cr);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.7});
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

// Drawn at (107, 83): holds the score bar (at 149, 116), the nine digits (152..367 x 218..257)
// and leaves room for the verdict centred at (700, 230).
void MakeScorePanel(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureScorePanel);
  cairo_t* cr = c.cr;
  Panel(cr, 2, 2, 806, 192);
  // Screen positions less (107, 83): the bar at (149, 116) lands at (42, 33), the digits at (152,
  // 218) on (45, 135), and the verdict's centre (700, 230) on (593, 147), the middle of its 256 by
  // 64 area.
  KeepClear(cr, 42, 33, 704, 61, "score bar");
  KeepClear(cr, 45, 135, 216, 40, "score digits");
  KeepClear(cr, 465, 115, 256, 64, "verdict");
  TextStyle head{Face::SerifBold, 17, kGold, kInk, 1.5, {0, 0, 0, 0}, 0, 4};
  double w = DrawText(cr, "RESULT", 40, 26, head);
  TextStyle headJp{Face::Mincho, 15, Hex(0xDDE6FF), kInk, 1.2, {0, 0, 0, 0}, 0, 3};
  DrawText(cr, "演奏結果", 52 + w, 26, headJp);
  // Leaves 2 pixels on all sides of the 704 by 61 bar.
  Slot(cr, 40, 31, 708, 65);
  // tick marks under the bar every tenth
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.6});
  // A tenth of the 704 wide bar is 70.4, and the 0.5 centres each tick on its mark: k = 5 falls at
  // 394. Ticks 0, 5 and 10 are twice as long. The rectangles gather into one path that the single
  // fill below paints.
  for (int k = 0; k <= 10; k++) cairo_rectangle(cr, 42 + k * 70.4 - 0.5, 98, 1, k % 5 == 0 ? 8 : 4);
  cairo_fill(cr);
  Slot(cr, 40, 129, 224, 52);
  DrawText(cr, "SCORE", 272, 152, head);
  DrawText(cr, "スコア", 272, 174, headJp);
  SaveCanvas(c, path);
}

// Drawn at (153, 287): the rows of the six judgement labels (184..383 and 510..709, centres 356,
// 406, 456) and their four-digit figures (384..487 and 710..813).
void MakeJudgePanel(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureJudgePanel);
  cairo_t* cr = c.cr;
  Panel(cr, 2, 2, 700, 218);
  for (int k = 0; k < 3; k++) {
    // Screen positions less (153, 287): a label at x 184 moves to 31, and the first row's centre
    // 356 to 69, the middle of a 40 high cell starting at 49.
    KeepClear(cr, 31, 49 + 50 * k, 200, 40, "left label");
    KeepClear(cr, 231, 49 + 50 * k, 104, 40, "left figure");
    KeepClear(cr, 357, 49 + 50 * k, 200, 40, "right label");
    KeepClear(cr, 557, 49 + 50 * k, 104, 40, "right figure");
  }
  TextStyle head{Face::SerifBold, 15, kGold, kInk, 1.5, {0, 0, 0, 0}, 0, 4};
  double w = DrawText(cr, "JUDGEMENT", 30, 34, head);
  TextStyle headJp{Face::Mincho, 14, Hex(0xDDE6FF), kInk, 1.2, {0, 0, 0, 0}, 0, 3};
  DrawText(cr, "判定の内訳", 42 + w, 34, headJp);
  for (int k = 0; k < 3; k++) {
    double y = 49 + 50 * k - 2;
    for (double x : {31.0, 357.0}) {
      SetColour(cr, {1, 1, 1, 0.05});
      // A faint plate joins each label with its figure: 200 + 104 wide, plus 4 at either side. It
      // has to come before the slots, which are drawn on top of it.
      RoundedRect(cr, x - 4, y - 2, 312, 46, 6);
      cairo_fill(cr);
    }
    Slot(cr, 228, y, 110, 44);
    Slot(cr, 554, y, 110, 44);
  }
  SaveCanvas(c, path);
}

void MakeScoreBar(const std::string& g, PictureId id, Rgba left, Rgba right) {
  const std::string path = PicturePath(g, id);
  Canvas c = NewPictureCanvas(id);
  ShadePixels(c, [&](int x, int y) {
    // Reaches the right colour exactly at column 703. The gloss is mixed in first, so the stripes
    // and the shading darken it along with the base; the shading leaves 0.91 of the brightness at
    // row 30 and 0.65 at row 60.
    Rgba base = Mix(left, right, x / 703.0);
    double gloss = y < 24 ? 0.35 * (1 - y / 24.0) : 0.0;
    double stripe = ((x - y) / 12) % 2 == 0 ? 1.0 : 0.88;
    double shade = 1.0 - 0.35 * std::pow(y / 60.0, 2);
    Rgba v = Mix(base, {1, 1, 1, 1}, gloss);
    return Rgba{v.r * stripe * shade, v.g * stripe * shade, v.b * stripe * shade, 1};
  });
  SaveCanvas(c, path);
}

// Drawn at (153, 540): three rows of nine digits at x 240..463, y 554, 618, 682.
void MakeRankingPanel(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureRankingPanel);
  cairo_t* cr = c.cr;
  Panel(cr, 2, 2, 516, 196);
  for (int r = 0; r < 3; r++) KeepClear(cr, 87, 14 + 64 * r, 224, 40, "ranking digits");
  const char* places[3] = {"1", "2", "3"};
  const uint32_t medal[3] = {0xF4D27A, 0xD8E0F0, 0xD89A60};
  for (int r = 0; r < 3; r++) {
    // The digits' screen position (240, 554) less (153, 540) gives (87, 14), with 64 between rows.
    // The medal sits at y + 20, the middle of the 40 high digits, and the slot leaves 4 pixels
    // around them.
    double y = 14 + 64 * r;
    Glow(cr, 44, y + 20, 24, Hex(medal[r], 0.4));
    SetColour(cr, Hex(medal[r]));
    StarPath(cr, 44, y + 20, 19, 8, 5, 0);
    cairo_fill(cr);
    TextStyle place{Face::SerifBold, 15, kInk};
    DrawText(cr, places[r], 44, y + 27, place, Align::Centre);
    Slot(cr, 83, y - 4, 232, 48);
  }
  TextStyle head{Face::SerifBold, 22, kGold, kInk, 2, Hex(0xFFD060, 0.4), 6, 4};
  DrawText(cr, "RANKING", 418, 86, head, Align::Centre);
  TextStyle jp{Face::Mincho, 20, {1, 1, 1, 1}, kInk, 1.5, {0, 0, 0, 0}, 0, 6};
  DrawText(cr, "自己ベスト", 418, 118, jp, Align::Centre);
  TextStyle note{Face::SerifItalic, 12, Hex(0xC8D4F8), kInk, 1};
  DrawText(cr, "best three of this level", 418, 142, note, Align::Centre);
  SaveCanvas(c, path);
}

void MakeVerdicts(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureVerdicts);
  cairo_t* cr = c.cr;
  struct Verdict {
    const char* en;
    const char* jp;
    uint32_t top, bottom, glow;
  };
  const Verdict v[3] = {{"CLEAR", "クリア", 0xFFFBE0, 0xF2B33A, 0xFFD060},
                        {"FAILED", "しっぱい", 0xE0E4F0, 0x6870A0, 0xFF4060},
                        {"FULL COMBO", "フルコンボ", 0xFFFFFF, 0xFF70B0, 0x80E0FF}};
  for (int i = 0; i < 3; i++) {
    double y = i * 64;
    TextStyle big{Face::SerifBold, 40, {1, 1, 1, 1}, kInk, 3, Hex(v[i].glow, 0.55), 7, 2};
    // The word takes the upper 46 rows of its 64 high cell and the kana stand on a baseline at 60,
    // so FULL COMBO, the third cell, starts at 128 with its kana at 188.
    DrawCellText(cr, v[i].en, 0, y, 256, 46, big, Hex(v[i].top), Hex(v[i].bottom));
    TextStyle jp{Face::Mincho, 15, {1, 1, 1, 1}, kInk, 2, {0, 0, 0, 0}, 0, 6};
    DrawText(cr, v[i].jp, 128, y + 60, jp, Align::Centre);
  }
  SaveCanvas(c, path);
}

}  // namespace

void MakeResultImages(const std::string& g) {
  MakeComet(PicturePath(g, PictureComet));
  MakePaperPiece(PicturePath(g, PicturePaperPiece));
  MakeScorePanel(PicturePath(g, PictureScorePanel));
  MakeJudgePanel(PicturePath(g, PictureJudgePanel));
  MakeScoreBar(g, PictureScoreBar, Hex(0x2040C0), Hex(0x70E0FF));
  MakeScoreBar(g, PictureScoreBar2, Hex(0xFF4080), Hex(0xFFE070));
  MakeRankingPanel(PicturePath(g, PictureRankingPanel));
  // Defined with the play images, since both sets of grade labels come from one routine; this call
  // asks for the version with the seals.
  MakeResultLabels(g);
  TextStyle digits{Face::SerifBold, 40, {1, 1, 1, 1}, kInk, 2, {0, 0, 0, 0}, 0, 0};
  MakeDigitStrip(g, PictureResultDigits, digits, Hex(0xFFFFFF), Hex(0xF4D27A));
  MakeVerdicts(PicturePath(g, PictureVerdicts));
}

}  // namespace assetgen
