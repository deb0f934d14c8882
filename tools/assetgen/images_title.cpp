// images_title.cpp -- the night sky, terrain stone, emblem, logo and prompts of the title, the
// paper sheet, the error plate
#include <algorithm>
#include <cmath>

#include "assetgen.h"

namespace assetgen {

namespace {

// Paints the title's pictures, the terrain stone, the loading sheet and the error plate. Large
// surfaces are computed pixel by pixel first, from gradients and Fbm noise; cairo then draws
// stars, lines and lettering over them, and SaveCanvas writes the file. MakeTitleImages is the one
// way in from outside. The functions share nothing but the palette, so their order is free. Every
// random generator starts from a fixed number, which keeps the stars in place from run to run.
const Rgba kGold = Hex(0xF4D27A);
const Rgba kGoldDeep = Hex(0xC98A2E);
const Rgba kNavy = Hex(0x0A0F2C);
const Rgba kIce = Hex(0xBFE4FF);

// Shared with the other scenes: sky gradient, milky way, stars, moon and a far ridge.
void MakeSky(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureTitleSky);
  const Rgba top = Hex(0x03061A), mid = Hex(0x0C1440), low = Hex(0x2A2060), horizon = Hex(0x5A3C78);
  ShadePixels(c, [&](int x, int y) {
    // Runs from 0 on the top row to 1 on row 767. Row 518 gives about 0.675, halfway through the
    // second stretch: (0.675 - 0.5) / 0.35 = 0.5, an even mix of mid and low.
    double t = y / 767.0;
    Rgba base = t < 0.5 ? Mix(top, mid, t / 0.5)
                        : (t < 0.85 ? Mix(mid, low, (t - 0.5) / 0.35)
                                    : Mix(low, horizon, (t - 0.85) / 0.15));
    // a milky way band rising from the lower left to the upper right
    double u = (x * 0.62 + (767 - y) * 0.78) / 1000.0;
    // Signed distance from the band's axis, in thousands of pixels, while u runs along it. It is
    // zero on the line from about (0, 686) on the left side to (546, 0) at the top.
    double across = (x * 0.78 - (767 - y) * 0.62) / 1000.0 + 0.05;
    // Falls off on both sides of the axis: at 0.134, about 134 pixels away, the band is down to 1
    // / e, or 37 percent.
    double band = std::exp(-across * across / 0.018);
    double cloud = Fbm(x / 96.0, y / 96.0, 64, 5, 11);
    double dust = Fbm(x / 40.0, y / 40.0, 128, 4, 23);
    double glow = band * (0.25 + 0.75 * cloud) * (0.6 + 0.4 * std::sin(u * 5.0));
    // Dust up to 0.55 has no effect; above that the glow fades evenly, down to 45 percent of its
    // strength at dust 1.
    glow *= 1.0 - 0.55 * std::max(0.0, dust - 0.55) / 0.45;
    Rgba tint = Mix(Hex(0x5D6FC0), Hex(0xB08AD0), cloud);
    return Rgba{base.r + tint.r * glow * 0.35, base.g + tint.g * glow * 0.35,
                base.b + tint.b * glow * 0.38, 1.0};
  });
  cairo_t* cr = c.cr;
  Rng rng(2024);
  StarField(cr, rng, 0, 0, 1024, 700, 1100, 1.4);
  StarField(cr, rng, 0, 0, 1024, 600, 26, 2.6);
  // crescent moon with a halo
  Glow(cr, 868, 112, 150, Hex(0xAFC8FF, 0.22));
  // The moon is built on a layer of its own, because the CLEAR step that bites out the crescent
  // would otherwise cut a hole into the sky.
  cairo_push_group(cr);
  cairo_pattern_t* disc = cairo_pattern_create_radial(856, 100, 4, 868, 112, 42);
  cairo_pattern_add_color_stop_rgb(disc, 0, 1.0, 0.98, 0.88);
  cairo_pattern_add_color_stop_rgb(disc, 1, 0.93, 0.84, 0.62);
  cairo_set_source(cr, disc);
  cairo_arc(cr, 868, 112, 40, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(disc);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_arc(cr, 886, 98, 36, 0, 2 * M_PI);
  cairo_fill(cr);
  // Also brings back the state from before cairo_push_group, and with it the normal operator; the
  // paint below and the ridge rely on that.
  cairo_pop_group_to_source(cr);
  cairo_paint(cr);
  // far ridge
  cairo_move_to(cr, 0, 768);
  for (int x = 0; x <= 1024; x += 4) {
    // Holding the second noise coordinate at 3.5 turns the noise into a single profile line. The
    // sine lifts the ridge up to about x 816 and lowers it after that, as y grows downwards.
    double h = 712 - 38 * Fbm(x / 180.0, 3.5, 64, 4, 5) - 20 * std::sin(x / 260.0);
    cairo_line_to(cr, x, h);
  }
  cairo_line_to(cr, 1024, 768);
  cairo_close_path(cr);
  cairo_pattern_t* ridge = cairo_pattern_create_linear(0, 660, 0, 768);
  cairo_pattern_add_color_stop_rgba(ridge, 0, 0.07, 0.06, 0.16, 1);
  cairo_pattern_add_color_stop_rgba(ridge, 1, 0.02, 0.02, 0.06, 1);
  cairo_set_source(cr, ridge);
  cairo_fill(cr);
  cairo_pattern_destroy(ridge);
  SaveCanvas(c, path);
}

// Two white shapes stacked in one picture: a round glow in rows 0..32 and a star around y 48. The
// star's rays reach from 33 to 63, so neither runs into the other.
void MakeEffects(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureEffects);
  Glow(c.cr, 16, 16, 16, {1, 1, 1, 1});
  Glow(c.cr, 16, 48, 12, {1, 1, 1, 0.8});
  SetColour(c.cr, {1, 1, 1, 1});
  StarPath(c.cr, 16, 48, 15, 2.2, 4, 0);
  cairo_fill(c.cr);
  SetColour(c.cr, {1, 1, 1, 0.6});
  StarPath(c.cr, 16, 48, 9, 1.6, 4, M_PI / 4);
  cairo_fill(c.cr);
  SaveCanvas(c, path);
}

// Mapped once onto every terrain quad: moonlit rock with a faint survey grid at its edges.
void MakeStone(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureStone);
  ShadePixels(c, [](int x, int y) {
    double n = Fbm(x / 32.0, y / 32.0, 4, 5, 31);
    // Close to zero where the noise passes through 0.5. Testing for less than 0.03 picks out thin
    // veins along those contours, which the next line darkens: n at 0.6 gives 0.58, inside a vein
    // 0.43.
    double crack = std::fabs(Fbm(x / 16.0, y / 16.0, 8, 3, 47) - 0.5);
    double v = 0.25 + 0.55 * n - (crack < 0.03 ? 0.15 : 0.0);
    Rgba rock = Mix(Hex(0x1C2444), Hex(0x6F7FA8), v);
    int edge = std::min(std::min(x, 127 - x), std::min(y, 127 - y));
    double line = edge < 2 ? 0.55 : (edge < 4 ? 0.2 : 0.0);
    return Mix(rock, Hex(0x9FD4FF), line);
  });
  SaveCanvas(c, path);
}

