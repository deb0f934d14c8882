// images_play.cpp -- the play screen: frame, gauge, digits, lane floor, buttons, notes, effects,
// intro band and sign
#include <cmath>

#include "assetgen.h"

namespace assetgen {

namespace {

const Rgba kGold = Hex(0xF4D27A);
const Rgba kInk = Hex(0x0A0F2C);
const uint32_t kLaneColour[5] = {0xFF0000, 0xFF4000, 0xFFFF00, 0x00FF00, 0x0000FF};
const char* const kKeys[5] = {"D", "F", "J", "K", "L"};

// The frame over the play screen: open over the lane (32..736) and the gauge (780..853 x 49..748).
void MakePlayFrame(const std::string& path) {
  Canvas c = NewPictureCanvas(PicturePlayBack);
  ShadePixels(c, [](int x, int y) {
    double n = Fbm(x / 80.0, y / 80.0, 64, 4, 91);
    Rgba base = Mix(Hex(0x070B24), Hex(0x141B48), 0.3 + 0.5 * n);
    return Rgba{base.r, base.g, base.b, 1.0};
  });
  cairo_t* cr = c.cr;
  Rng rng(44);
  StarField(cr, rng, 740, 0, 284, 768, 160, 1.2);
  StarField(cr, rng, 0, 740, 740, 28, 40, 1.0);
  KeepClear(cr, 32, 32, 705, 705, "lane");
  KeepClear(cr, 780, 49, 74, 700, "gauge");
  KeepClear(cr, 788, 606, 216, 40, "score digits");
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, 32, 32, 705, 705);
  cairo_fill(cr);
  cairo_rectangle(cr, 780, 49, 74, 700);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // gilded borders around both openings
  cairo_set_line_width(cr, 2);
  SetColour(cr, kGold);
  cairo_rectangle(cr, 30, 30, 709, 709);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.45});
  cairo_rectangle(cr, 25.5, 25.5, 718, 718);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 2);
  SetColour(cr, kGold);
  cairo_rectangle(cr, 778, 47, 78, 704);
  cairo_stroke(cr);
  for (double x : {30.0, 739.0})
    for (double y : {30.0, 739.0}) {
      StarPath(cr, x, y, 9, 2.2, 4, 0);
      cairo_fill(cr);
    }
  // the gauge's name, written up its left side
  cairo_save(cr);
  cairo_translate(cr, 766, 400);
  cairo_rotate(cr, -M_PI / 2);
  TextStyle side{Face::SerifBold, 15, kGold, kInk, 1.5, {0, 0, 0, 0}, 0, 6};
  DrawText(cr, "GAUGE", 0, 0, side, Align::Centre);
  cairo_restore(cr);
  TextStyle sideJp{Face::Mincho, 14, Hex(0xDDE6FF), kInk, 1.2};
  DrawText(cr, "ゲ", 766, 470, sideJp, Align::Centre);
  // written downwards, the long vowel mark stands upright
  cairo_save(cr);
  cairo_translate(cr, 766, 481);
  cairo_rotate(cr, M_PI / 2);
  DrawText(cr, "ー", 0, 5, sideJp, Align::Centre);
  cairo_restore(cr);
  DrawText(cr, "ジ", 766, 502, sideJp, Align::Centre);
  // name and key guide on the right
  TextStyle name{Face::SerifBold, 19, kGold, kInk, 1.5, Hex(0x7FA0FF, 0.5), 5, 2};
  DrawText(cr, "KESTRUNE", 940, 78, name, Align::Centre);
  TextStyle kana{Face::Mincho, 14, Hex(0xDDE6FF), kInk, 1, {0, 0, 0, 0}, 0, 4};
  DrawText(cr, "ケストルーン", 940, 100, kana, Align::Centre);
  for (int i = 0; i < 5; i++) {
    double y = 160 + i * 62;
    Rgba lane = Hex(kLaneColour[i]);
    Glow(cr, 950, y + 20, 30, {lane.r, lane.g, lane.b, 0.35});
    RoundedRect(cr, 930, y, 40, 40, 7);
    SetColour(cr, Hex(0x111840));
    cairo_fill_preserve(cr);
    SetColour(cr, lane);
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    TextStyle cap{Face::SansBold, 22, {1, 1, 1, 1}, kInk, 1};
    DrawText(cr, kKeys[i], 950, y + 28, cap, Align::Centre);
    TextStyle lab{Face::Serif, 12, Hex(0xC8D4F8), kInk, 1};
    DrawText(cr, std::to_string(i + 1), 984, y + 25, lab);
  }
  // the score box under the nine digits (788..1003 x 606..645)
  TextStyle label{Face::SerifBold, 16, kGold, kInk, 1.5, {0, 0, 0, 0}, 0, 4};
  double w = DrawText(cr, "SCORE", 860, 588, label);
  TextStyle labelJp{Face::Mincho, 14, Hex(0xDDE6FF), kInk, 1};
  DrawText(cr, "スコア", 868 + w, 588, labelJp);
  // the score window stays open (the digits cross the gauge), glazed with a dark tint
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  RoundedRect(cr, 780, 598, 232, 56, 6);
  SetColour(cr, Hex(0x02030C, 0.45));
  cairo_fill_preserve(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  SetColour(cr, kGold);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  // a quiet moon under the score
  Glow(cr, 945, 706, 40, Hex(0xAFC8FF, 0.25));
  cairo_push_group(cr);
  SetColour(cr, Hex(0xF6EBC8));
  cairo_arc(cr, 945, 706, 16, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_arc(cr, 953, 700, 14, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  SaveCanvas(c, path);
}

void MakeGauge(const std::string& g, PictureId id, Rgba bottom, Rgba top, Rgba rim) {
  const std::string path = PicturePath(g, id);
  Canvas c = NewPictureCanvas(id);
  ShadePixels(c, [&](int x, int y) {
    double t = 1.0 - y / 699.0;
    Rgba base = Mix(bottom, top, t);
    // a glassy highlight down the left third
    double across = x / 73.0;
    double shine = std::exp(-std::pow((across - 0.3) / 0.12, 2)) * 0.35;
    double segment = (y % 14) < 2 ? 0.55 : 1.0;
    double edge = (x < 3 || x > 70) ? 0.0 : 1.0;
    Rgba v = Mix(base, {1, 1, 1, 1}, shine);
    v = {v.r * segment, v.g * segment, v.b * segment, 1};
    return edge > 0 ? v : rim;
  });
  SaveCanvas(c, path);
}

void MakeGaugeShine(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureGaugeShine);
  ShadePixels(c, [](int x, int y) {
    double d = (y - 15.5) / 9.0;
    return Rgba{1, 1, 1, std::exp(-d * d)};
  });
  SaveCanvas(c, path);
}

// The clear threshold: its row 16 meets the gauge's level; a tag sticks out to the right.
void MakeClearLine(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureClearLine);
  cairo_t* cr = c.cr;
  SetColour(cr, {1, 0.3, 0.5, 0.45});
  cairo_rectangle(cr, 0, 13, 24, 7);
  cairo_fill(cr);
  SetColour(cr, {1, 1, 1, 1});
  cairo_rectangle(cr, 0, 15, 24, 2);
  cairo_fill(cr);
  cairo_move_to(cr, 22, 16);
  cairo_line_to(cr, 32, 7);
  cairo_line_to(cr, 78, 7);
  cairo_line_to(cr, 78, 25);
  cairo_line_to(cr, 32, 25);
  cairo_close_path(cr);
  SetColour(cr, Hex(0xE0406A));
  cairo_fill_preserve(cr);
  SetColour(cr, {1, 1, 1, 0.9});
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  TextStyle t{Face::SansBold, 11, {1, 1, 1, 1}, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 1};
  DrawText(cr, "CLEAR", 55, 20, t, Align::Centre);
  SaveCanvas(c, path);
}

