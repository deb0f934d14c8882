// images_select.cpp -- the song select's overlay, panel, list plates, stars, cursor and the songs'
// credit plates
#include <cmath>

#include "assetgen.h"

namespace assetgen {

namespace {

// Paints the song select's pictures and the songs' credit plates with cairo. Each picture's
// function opens a canvas, draws from back to front and ends in SaveCanvas. MakeSelectImages runs
// the fixed pictures, while MakeCreditImage is called on its own with one song's data. The plate
// helpers draw on a caller's context and save nothing. Path, source, line width and operator live
// on in that context from step to step, so the order of calls matters.
const Rgba kGold = Hex(0xF4D27A);
const Rgba kInk = Hex(0x0A0F2C);

}  // namespace

// The select's look, which the options screen shares.

void PanelFill(cairo_t* cr, double alphaTop, double alphaBottom, double y0, double y1) {
  // Fills the caller's current path, shading from alphaTop at y0 to alphaBottom at y1. The
  // gradient does not look at the path, so y0 and y1 must match its top and bottom.
  cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.05, 0.07, 0.20, alphaTop);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.02, 0.03, 0.10, alphaBottom);
  cairo_set_source(cr, p);
  // The path survives the fill, so a caller must stroke it or drop it with cairo_new_path before
  // drawing the next shape.
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
}

void HeaderPlate(cairo_t* cr) {
  // Traces the lower edge alone, from right to left. The fill closes it into a plate; the stroke
  // uses it open, so that no gold runs along the top or the sides.
  auto headerEdge = [cr] {
    cairo_line_to(cr, 1024, 44);
    cairo_line_to(cr, 392, 44);
    cairo_curve_to(cr, 360, 44, 354, 110, 318, 110);
    cairo_line_to(cr, 0, 110);
  };
  cairo_move_to(cr, 0, 0);
  cairo_line_to(cr, 1024, 0);
  headerEdge();
  cairo_close_path(cr);
  PanelFill(cr, 1.0, 1.0, 0, 110);
  cairo_new_path(cr);
  cairo_set_line_width(cr, 2);
  SetColour(cr, kGold);
  cairo_move_to(cr, 1024, 44);
  headerEdge();
  cairo_stroke(cr);
}

void FooterPlate(cairo_t* cr) {
  cairo_rectangle(cr, 0, 724, 1024, 44);
  PanelFill(cr, 0.9, 0.97, 724, 768);
  // The strip is still the current path here; left in place, the gold fill would cover the whole
  // footer instead of a 1.5 pixel rule.
  cairo_new_path(cr);
  SetColour(cr, kGold);
  cairo_rectangle(cr, 0, 724, 1024, 1.5);
  cairo_fill(cr);
}