// Darkens the edges of the title so that the prompt and the volume read clearly.
void MakeGroundMask(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureGroundMask);
  ShadePixels(c, [](int x, int y) {
    double bottom = std::max(0.0, (y - 520) / 248.0);
    double topShade = std::max(0.0, (90 - y) / 90.0) * 0.45;
    double dx = (x - 512) / 512.0;
    double side = std::pow(std::fabs(dx), 3) * 0.5;
    // Adds the three shades and stops at 0.92. In the middle of the screen, as at (512, 300), all
    // three are 0 and the mask is clear; at (512, 767) the bottom alone gives 0.94 and is cut to
    // 0.92.
    double a = std::min(0.92, bottom * bottom * 0.95 + topShade + side);
    return Rgba{0.02, 0.03, 0.1, a};
  });
  cairo_t* cr = c.cr;
  // a thin gilded rule above the prompt
  cairo_pattern_t* rule = cairo_pattern_create_linear(262, 0, 762, 0);
  cairo_pattern_add_color_stop_rgba(rule, 0, kGold.r, kGold.g, kGold.b, 0);
  cairo_pattern_add_color_stop_rgba(rule, 0.5, kGold.r, kGold.g, kGold.b, 0.8);
  cairo_pattern_add_color_stop_rgba(rule, 1, kGold.r, kGold.g, kGold.b, 0);
  cairo_set_source(cr, rule);
  cairo_rectangle(cr, 262, 660, 500, 1.5);
  cairo_fill(cr);
  cairo_pattern_destroy(rule);
  SetColour(cr, kGold);
  StarPath(cr, 512, 660.75, 6, 1.5, 4, 0);
  cairo_fill(cr);
  SaveCanvas(c, path);
}