// The lane floor: two identical halves (the renderer shows half the height and scrolls by a half).
void MakeLaneFloor(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureLaneFloor);
  ShadePixels(c, [](int x, int y) {
    int lane = std::min(4, x * 5 / 256);
    Rgba tint = Hex(kLaneColour[lane]);
    double u = x / 256.0;
    double fromDivider = std::fabs(u * 5 - std::round(u * 5)) * 256 / 5;
    Rgba base = Mix(Hex(0x060A22), tint, 0.07);
    double a = 0.78;
    int row = y % 256;
    // faint cross lines that stream toward the player
    if (row % 64 < 2) base = Mix(base, Hex(0x8FB8FF), 0.22);
    if (fromDivider < 1.5) {
      base = Mix(base, Hex(0xCFE0FF), 0.7);
      a = 0.95;
    } else if (fromDivider < 4) {
      base = Mix(base, Hex(0x6F90FF), 0.25);
    }
    if (x < 4 || x > 251) {
      base = Hex(0xF4D27A);
      a = 1.0;
    }
    return Rgba{base.r, base.g, base.b, a};
  });
  SaveCanvas(c, path);
}

void MakeBarLine(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureBarLine);
  ShadePixels(c, [](int x, int y) {
    double across = 1.0 - std::fabs(y - 3.5) / 4.0;
    double along = std::min(1.0, std::min(x, 127 - x) / 12.0);
    return Rgba{1, 1, 1, across * along};
  });
  SaveCanvas(c, path);
}