void KeyCapPlate(cairo_t* cr, double x, double y, double width) {
  RoundedRect(cr, x, y, width, 26, 5);
  SetColour(cr, Hex(0x1E2A60));
  cairo_fill_preserve(cr);
  SetColour(cr, kGold);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

namespace {

// The overlay: a header whose lettering is cut out so that the pulsing light below shows through,
// and a key guide.
void MakeSelectTop(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureSelectTop);
  cairo_t* cr = c.cr;
  // header plate: solid over the whole pulsing light (0..305 x 0..105), so that only the letters
  // glow
  HeaderPlate(cr);
  // knock out the heading: the additive light drawn beneath glows through these letters
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
  // both lines stay inside the light's box (0..305 x 0..105)
  TextStyle cut{Face::SerifBold, 40, {0, 0, 0, 0.85}, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 2};
  // Scales the size by wanted over measured width, up or down: 300 wide at size 40 gives size 36.
  // From x 20 the heading then ends near x 290.
  cut.size *= 270 / TextWidth(cr, "MUSIC SELECT", cut);
  // DEST_OUT keeps one minus the source's alpha of what is there, so a fill of 0.85 leaves 15
  // percent of the plate in the letters. The fill's colour plays no part.
  DrawText(cr, "MUSIC SELECT", 20, 50, cut);
  TextStyle cutJp{Face::Mincho, 22, {0, 0, 0, 0.85}, {0, 0, 0, 0}, 0, {0, 0, 0, 0}, 0, 4};
  cutJp.size *= 250 / TextWidth(cr, "曲をえらんでください", cutJp);
  DrawText(cr, "曲をえらんでください", 24, 86, cutJp);
  // Has to come before the rims, which would otherwise erase the plate instead of painting gold.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // thin rims keep both lines readable while the light is dark
  TextStyle rim = cut;
  rim.fill = {0, 0, 0, 0};
  rim.outline = kGold;
  rim.outlineWidth = 0.6;
  DrawText(cr, "MUSIC SELECT", 20, 50, rim);
  TextStyle rimJp = cutJp;
  rimJp.fill = {0, 0, 0, 0};
  rimJp.outline = {kGold.r, kGold.g, kGold.b, 0.45};
  rimJp.outlineWidth = 0.4;
  DrawText(cr, "曲をえらんでください", 24, 86, rimJp);
  TextStyle guide{Face::Mincho, 17, Hex(0xDDE6FF), kInk, 1.5, {0, 0, 0, 0}, 0, 1};
  DrawText(cr, "ケストルーン  /  Kestrune", 1000, 29, guide, Align::Right);
  // footer with the key guide
  FooterPlate(cr);
  struct Key {
    const char* cap;
    const char* label;
  };
  const Key keys[] = {
      {"D", "前の曲"}, {"F", "次の曲"}, {"J", "レベル↑"}, {"K", "レベル↓"}, {"L", "決定 / Play"}};
  double x = 40;
  for (const Key& k : keys) {
    KeyCapPlate(cr, x, 733, 26);
    TextStyle cap{Face::SansBold, 16, {1, 1, 1, 1}};
    DrawText(cr, k.cap, x + 13, 752, cap, Align::Centre);
    TextStyle label{Face::Mincho, 18, {1, 1, 1, 1}, kInk, 1.2};
    // DrawText gives back the width it drew. The label starts 34 after the cap's left side (26 of
    // cap, 8 of gap) and 40 separates the entries: x at 40 and a label 50 wide give 164.
    x += 34 + DrawText(cr, k.label, x + 34, 753, label) + 40;
  }
  SaveCanvas(c, path);
}

// The Tab help at the right end of the key guide, drawn over the overlay's footer (or the names
// of rebound keys): a wider key cap and its label in the guide's look, on a clear ground.
void MakeTabHelp(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureTabHelp);
  cairo_t* cr = c.cr;
  TextStyle label{Face::Mincho, 18, {1, 1, 1, 1}, kInk, 1.2};
  const double capWidth = 40;
  const double width = capWidth + 8 + TextWidth(cr, "オプション", label);
  // Laid out from the right end, 3 pixels in, so a longer label moves the cap to the left instead
  // of running off the picture.
  const double x = c.width - 3 - width;
  KeyCapPlate(cr, x, 9, capWidth);
  TextStyle cap{Face::SansBold, 14, {1, 1, 1, 1}};
  DrawText(cr, "Tab", x + capWidth / 2, 27, cap, Align::Centre);
  DrawText(cr, "オプション", x + capWidth + 8, 29, label);
  SaveCanvas(c, path);
}

// The details panel: translucent inside so that the drifting pattern shows, framed in gold.
void MakeWindow(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureWindow);
  cairo_t* cr = c.cr;
  RoundedRect(cr, 2, 2, 461, 396, 16);
  // This box has the 400 x 68 size of the canvas in MakeCreditImage, so the two change together.
  // The outline built above must stay the current path until the fill below.
  KeepClear(cr, 32, 48, 400, 68, "credit image");
  KeepClear(cr, 41, 123, 400, 52, "composer, length and tempo");
  KeepClear(cr, 31, 186, 400, 186, "level rows");
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 400);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.04, 0.06, 0.18, 0.55);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.02, 0.03, 0.10, 0.75);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 3);
  SetColour(cr, kGold);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, {kGold.r, kGold.g, kGold.b, 0.5});
  RoundedRect(cr, 9, 9, 447, 382, 11);
  cairo_stroke(cr);
  // a dividing rule between the song details and the level rows
  cairo_pattern_t* rule = cairo_pattern_create_linear(30, 0, 435, 0);
  cairo_pattern_add_color_stop_rgba(rule, 0, kGold.r, kGold.g, kGold.b, 0);
  cairo_pattern_add_color_stop_rgba(rule, 0.5, kGold.r, kGold.g, kGold.b, 0.8);
  cairo_pattern_add_color_stop_rgba(rule, 1, kGold.r, kGold.g, kGold.b, 0);
  cairo_set_source(cr, rule);
  // Fits the gap between the reserved boxes: the details end at 123 + 52 = 175 and the level rows
  // begin at 186.
  cairo_rectangle(cr, 30, 182, 405, 1.5);
  cairo_fill(cr);
  cairo_pattern_destroy(rule);
  TextStyle head{Face::SerifBold, 15, kGold, kInk, 1.5, {0, 0, 0, 0}, 0, 3};
  double w = DrawText(cr, "SONG", 32, 36, head);
  TextStyle headJp{Face::Mincho, 14, Hex(0xDDE6FF), kInk, 1.2, {0, 0, 0, 0}, 0, 2};
  DrawText(cr, "曲の情報", 42 + w, 36, headJp);
  for (double cx : {18.0, 447.0})
    for (double cy : {18.0, 382.0}) {
      SetColour(cr, kGold);
      StarPath(cr, cx, cy, 7, 2, 4, 0);
      cairo_fill(cr);
    }
  SaveCanvas(c, path);
}