// The rotating emblem behind the logo: a star dial with the five lane colours.
void MakeEmblem(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureEmblem);
  cairo_t* cr = c.cr;
  const double cx = 200, cy = 200;
  Glow(cr, cx, cy, 200, Hex(0x6F8CFF, 0.35));
  cairo_set_line_width(cr, 2);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.85});
  cairo_arc(cr, cx, cy, 192, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  cairo_arc(cr, cx, cy, 186, 0, 2 * M_PI);
  cairo_stroke(cr);
  cairo_arc(cr, cx, cy, 150, 0, 2 * M_PI);
  cairo_stroke(cr);
  // A tick every 5 degrees; each sixth one, so every 30 degrees, is thicker and starts further in,
  // at 172 instead of 180.
  for (int i = 0; i < 72; i++) {
    double a = i * M_PI / 36;
    double r0 = i % 6 == 0 ? 172 : 180;
    cairo_set_line_width(cr, i % 6 == 0 ? 2 : 1);
    cairo_move_to(cr, cx + r0 * std::cos(a), cy + r0 * std::sin(a));
    cairo_line_to(cr, cx + 186 * std::cos(a), cy + 186 * std::sin(a));
    cairo_stroke(cr);
  }
  // lettering around the ring
  const std::string ring = "KESTRUNE * FIVE KEYS UNDER THE NIGHT SKY * ";
  TextStyle letter{Face::SerifBold, 12, {kGold.r, kGold.g, kGold.b, 0.9}};
  // Sets one byte at a time, so the text must stay plain ASCII. Its 43 characters are about 8.4
  // degrees apart, clockwise from the top, and the blank at the end keeps the gap even where the
  // ring closes.
  for (size_t i = 0; i < ring.size(); i++) {
    double a = i * 2 * M_PI / ring.size() - M_PI / 2;
    cairo_save(cr);
    cairo_translate(cr, cx + 161 * std::cos(a), cy + 161 * std::sin(a));
    // The extra quarter turn stands each letter upright on the ring: at the top a is -90 degrees
    // and the turn comes to 0. Saving and restoring around it stops the turns from adding up.
    cairo_rotate(cr, a + M_PI / 2);
    DrawText(cr, std::string(1, ring[i]), 0, 4, letter, Align::Centre);
    cairo_restore(cr);
  }
  // the five-pointed star and its inner pentagon
  cairo_set_line_width(cr, 2.5);
  StarPath(cr, cx, cy, 140, 54, 5, 0);
  SetColour(cr, Hex(0x1A2260, 0.55));
  cairo_fill_preserve(cr);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.95});
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < 5; i++) {
    double a = -M_PI / 2 + i * 2 * M_PI / 5;
    // Joins each tip to the next but one. For i = 4 the index becomes 6, a full turn past tip 1,
    // so no wrapping is needed.
    double b = -M_PI / 2 + (i + 2) * 2 * M_PI / 5;
    cairo_move_to(cr, cx + 140 * std::cos(a), cy + 140 * std::sin(a));
    cairo_line_to(cr, cx + 140 * std::cos(b), cy + 140 * std::sin(b));
  }
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.45});
  cairo_stroke(cr);
  // The same five colours stand in MakeLogoBottom, in the same order; change both.
  const uint32_t kLane[5] = {0xFF3030, 0xFF6A10, 0xFFE030, 0x30E060, 0x3060FF};
  for (int i = 0; i < 5; i++) {
    double a = -M_PI / 2 + i * 2 * M_PI / 5;
    double px = cx + 150 * std::cos(a), py = cy + 150 * std::sin(a);
    Glow(cr, px, py, 22, Hex(kLane[i], 0.9));
    SetColour(cr, Hex(kLane[i]));
    cairo_arc(cr, px, py, 8, 0, 2 * M_PI);
    cairo_fill_preserve(cr);
    SetColour(cr, {1, 1, 1, 0.9});
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }
  Glow(cr, cx, cy, 40, {1, 0.95, 0.8, 0.9});
  SaveCanvas(c, path);
}

void MakeStartPrompt(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureStart);
  TextStyle big{Face::SerifBold, 19, {1, 1, 1, 1}, kNavy, 1.5, Hex(0x7FB8FF, 0.6), 5, 1.5};
  double w = TextWidth(c.cr, "PRESS ANY KEY", big);
  // keep the words clear of the two spinning cursors (x 16..48 and 208..240)
  if (w > 148) big.size *= 148 / w;
  DrawText(c.cr, "PRESS ANY KEY", 128, 30, big, Align::Centre);
  TextStyle small{Face::Mincho, 14, kGold, kNavy, 1.2, {0, 0, 0, 0}, 0, 1};
  DrawText(c.cr, "キーを押してスタート", 128, 52, small, Align::Centre);
  SaveCanvas(c, path);
}