// Five key caps (column per button): row 0 at rest, row 1 pressed; cells 128 x 64 match the 1.6 x
// 0.8 quads. Unlettered, they are the caps the game letters with the keys a player bound.
void MakeButtons(const std::string& path, PictureId id, bool lettered) {
  Canvas c = NewPictureCanvas(id);
  cairo_t* cr = c.cr;
  for (int b = 0; b < 5; b++) {
    Rgba lane = Hex(kLaneColour[b]);
    for (int row = 0; row < 2; row++) {
      double x = b * 128, y = row * 64;
      bool pressed = row == 1;
      RoundedRect(cr, x + 6, y + 5, 116, 54, 10);
      cairo_pattern_t* p = cairo_pattern_create_linear(0, y + 5, 0, y + 59);
      if (pressed) {
        cairo_pattern_add_color_stop_rgb(p, 0, 0.6 + 0.4 * lane.r, 0.6 + 0.4 * lane.g,
                                         0.6 + 0.4 * lane.b);
        cairo_pattern_add_color_stop_rgb(p, 1, lane.r, lane.g, lane.b);
      } else {
        cairo_pattern_add_color_stop_rgb(p, 0, 0.08 + 0.35 * lane.r, 0.08 + 0.35 * lane.g,
                                         0.12 + 0.35 * lane.b);
        cairo_pattern_add_color_stop_rgb(p, 1, 0.03 + 0.15 * lane.r, 0.03 + 0.15 * lane.g,
                                         0.06 + 0.15 * lane.b);
      }
      cairo_set_source(cr, p);
      cairo_fill_preserve(cr);
      cairo_pattern_destroy(p);
      cairo_set_line_width(cr, 4);
      SetColour(cr, pressed ? Rgba{1, 1, 1, 1} : kGold);
      cairo_stroke(cr);
      if (!lettered) continue;
      TextStyle key{Face::SansBold, 36, pressed ? kInk : Rgba{1, 1, 1, 1},
                    pressed ? Rgba{1, 1, 1, 0.8} : kInk, 2};
      DrawText(cr, kKeys[b], x + 64, y + 46, key, Align::Centre);
    }
  }
  SaveCanvas(c, path);
}

void MakeButtonLight(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureButtonLight);
  ShadePixels(c, [](int x, int y) {
    double across = (x - 31.5) / 20.0;
    double a = std::exp(-across * across);
    double up = y < 128 ? std::pow(y / 128.0, 1.5) : std::exp(-(y - 128) / 14.0);
    return Rgba{1, 1, 1, a * up};
  });
  SaveCanvas(c, path);
}

void MakeLongBody(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureLongBody);
  ShadePixels(c, [](int x, int) {
    double across = std::fabs(x - 15.5) / 16.0;
    double core = across < 0.25 ? 1.0 : 0.75 - 0.35 * (across - 0.25);
    double a = across > 0.85 ? 0.6 : 0.92;
    return Rgba{core, core, core, a};
  });
  SaveCanvas(c, path);
}