// Tiles at 512: a faint star chart, drawn with wrap-around so its edges meet.
void MakeSelectBack(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureSelectBack);
  ShadePixels(c, [](int x, int y) {
    // The tile is 512 / 128 = 4 noise units wide, the same 4 that goes in as the third argument; a
    // new scale needs both changed for the edges to keep meeting.
    double n = Fbm(x / 128.0, y / 128.0, 4, 4, 71);
    return Mix(Hex(0x0A1030), Hex(0x1D2456), n);
  });
  cairo_t* cr = c.cr;
  Rng rng(5);
  for (int i = 0; i < 240; i++) {
    double x = rng.Uniform() * 512, y = rng.Uniform() * 512, r = 0.5 + rng.Uniform() * 1.4;
    // Paints nine copies of each star, one tile apart. A star at x 511.5 with radius 1.5 runs over
    // the right edge to 513, and its copy at -0.5 supplies the missing part on the left. Each copy
    // also draws a number from rng, which the later stars depend on.
    for (int dx = -1; dx <= 1; dx++)
      for (int dy = -1; dy <= 1; dy++) {
        SetColour(cr, {0.8, 0.85, 1.0, 0.25 + 0.4 * rng.Uniform()});
        cairo_arc(cr, x + dx * 512, y + dy * 512, r, 0, 2 * M_PI);
        cairo_fill(cr);
      }
  }
  cairo_set_line_width(cr, 1);
  SetColour(cr, {0.6, 0.7, 1.0, 0.12});
  // Runs up to 512 inclusive: the lines at 0 and 512 each show half their width, and the halves
  // join across the seam.
  for (int k = 0; k <= 512; k += 64) {
    cairo_move_to(cr, k, 0);
    cairo_line_to(cr, k, 512);
    cairo_move_to(cr, 0, k);
    cairo_line_to(cr, 512, k);
  }
  // One stroke for the whole grid, so the crossings are not blended twice and stay as faint as the
  // lines.
  cairo_stroke(cr);
  SetColour(cr, {0.95, 0.85, 0.5, 0.18});
  for (int k = 0; k < 512; k += 128) {
    StarPath(cr, k + 32, k + 32, 10, 2.5, 4, 0);
    cairo_fill(cr);
  }
  SaveCanvas(c, path);
}

void MakeTitlePlate(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureMusicTitle);
  cairo_t* cr = c.cr;
  cairo_move_to(cr, 30, 4);
  cairo_line_to(cr, 480, 4);
  cairo_line_to(cr, 480, 88);
  cairo_line_to(cr, 30, 88);
  cairo_curve_to(cr, 4, 88, 4, 4, 30, 4);
  cairo_close_path(cr);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 480, 0);
  cairo_pattern_add_color_stop_rgba(p, 0, 0.16, 0.22, 0.55, 0.95);
  cairo_pattern_add_color_stop_rgba(p, 0.6, 0.08, 0.10, 0.30, 0.9);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.04, 0.05, 0.16, 0.85);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 2);
  SetColour(cr, kGold);
  cairo_stroke(cr);
  SetColour(cr, {1, 1, 1, 0.08});
  cairo_rectangle(cr, 30, 8, 450, 30);
  cairo_fill(cr);
  // the star sits in the bend between the title (ink down to y 46) and the composer (from x 40)
  SetColour(cr, kGold);
  StarPath(cr, 17, 53, 6, 1.6, 4, 0);
  cairo_fill(cr);
  SaveCanvas(c, path);
}

void MakeStar(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureStar);
  cairo_t* cr = c.cr;
  StarPath(cr, 16, 17, 15, 6.3, 5, 0);
  cairo_pattern_t* p = cairo_pattern_create_radial(13, 12, 1, 16, 17, 16);
  cairo_pattern_add_color_stop_rgb(p, 0, 1.0, 1.0, 0.85);
  cairo_pattern_add_color_stop_rgb(p, 0.6, 1.0, 0.82, 0.3);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.85, 0.5, 0.1);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 1.2);
  SetColour(cr, Hex(0x5A3208));
  cairo_stroke(cr);
  SaveCanvas(c, path);
}

void MakeStarSparkle(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureStarAdd);
  Glow(c.cr, 32, 32, 30, Hex(0xFFF0B0, 0.9));
  SetColour(c.cr, {1, 1, 1, 1});
  StarPath(c.cr, 32, 32, 30, 2.5, 4, 0);
  cairo_fill(c.cr);
  SetColour(c.cr, {1, 1, 0.9, 0.7});
  StarPath(c.cr, 32, 32, 16, 2, 4, M_PI / 4);
  cairo_fill(c.cr);
  SaveCanvas(c, path);
}