void MakeStartCursor(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureStartCursor);
  Glow(c.cr, 16, 16, 16, Hex(0xFFE6A0, 0.7));
  StarPath(c.cr, 16, 16, 15, 3.5, 4, 0);
  SetColour(c.cr, kGold);
  cairo_fill_preserve(c.cr);
  SetColour(c.cr, Hex(0x3A2A10, 0.8));
  cairo_set_line_width(c.cr, 1);
  cairo_stroke(c.cr);
  SetColour(c.cr, {1, 1, 1, 0.9});
  cairo_arc(c.cr, 16, 16, 2.5, 0, 2 * M_PI);
  cairo_fill(c.cr);
  SaveCanvas(c, path);
}

// The upper half of the logo: the name in gilded capitals.
void MakeLogoTop(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureLogoTop);
  TextStyle title{Face::SerifBold, 84, {1, 1, 1, 1}, Hex(0x10163A), 4, Hex(0x8FB0FF, 0.4), 9, 2};
  double w = TextWidth(c.cr, "KESTRUNE", title);
  if (w > 470) {
    title.size *= 470 / w;
    title.spacing = 1;
  }
  DrawGradientText(c.cr, "KESTRUNE", 256, 128, title, Hex(0xFFF6D8), Hex(0xD89A3A), Align::Centre);
  // a star over the line, like an accent
  Glow(c.cr, 440, 44, 26, Hex(0xFFF0C0, 0.9));
  SetColour(c.cr, {1, 1, 1, 1});
  StarPath(c.cr, 440, 44, 14, 3, 4, 0);
  cairo_fill(c.cr);
  SaveCanvas(c, path);
}

// The lower half: the name in katakana and the tag line.
void MakeLogoBottom(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureLogoBottom);
  TextStyle kana{Face::Mincho, 46, {1, 1, 1, 1}, Hex(0x10163A), 3, Hex(0xB08AFF, 0.6), 10, 10};
  DrawText(c.cr, "ケストルーン", 256, 84, kana, Align::Centre);
  TextStyle tag{Face::SerifItalic, 20, kIce, Hex(0x10163A), 2, {0, 0, 0, 0}, 0, 1};
  DrawText(c.cr, "five keys under the night sky", 256, 118, tag, Align::Centre);
  const uint32_t kLane[5] = {0xFF3030, 0xFF6A10, 0xFFE030, 0x30E060, 0x3060FF};
  for (int i = 0; i < 5; i++) {
    double x = 256 + (i - 2) * 26;
    Glow(c.cr, x, 142, 12, Hex(kLane[i], 0.8));
    SetColour(c.cr, Hex(kLane[i]));
    cairo_arc(c.cr, x, 142, 5, 0, 2 * M_PI);
    cairo_fill(c.cr);
  }
  SaveCanvas(c, path);
}