void MakeLongGlow(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureLongGlow);
  ShadePixels(c, [](int x, int y) {
    double across = (x - 31.5) / 14.0;
    double ends = std::min(1.0, std::min(y, 127 - y) / 20.0);
    return Rgba{1, 1, 1, std::exp(-across * across) * ends};
  });
  SaveCanvas(c, path);
}

void MakeGradeLabels(const std::string& dir, PictureId id, bool withJapanese) {
  const std::string path = PicturePath(dir, id);
  const int cellWidth = kPictures[id].cellWidth;
  const int cellHeight = kPictures[id].cellHeight;
  Canvas c = NewPictureCanvas(id);
  struct Grade {
    const char* en;
    const char* jp;
    uint32_t top, bottom, glow;
  };
  const Grade grades[6] = {{"PERFECT", "極", 0xFFFBE0, 0xF2B33A, 0xFFD060},
                           {"GREAT", "優", 0xE8FBFF, 0x44C8F0, 0x60D0FF},
                           {"GOOD", "良", 0xEAFFE8, 0x4CD070, 0x60F080},
                           {"FAIR", "可", 0xF4E8FF, 0xA070E0, 0xB080FF},
                           {"MISS", "失", 0xE8E8F0, 0x8088A0, 0xFF5060},
                           {"MAX COMBO", "連", 0xFFFFFF, 0xFF88B0, 0xFF88B0}};
  for (int i = 0; i < 6; i++) {
    const Grade& g = grades[i];
    double y = i * cellHeight;
    TextStyle style{Face::SerifBold,   cellHeight * 0.8,  {1, 1, 1, 1},     kInk,
                    cellHeight / 14.0, Hex(g.glow, 0.45), cellHeight / 8.0, 1};
    if (withJapanese) {
      // a seal with the kanji at the left, the word beside it
      double s = cellHeight - 6;
      RoundedRect(c.cr, 4, y + 3, s, s, 5);
      SetColour(c.cr, Hex(g.bottom, 0.9));
      cairo_fill(c.cr);
      TextStyle seal{Face::Mincho, s * 0.8, {1, 1, 1, 1}, kInk, 1};
      DrawCellText(c.cr, g.jp, 4, y + 3, s, s, seal, {1, 1, 1, 1}, {1, 1, 1, 1});
      // a right margin keeps the word off the figure's slot, which starts just past the cell
      DrawCellText(c.cr, g.en, s + 8, y, cellWidth - s - 16, cellHeight, style, Hex(g.top),
                   Hex(g.bottom));
    } else {
      DrawCellText(c.cr, g.en, 0, y, cellWidth, cellHeight, style, Hex(g.top), Hex(g.bottom));
    }
  }
  SaveCanvas(c, path);
}

// Sixteen frames of a burst: a ring that widens, rays that fly out, a core that fades.
void MakeExplosion(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureExplosion);
  cairo_t* cr = c.cr;
  for (int k = 0; k < 16; k++) {
    double t = k / 15.0;
    double cx = (k % 8) * 96 + 48, cy = (k / 8) * 96 + 48;
    cairo_save(cr);
    cairo_rectangle(cr, cx - 48, cy - 48, 96, 96);
    cairo_clip(cr);
    double fade = 1.0 - t;
    Glow(cr, cx, cy, 30 * (1 - 0.6 * t) + 6, {1, 0.95, 0.75, fade});
    cairo_set_line_width(cr, 7 * fade + 1);
    SetColour(cr, {1, 0.9, 0.6, fade * 0.9});
    cairo_arc(cr, cx, cy, 8 + 36 * std::sqrt(t), 0, 2 * M_PI);
    cairo_stroke(cr);
    for (int r = 0; r < 8; r++) {
      double a = r * M_PI / 4 + 0.2;
      double r0 = 6 + 30 * t, r1 = 16 + 30 * std::sqrt(t) + 8;
      cairo_set_line_width(cr, 3 * fade + 0.5);
      SetColour(cr, {1, 1, 0.9, fade});
      cairo_move_to(cr, cx + r0 * std::cos(a), cy + r0 * std::sin(a));
      cairo_line_to(cr, cx + r1 * std::cos(a), cy + r1 * std::sin(a));
      cairo_stroke(cr);
    }
    SetColour(cr, {1, 1, 1, fade});
    StarPath(cr, cx, cy, 22 * (1 - t) + 2, 3, 4, t);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  SaveCanvas(c, path);
}