// The level cursor: light coloured, so that the pulsing yellow multiplier shows.
void MakeLevelFrame(const std::string& path) {
  Canvas c = NewPictureCanvas(PictureLevelFrame);
  cairo_t* cr = c.cr;
  RoundedRect(cr, 2, 2, 396, 38, 8);
  SetColour(cr, {1, 1, 1, 0.12});
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 3);
  SetColour(cr, {1, 1, 1, 0.95});
  cairo_stroke(cr);
  cairo_set_line_width(cr, 1);
  SetColour(cr, {1, 1, 1, 0.5});
  RoundedRect(cr, 6, 6, 388, 30, 5);
  cairo_stroke(cr);
  SetColour(cr, {1, 1, 1, 1});
  // Starts one pixel off the canvas, so the pointer is cut flush at the left side; its tip is at y
  // 21, the middle of the frame (2 + 38 / 2).
  cairo_move_to(cr, -1, 13);
  cairo_line_to(cr, 8, 21);
  cairo_line_to(cr, -1, 29);
  cairo_close_path(cr);
  cairo_fill(cr);
  SaveCanvas(c, path);
}

}  // namespace

// The accent colours the plate and also seeds the star field, so songs with the same accent get
// the same sky.
void MakeCreditImage(const std::string& path, const std::string& title, const std::string& composer,
                     uint32_t accent, int bpm) {
  Canvas c = NewCanvas(400, 68);
  cairo_t* cr = c.cr;
  Rgba a = Hex(accent);
  RoundedRect(cr, 1, 1, 398, 66, 10);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 400, 68);
  cairo_pattern_add_color_stop_rgba(p, 0, a.r * 0.45, a.g * 0.45, a.b * 0.45, 0.95);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.03, 0.04, 0.12, 0.95);
  cairo_set_source(cr, p);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(p);
  cairo_set_line_width(cr, 1.5);
  SetColour(cr, a);
  cairo_stroke(cr);
  // a small sky vignette with the song's star
  cairo_save(cr);
  RoundedRect(cr, 6, 6, 80, 56, 7);
  cairo_clip(cr);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 6, 0, 62);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.02, 0.03, 0.12);
  cairo_pattern_add_color_stop_rgb(sky, 1, a.r * 0.5, a.g * 0.4, a.b * 0.6);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  Rng rng(accent);
  StarField(cr, rng, 6, 6, 80, 56, 40, 1.2);
  Glow(cr, 46, 30, 26, {a.r, a.g, a.b, 0.9});
  SetColour(cr, {1, 1, 1, 1});
  StarPath(cr, 46, 30, 13, 2.5, 4, 0);
  cairo_fill(cr);
  // Lifts the clip to the vignette; without this the title from x 98 on would not show.
  cairo_restore(cr);
  TextStyle t{Face::Mincho, 22, {1, 1, 1, 1}, kInk, 1.5, {a.r, a.g, a.b, 0.5}, 5, 1};
  double w = TextWidth(cr, title, t);
  // Only shrinks: a title 370 wide goes from size 22 to 17.6, while a shorter or empty one keeps
  // 22. The line ends by x 394.
  if (w > 296) t.size *= 296 / w;
  DrawText(cr, title, 98, 30, t);
  TextStyle small{Face::Serif, 12, Hex(0xDDE6FF), kInk, 1, {0, 0, 0, 0}, 0, 1};
  TextStyle who{Face::Mincho, 14, Mix(a, {1, 1, 1, 1}, 0.55), kInk, 1, {0, 0, 0, 0}, 0, 1};
  double left = 98 + DrawText(cr, "♪", 98, 53, who) + 5;
  std::string tempo = std::to_string(bpm) + " BPM";
  // What is left between the note and the tempo, with 10 of gap. With left at 117 and a tempo 50
  // wide it is 213, and a composer 284 wide drops from size 14 to 10.5.
  double room = 390 - TextWidth(cr, tempo, small) - 10 - left;
  double need = TextWidth(cr, composer, who);
  if (need > room) who.size *= room / need;
  DrawText(cr, composer, left, 52, who);
  DrawText(cr, tempo, 390, 52, small, Align::Right);
  SaveCanvas(c, path);
}

// Each picture is named twice, here for the path and inside the function for the canvas; both have
// to be the same one.
void MakeSelectImages(const std::string& g) {
  MakeSelectTop(PicturePath(g, PictureSelectTop));
  MakeWindow(PicturePath(g, PictureWindow));
  MakeSelectBack(PicturePath(g, PictureSelectBack));
  MakeTitlePlate(PicturePath(g, PictureMusicTitle));
  MakeStar(PicturePath(g, PictureStar));
  MakeStarSparkle(PicturePath(g, PictureStarAdd));
  MakeLevelFrame(PicturePath(g, PictureLevelFrame));
  MakeTabHelp(PicturePath(g, PictureTabHelp));
}

}  // namespace assetgen