// The sheet that covers loading and burns away: a star chart on old paper.
void MakePaper(const std::string& path) {
  Canvas c = NewPictureCanvas(PicturePaper);
  ShadePixels(c, [](int x, int y) {
    // Dividing y by 48 but x by only 6 stretches the noise eightfold downwards, into upright
    // streaks.
    double fibre = Fbm(x / 6.0, y / 48.0, 128, 3, 61);
    double blot = Fbm(x / 64.0, y / 64.0, 16, 4, 67);
    double dx = (x - 256) / 256.0, dy = (y - 192) / 192.0;
    // Grows with the distance from the middle, from 0 there to about 0.24 in the corners, plus a
    // little where blot is over 0.5; v takes it off the paper's brightness.
    double age = 0.12 * (dx * dx + dy * dy) + 0.1 * std::max(0.0, blot - 0.5);
    Rgba paper = Hex(0xF1E6C8);
    double v = 0.94 + 0.06 * fibre - age;
    return Rgba{paper.r * v, paper.g * v * 0.99, paper.b * v * 0.95, 1.0};
  });
  cairo_t* cr = c.cr;
  const Rgba ink = Hex(0x3B2A1A, 0.8);
  cairo_set_line_width(cr, 1);
  SetColour(cr, {ink.r, ink.g, ink.b, 0.35});
  // Nine arcs round a point below the sheet, with radii 200 to 520; the angles keep to their upper
  // part, as y grows downwards.
  for (int r = 40; r < 400; r += 40) {
    cairo_arc(cr, 256, 520, r + 160, M_PI * 1.15, M_PI * 1.85);
    cairo_stroke(cr);
  }
  for (int k = -5; k <= 5; k++) {
    cairo_move_to(cr, 256, 520);
    cairo_line_to(cr, 256 + 700 * std::sin(k * 0.12), 520 - 700 * std::cos(k * 0.12));
    cairo_stroke(cr);
  }
  // constellations in ink
  Rng rng(9);
  const double kGroups[7][2] = {{90, 70},   {250, 60},  {410, 80}, {130, 190},
                                {300, 170}, {430, 230}, {200, 270}};
  for (int g = 0; g < 7; g++) {
    double gx = kGroups[g][0] + rng.Range(-20, 20), gy = kGroups[g][1] + rng.Range(-15, 15);
    double px = gx, py = gy;
    for (int s = 0; s < 5; s++) {
      // keep every star inside the double border and above the chart's name
      double nx = std::clamp(gx + rng.Range(-55, 55), 36.0, 476.0);
      double ny = std::clamp(gy + rng.Range(-35, 35), 36.0, 300.0);
      SetColour(cr, {ink.r, ink.g, ink.b, 0.55});
      cairo_move_to(cr, px, py);
      cairo_line_to(cr, nx, ny);
      cairo_stroke(cr);
      SetColour(cr, ink);
      cairo_arc(cr, nx, ny, 1.5 + rng.Uniform() * 2.5, 0, 2 * M_PI);
      cairo_fill(cr);
      // Each star is joined to the one before, but its place is picked round the group's own
      // centre, so a constellation does not wander off.
      px = nx;
      py = ny;
    }
  }
  cairo_set_line_width(cr, 2);
  SetColour(cr, ink);
  cairo_rectangle(cr, 12, 12, 488, 360);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.8);
  cairo_rectangle(cr, 18, 18, 476, 348);
  cairo_stroke(cr);
  TextStyle head{Face::Mincho, 22, ink, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 6};
  DrawText(cr, "五鍵星図", 256, 338, head, Align::Centre);
  TextStyle sub{Face::SerifItalic, 11, ink, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 2};
  DrawText(cr, "KESTRUNE  —  a chart of the five keys", 256, 356, sub, Align::Centre);
  SaveCanvas(c, path);
}

void MakeErrorPlate(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureError);
  cairo_t* cr = c.cr;
  RoundedRect(cr, 4, 4, 504, 120, 14);
  cairo_pattern_t* bg = cairo_pattern_create_linear(0, 0, 0, 128);
  cairo_pattern_add_color_stop_rgba(bg, 0, 0.10, 0.06, 0.20, 0.95);
  cairo_pattern_add_color_stop_rgba(bg, 1, 0.04, 0.03, 0.10, 0.95);
  cairo_set_source(cr, bg);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(bg);
  cairo_set_line_width(cr, 2.5);
  SetColour(cr, Hex(0xFF7A8A));
  cairo_stroke(cr);
  // both lines stay well inside the rounded border (x 4..508)
  const char* jpText = "曲を読み込めませんでした";
  const char* enText = "The song could not be loaded. Returning to the title.";
  TextStyle jp{Face::Mincho, 30, {1, 1, 1, 1}, Hex(0x200810), 2, Hex(0xFF5070, 0.5), 8, 2};
  // The widths leave x 36..476 for this line and 31..481 for the next. Each text goes in twice, to
  // be fitted and to be drawn, and both must be the same string.
  DrawText(cr, jpText, 256, 62, FitWidth(cr, jpText, jp, 440), Align::Centre);
  TextStyle en{Face::Serif, 17, Hex(0xFFC8D0), {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 1};
  DrawText(cr, enText, 256, 96, FitWidth(cr, enText, en, 450), Align::Centre);
  SaveCanvas(c, path);
}

}  // namespace

// The picture named in the path has to be the one the function opens its canvas with, otherwise it
// is saved under another picture's name.
void MakeTitleImages(const std::string& g) {
  MakeEffects(PicturePath(g, PictureEffects));
  MakeStone(PicturePath(g, PictureStone));
  MakeSky(PicturePath(g, PictureTitleSky));
  MakeGroundMask(PicturePath(g, PictureGroundMask));
  MakeEmblem(PicturePath(g, PictureEmblem));
  MakeStartPrompt(PicturePath(g, PictureStart));
  MakeStartCursor(PicturePath(g, PictureStartCursor));
  MakeLogoTop(PicturePath(g, PictureLogoTop));
  MakeLogoBottom(PicturePath(g, PictureLogoBottom));
  MakePaper(PicturePath(g, PicturePaper));
  MakeErrorPlate(PicturePath(g, PictureError));
}

}  // namespace assetgen