void MakeIntroBand(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureIntroBand);
  ShadePixels(c, [](int x, int y) {
    double d = std::fabs(y - 89.5) / 90.0;
    double a = 0.75 * (1 - d * d);
    if (d > 0.9) a = 0.95;
    double stripe = ((x + y) / 10) % 2 == 0 ? 1.0 : 0.82;
    return Rgba{stripe * 0.7, stripe * 0.7, stripe * 0.7, a};
  });
  SaveCanvas(c, path);
}

// With keys false, the sign without its English line of the default keys: the game letters the
// bound keys' names there.
void MakeReadySign(const std::string& path, PictureId id, bool keys) {
  Canvas c = NewPictureCanvas(id);
  cairo_t* cr = c.cr;
  TextStyle big{Face::SerifBold, 66, {1, 1, 1, 1}, kInk, 4, Hex(0xFFFFFF, 0.5), 10, 4};
  double w = 0;
  DrawGradientText(cr, "READY?", 24, 72, big, Hex(0xFFFFFF), Hex(0xF4D27A));
  w = TextWidth(cr, "READY?", big);
  TextStyle jp{Face::Mincho, 26, {1, 1, 1, 1}, kInk, 2.5, {0, 0, 0, 0}, 0, 3};
  DrawText(cr, "準備はいいですか", 24 + w + 24, 50, jp);
  TextStyle en{Face::SerifItalic, 16, Hex(0xF4E6B8), kInk, 2};
  if (keys) DrawText(cr, "five keys  —  D F J K L", 24 + w + 24, 76, en);
  SaveCanvas(c, path);
}

}  // namespace

void MakePlayImages(const std::string& g) {
  MakePlayFrame(PicturePath(g, PicturePlayBack));
  MakeGauge(g, PictureGauge, Hex(0x1838B0), Hex(0x70E4FF), Hex(0x0A1440));
  MakeGauge(g, PictureGauge2, Hex(0xFF4080), Hex(0xFFE880), Hex(0x501020));
  MakeGaugeShine(PicturePath(g, PictureGaugeShine));
  MakeClearLine(PicturePath(g, PictureClearLine));
  TextStyle score{Face::SerifBold, 40, {1, 1, 1, 1}, kInk, 2, {0, 0, 0, 0}, 0, 0};
  MakeDigitStrip(g, PictureScoreDigits, score, Hex(0xFFFFFF), Hex(0xA8C8FF));
  TextStyle combo{Face::SerifBold, 128, {1, 1, 1, 1}, kInk, 5, Hex(0xFFC860, 0.5), 10, 0};
  MakeDigitStrip(g, PictureComboDigits, combo, Hex(0xFFFBE0), Hex(0xF0A030));
  MakeLaneFloor(PicturePath(g, PictureLaneFloor));
  MakeBarLine(PicturePath(g, PictureBarLine));
  MakeButtons(PicturePath(g, PictureButtons), PictureButtons, true);
  MakeButtons(PicturePath(g, PictureButtonsBlank), PictureButtonsBlank, false);
  MakeButtonLight(PicturePath(g, PictureButtonLight));
  MakeLongBody(PicturePath(g, PictureLongBody));
  MakeLongGlow(PicturePath(g, PictureLongGlow));
  MakeGradeLabels(g, PictureGradeLabels, false);
  MakeExplosion(PicturePath(g, PictureExplosion));
  MakeIntroBand(PicturePath(g, PictureIntroBand));
  MakeReadySign(PicturePath(g, PictureReady), PictureReady, true);
  MakeReadySign(PicturePath(g, PictureReadyBlank), PictureReadyBlank, false);
}

// Used by the result images as well: the six judgement labels with their seals.
void MakeResultLabels(const std::string& gameDir) {
  MakeGradeLabels(gameDir, PictureResultLabels, true);
}

}  // namespace assetgen
