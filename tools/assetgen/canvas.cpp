// canvas.cpp -- cairo canvases, fixed-seed noise and the text and shape helpers every image uses
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

#include "assetgen.h"

namespace assetgen {

// Provides the reproducible random numbers, canvases, noise, lettering and shapes from which
// pictures are built. Text goes through one path: a face that has all its characters is selected,
// the letters are laid out one by one, their ink box is recorded for the canvas, and glow, outline
// and fill are painted over the same outline. SaveCanvas compares the recorded boxes and stops the
// program on a collision, otherwise it writes the PNG and frees the canvas. The boxes are kept in
// a map keyed by cairo context and guarded by a mutex, so a canvas has to be released through
// FreeCanvas or SaveCanvas for its entry to go.
Rng::Rng(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

uint32_t Rng::Next() {
  // splitmix64: small, well mixed and identical everywhere
  state += 0x9E3779B97F4A7C15ull;
  uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  // Keeps bits 16 to 47 of the mixed 64-bit value.
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
}

// Divides by 2 to the 32nd, one more than the largest value of Next(), so the result stays below
// 1.
double Rng::Uniform() { return Next() / 4294967296.0; }
double Rng::Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
// Truncation gives 0 to n-1: with n = 10, 0.999 becomes 9.
int Rng::Below(int n) { return static_cast<int>(Uniform() * n); }

Rgba Hex(uint32_t rgb, double alpha) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha};
}

// t is not clamped, so a value outside 0 to 1 runs past the two colours.
Rgba Mix(Rgba a, Rgba b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

namespace {

// The ink of every upright text drawn on a canvas, so that saving can report two labels that
// collide.
struct InkBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The anchor in canvas pixels, used to recognise several layers of one label.
  double anchorX = 0, anchorY = 0;
  std::string text;
  bool reserved = false;  // a place where the program draws, not a label
};
std::mutex inkMutex;
std::map<cairo_t*, std::vector<InkBox>> inkBoxes;

// Call with the text's path current: records its bounds, widened by the outline, in canvas pixels.
void RecordInk(cairo_t* cr, const std::string& utf8, double anchorX, double anchorY,
               double outline) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // turned lettering (ring text, side labels) is laid out by hand
  if (m.xy != 0 || m.yx != 0) return;
  // Path extents leave out stroke width, so the outline is added by hand below; the glow is not
  // counted as ink. With turned text excluded, only scaling and shifting remain, and two opposite
  // corners are enough to convert the box.
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  cairo_path_extents(cr, &x0, &y0, &x1, &y1);
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  cairo_user_to_device(cr, &anchorX, &anchorY);
  InkBox box{x0 - outline, y0 - outline, x1 + outline, y1 + outline, anchorX, anchorY, utf8};
  std::lock_guard<std::mutex> lock(inkMutex);
  inkBoxes[cr].push_back(box);
}

// Returns how many pairs of different labels overlap by more than a hair, naming each on stderr.
int ReportCollisions(cairo_t* cr, const std::string& path) {
  std::lock_guard<std::mutex> lock(inkMutex);
  const std::vector<InkBox>& boxes = inkBoxes[cr];
  int collisions = 0;
  // j starts after i, so a pair is compared and named once.
  for (size_t i = 0; i < boxes.size(); i++)
    for (size_t j = i + 1; j < boxes.size(); j++) {
      const InkBox& a = boxes[i];
      const InkBox& b = boxes[j];
      // Two reserved places may overlap each other; only a label in one of them counts.
      if (a.reserved && b.reserved) continue;
      // the same words at the same spot are layers of one label (a fill and its rim)
      if (a.text == b.text && std::fabs(a.anchorX - b.anchorX) < 0.5 &&
          std::fabs(a.anchorY - b.anchorY) < 0.5)
        continue;
      // The overlap is the nearer right edge minus the farther left edge, negative when the boxes
      // are apart: 10..50 and 48..90 give 2.
      double w = std::fmin(a.x1, b.x1) - std::fmax(a.x0, b.x0);
      double h = std::fmin(a.y1, b.y1) - std::fmax(a.y0, b.y0);
      // Both directions must overlap by more than a pixel, so labels that merely touch pass.
      if (w > 1 && h > 1) {
        std::fprintf(stderr, "assetgen: %s: \"%s\" collides with \"%s\" (%.0f x %.0f px)\n",
                     path.c_str(), a.text.c_str(), b.text.c_str(), w, h);
        collisions++;
      }
    }
  return collisions;
}

}  // namespace

void KeepClear(cairo_t* cr, double x, double y, double w, double h, const std::string& what) {
  double x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  // The brackets tell a reserved place from a real label in the collision message.
  InkBox box{x0, y0, x1, y1, x0, y0, "[" + what + "]", true};
  std::lock_guard<std::mutex> lock(inkMutex);
  inkBoxes[cr].push_back(box);
}

namespace {

// Has to run before the context is destroyed: a later canvas may get the same address and would
// inherit the old boxes.
void ForgetInk(cairo_t* cr) {
  std::lock_guard<std::mutex> lock(inkMutex);
  inkBoxes.erase(cr);
}

}  // namespace

Canvas NewCanvas(int width, int height) {
  Canvas canvas;
  canvas.width = width;
  canvas.height = height;
  // A new image surface starts with all bytes zero, which in this format is transparent.
  canvas.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  canvas.cr = cairo_create(canvas.surface);
  cairo_set_antialias(canvas.cr, CAIRO_ANTIALIAS_BEST);
  return canvas;
}

Canvas NewPictureCanvas(PictureId id) {
  return NewCanvas(PictureWidth(kPictures[id]), PictureHeight(kPictures[id]));
}

std::string PicturePath(const std::string& gameDir, PictureId id) {
  return JoinPath(gameDir, kPictures[id].path);
}

void FreeCanvas(Canvas& canvas) {
  ForgetInk(canvas.cr);
  if (canvas.cr) cairo_destroy(canvas.cr);
  if (canvas.surface) cairo_surface_destroy(canvas.surface);
  // Cleared pointers make a second call do nothing.
  canvas.cr = nullptr;
  canvas.surface = nullptr;
}

void SaveCanvas(Canvas& canvas, const std::string& path) {
  // Checked before writing, so a picture with colliding labels never reaches the disk.
  if (ReportCollisions(canvas.cr, path) > 0) std::exit(1);
  cairo_surface_flush(canvas.surface);
  cairo_status_t status = cairo_surface_write_to_png(canvas.surface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(),
                 cairo_status_to_string(status));
    std::exit(1);
  }
  FreeCanvas(canvas);
}

void PutPixel(Canvas& canvas, int x, int y, Rgba c) {
  if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
  unsigned char* data = cairo_image_surface_get_data(canvas.surface);
  int stride = cairo_image_surface_get_stride(canvas.surface);
  // The stride is in bytes, so the row offset is added before the cast to pixels.
  uint32_t* p = reinterpret_cast<uint32_t*>(data + y * stride) + x;
  double a = std::fmin(std::fmax(c.a, 0.0), 1.0);
  auto ch = [a](double v) {
    // Cairo stores colours multiplied by alpha. Full red at alpha 0.5 becomes 128 for both alpha
    // and red, after rounding 127.5.
    return static_cast<uint32_t>(std::fmin(std::fmax(v, 0.0), 1.0) * a * 255.0 + 0.5);
  };
  *p = (static_cast<uint32_t>(a * 255.0 + 0.5) << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

// Undoes the multiplication by alpha, so it returns the straight colour PutPixel takes, within
// 8-bit rounding. The coordinates are not checked and must lie inside the canvas.
Rgba GetPixel(Canvas& canvas, int x, int y) {
  unsigned char* data = cairo_image_surface_get_data(canvas.surface);
  int stride = cairo_image_surface_get_stride(canvas.surface);
  uint32_t p = *(reinterpret_cast<uint32_t*>(data + y * stride) + x);
  double a = (p >> 24) / 255.0;
  // A fully transparent pixel has no colour left to recover, and dividing by its alpha would
  // divide by zero.
  if (a <= 0) return {0, 0, 0, 0};
  return {((p >> 16) & 255) / 255.0 / a, ((p >> 8) & 255) / 255.0 / a, (p & 255) / 255.0 / a, a};
}

// The fixed random value of one grid point. It depends only on the wrapped coordinates and the
// seed, which makes the noise repeatable and its opposite edges match.
static double Lattice(int x, int y, int period, uint32_t seed) {
  // The remainder of a negative number is negative in C++, hence the added period: with period 4,
  // -1 becomes 3. The period must be above zero.
  x = ((x % period) + period) % period;
  y = ((y % period) + period) % period;
  // Unsigned arithmetic, because these products are meant to wrap around.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / 16777215.0;
}

// Blends the values of the four grid points around (x, y), first along x on both rows, then
// between the rows.
double ValueNoise(double x, double y, int period, uint32_t seed) {
  double fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  double tx = x - fx, ty = y - fy;
  // Eases the fraction so that the slope is zero at the cell borders, where plain linear blending
  // would show creases; 0.25 becomes about 0.156.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  double a = Lattice(ix, iy, period, seed), b = Lattice(ix + 1, iy, period, seed);
  double c = Lattice(ix, iy + 1, period, seed), d = Lattice(ix + 1, iy + 1, period, seed);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Adds ever finer and weaker layers of noise. Needs at least one octave, since the sum is divided
// by the total weight.
double Fbm(double x, double y, int period, int octaves, uint32_t seed) {
  double sum = 0, amp = 0.5, norm = 0;
  for (int o = 0; o < octaves; o++) {
    // The shifted seed gives each layer its own grid values.
    sum += amp * ValueNoise(x, y, period, seed + o * 101);
    norm += amp;
    x *= 2;
    y *= 2;
    // The period doubles together with the coordinates, so the finer layers still repeat over the
    // same stretch as the first.
    period *= 2;
    amp *= 0.5;
  }
  // Brings the sum back to 0..1: three octaves weigh 0.5 + 0.25 + 0.125 = 0.875.
  return sum / norm;
}

void SetColour(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

static const char* FamilyOf(Face face, cairo_font_slant_t* slant, cairo_font_weight_t* weight) {
  *slant = CAIRO_FONT_SLANT_NORMAL;
  *weight = CAIRO_FONT_WEIGHT_NORMAL;
  switch (face) {
    case Face::Mincho:
      return "IPAMincho";
    case Face::Gothic:
      return "IPAGothic";
    case Face::Serif:
      return "DejaVu Serif";
    case Face::SerifBold:
      *weight = CAIRO_FONT_WEIGHT_BOLD;
      return "DejaVu Serif";
    case Face::SerifItalic:
      *slant = CAIRO_FONT_SLANT_ITALIC;
      return "DejaVu Serif";
    case Face::Sans:
      return "DejaVu Sans";
    case Face::SansBold:
      *weight = CAIRO_FONT_WEIGHT_BOLD;
      return "DejaVu Sans";
    case Face::Mono:
      *weight = CAIRO_FONT_WEIGHT_BOLD;
      return "DejaVu Sans Mono";
  }
  // Reached only by a value outside the enum.
  return "IPAMincho";
}

static void SetFace(cairo_t* cr, Face face, double size) {
  cairo_font_slant_t slant = CAIRO_FONT_SLANT_NORMAL;
  cairo_font_weight_t weight = CAIRO_FONT_WEIGHT_NORMAL;
  const char* family = FamilyOf(face, &slant, &weight);
  cairo_select_font_face(cr, family, slant, weight);
  cairo_set_font_size(cr, size);
}

// cairo's toy faces do not fall back per glyph: a character the face lacks comes out as a box.
static bool CurrentFaceCovers(cairo_t* cr, const std::string& utf8) {
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  // A null glyph pointer makes cairo allocate the array, which is why it is freed below.
  cairo_status_t status = cairo_scaled_font_text_to_glyphs(
      cairo_get_scaled_font(cr), 0, 0, utf8.c_str(), static_cast<int>(utf8.size()), &glyphs, &count,
      nullptr, nullptr, nullptr);
  if (status != CAIRO_STATUS_SUCCESS) return false;
  bool covered = true;
  size_t byte = 0;
  // Walks glyphs and characters in step, one glyph for one character, with the lead byte giving
  // the character's length.
  for (int i = 0; i < count && byte < utf8.size(); i++) {
    unsigned char lead = static_cast<unsigned char>(utf8[byte]);
    size_t n = lead < 0x80 ? 1 : (lead < 0xE0 ? 2 : (lead < 0xF0 ? 3 : 4));
    bool blank = utf8[byte] == ' ';
    // Glyph 0 is the font's missing-character glyph; a space is let through.
    if (glyphs[i].index == 0 && !blank) covered = false;
    byte += n;
  }
  cairo_glyph_free(glyphs);
  return covered;
}

bool FaceCovers(Face face, const std::string& utf8) {
  // Fonts can only be asked through a context, so a one-pixel canvas serves for the question.
  Canvas c = NewCanvas(1, 1);
  SetFace(c.cr, face, 16);
  bool covered = CurrentFaceCovers(c.cr, utf8);
  FreeCanvas(c);
  return covered;
}

// Selects the face for this text; a face without all of its characters gives way to a Japanese face
// that has them, and a text no installed face can show stops the generator instead of drawing
// boxes.
static void SelectFace(cairo_t* cr, Face face, double size, const std::string& utf8) {
  SetFace(cr, face, size);
  if (CurrentFaceCovers(cr, utf8)) return;
  // The whole text changes face, not just the missing character, so a label never mixes two faces.
  for (Face fallback : {Face::Gothic, Face::Mincho}) {
    SetFace(cr, fallback, size);
    if (CurrentFaceCovers(cr, utf8)) return;
  }
  std::fprintf(
      stderr,
      "assetgen: no installed face has every character of \"%s\" (install fonts-ipafont-*)\n",
      utf8.c_str());
  std::exit(1);
}

// Splits UTF-8 into characters so that letter spacing can be applied.
static std::vector<std::string> Characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells the length: 0xE5 starts three bytes. At the end of a cut-off string
    // substr returns what is left.
    size_t n = c < 0x80 ? 1 : (c < 0xE0 ? 2 : (c < 0xF0 ? 3 : 4));
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Adds up the advances of single characters, just as TextPath places them, so the measured and
// drawn widths agree.
double TextWidth(cairo_t* cr, const std::string& utf8, const TextStyle& style) {
  cairo_save(cr);
  SelectFace(cr, style.face, style.size, utf8);
  double width = 0;
  std::vector<std::string> chars = Characters(utf8);
  for (size_t i = 0; i < chars.size(); i++) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, chars[i].c_str(), &e);
    // Spacing goes between characters only: three characters with spacing 2 gain 4.
    width += e.x_advance + (i + 1 < chars.size() ? style.spacing : 0);
  }
  cairo_restore(cr);
  return width;
}

TextStyle FitWidth(cairo_t* cr, const std::string& utf8, TextStyle style, double maxWidth) {
  double width = TextWidth(cr, utf8, style);
  if (width > maxWidth) {
    // Size and spacing shrink by the same factor, so the look is kept: a text 300 wide in 200 goes
    // from size 24 to 16. A text that fits is never enlarged.
    style.size *= maxWidth / width;
    style.spacing *= maxWidth / width;
  }
  return style;
}

void TextInk(cairo_t* cr, const std::string& utf8, const TextStyle& style, double* yBearing,
             double* height) {
  cairo_save(cr);
  SelectFace(cr, style.face, style.size, utf8);
  cairo_text_extents_t e;
  cairo_text_extents(cr, utf8.c_str(), &e);
  *yBearing = e.y_bearing;
  *height = e.height;
  cairo_restore(cr);
}

// Only adds letter outlines to the current path. The caller must have selected the face and
// started a new path.
static void TextPath(cairo_t* cr, const std::string& utf8, double x, double y,
                     const TextStyle& style) {
  std::vector<std::string> chars = Characters(utf8);
  double pen = x;
  for (const std::string& ch : chars) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, ch.c_str(), &e);
    cairo_move_to(cr, pen, y);
    cairo_text_path(cr, ch.c_str());
    pen += e.x_advance + style.spacing;
  }
}

// Turns the anchor into the left edge: a text 40 wide anchored at 100 starts at 80 when centred
// and at 60 when right-aligned.
static double AnchorX(cairo_t* cr, const std::string& utf8, double x, const TextStyle& style,
                      Align align) {
  double w = TextWidth(cr, utf8, style);
  if (align == Align::Centre) return x - w / 2;
  if (align == Align::Right) return x - w;
  return x;
}

// Paints glow and outline beneath the letters and preserves the path, which the caller still has
// to fill.
static void TextUnderlay(cairo_t* cr, const TextStyle& style) {
  if (style.glowRadius > 0 && style.glow.a > 0) {
    const int steps = 8;
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int i = steps; i >= 1; i--) {
      // Strokes go from wide to narrow, so the glow thickens towards the letters. Half a stroke
      // lies outside the edge: radius 8 and outline 1 give widths from 18 down to 4, reaching 9 to
      // 2 pixels out.
      cairo_set_line_width(cr, style.glowRadius * 2 * i / steps + style.outlineWidth * 2);
      Rgba g = style.glow;
      // Each of the eight strokes carries a fifth of the glow's alpha; where all overlap, a full
      // alpha builds up to about 0.83.
      g.a = style.glow.a / steps * 1.6;
      SetColour(cr, g);
      cairo_stroke_preserve(cr);
    }
  }
  if (style.outlineWidth > 0 && style.outline.a > 0) {
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Doubled because the fill covers the inner half of the stroke.
    cairo_set_line_width(cr, style.outlineWidth * 2);
    SetColour(cr, style.outline);
    cairo_stroke_preserve(cr);
  }
}

double DrawText(cairo_t* cr, const std::string& utf8, double x, double y, const TextStyle& style,
                Align align) {
  cairo_save(cr);
  SelectFace(cr, style.face, style.size, utf8);
  double left = AnchorX(cr, utf8, x, style, align);
  cairo_new_path(cr);
  TextPath(cr, utf8, left, y, style);
  // Must come while the path is still there, as the fill below consumes it.
  RecordInk(cr, utf8, x, y, style.outlineWidth);
  TextUnderlay(cr, style);
  SetColour(cr, style.fill);
  cairo_fill(cr);
  cairo_restore(cr);
  return TextWidth(cr, utf8, style);
}

void DrawGradientText(cairo_t* cr, const std::string& utf8, double x, double y,
                      const TextStyle& style, Rgba top, Rgba bottom, Align align) {
  cairo_save(cr);
  SelectFace(cr, style.face, style.size, utf8);
  double left = AnchorX(cr, utf8, x, style, align);
  cairo_new_path(cr);
  TextPath(cr, utf8, left, y, style);
  RecordInk(cr, utf8, x, y, style.outlineWidth);
  TextUnderlay(cr, style);
  cairo_pattern_t* p =
      cairo_pattern_create_linear(0, y - style.size * 0.8, 0, y + style.size * 0.1);
  cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_restore(cr);
}

// Adds the shape to the current path without painting it. Cairo joins one arc to the next with a
// straight line, which forms the sides; r should not exceed half the shorter side.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void StarPath(cairo_t* cr, double cx, double cy, double outer, double inner, int points,
              double turn) {
  cairo_new_sub_path(cr);
  for (int i = 0; i < points * 2; i++) {
    double r = (i % 2 == 0) ? outer : inner;
    // The quarter turn back puts the first tip at the top, as y grows downward. Five points give
    // ten corners, 36 degrees apart, alternating between the outer and inner radius.
    double a = turn - M_PI / 2 + i * M_PI / points;
    double px = cx + r * std::cos(a), py = cy + r * std::sin(a);
    if (i == 0)
      cairo_move_to(cr, px, py);
    else
      cairo_line_to(cr, px, py);
  }
  cairo_close_path(cr);
}

void Glow(cairo_t* cr, double cx, double cy, double radius, Rgba c) {
  cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, radius);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
  // The inner stops fall faster than a straight line would, giving a bright core with a long faint
  // edge.
  cairo_pattern_add_color_stop_rgba(p, 0.25, c.r, c.g, c.b, c.a * 0.45);
  cairo_pattern_add_color_stop_rgba(p, 0.6, c.r, c.g, c.b, c.a * 0.1);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  // Replaces the context's source colour, so callers must set theirs again afterwards.
  cairo_set_source(cr, p);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
}

void StarField(cairo_t* cr, Rng& rng, double x, double y, double w, double h, int count,
               double maxSize) {
  for (int i = 0; i < count; i++) {
    // The order of the random draws fixes the picture; adding or moving one changes all the stars
    // after it.
    double sx = x + rng.Uniform() * w, sy = y + rng.Uniform() * h;
    double m = rng.Uniform();
    // The cube keeps most stars tiny: with maxSize 3, m = 0.5 gives 0.78 and m = 0.9 gives 2.59.
    double size = 0.4 + m * m * m * maxSize;
    double tint = rng.Uniform();
    // About a fifth of the stars are warm, three tenths bluish and the rest white.
    Rgba c = tint < 0.2 ? Hex(0xFFE2B0) : (tint < 0.5 ? Hex(0xBFD8FF) : Hex(0xFFFFFF));
    c.a = 0.35 + 0.65 * rng.Uniform();
    if (size > 1.5) {
      Glow(cr, sx, sy, size * 4, {c.r, c.g, c.b, c.a * 0.5});
      // a faint cross glint on the brightest
      cairo_set_line_width(cr, 0.7);
      SetColour(cr, {c.r, c.g, c.b, c.a * 0.5});
      cairo_move_to(cr, sx - size * 5, sy);
      cairo_line_to(cr, sx + size * 5, sy);
      cairo_move_to(cr, sx, sy - size * 5);
      cairo_line_to(cr, sx, sy + size * 5);
      cairo_stroke(cr);
    }
    SetColour(cr, c);
    cairo_arc(cr, sx, sy, size * 0.6, 0, 2 * M_PI);
    cairo_fill(cr);
  }
}

}  // namespace assetgen

namespace assetgen {

void DrawCellText(cairo_t* cr, const std::string& utf8, double x, double y, double w, double h,
                  TextStyle style, Rgba top, Rgba bottom) {
  // Room for the outline, half the glow and one spare pixel: outline 2 and glow 4 leave 5 on each
  // side.
  double margin = style.outlineWidth + style.glowRadius * 0.5 + 1;
  double width = TextWidth(cr, utf8, style);
  if (width > w - 2 * margin) style.size *= (w - 2 * margin) / width;
  double bearing = 0, inkHeight = 0;
  TextInk(cr, utf8, style, &bearing, &inkHeight);
  if (inkHeight > h - 2 * margin) {
    style.size *= (h - 2 * margin) / inkHeight;
    // Measured again because the bearing changes with the size and the baseline depends on it.
    TextInk(cr, utf8, style, &bearing, &inkHeight);
  }
  // Centres the ink, not the line height: in a cell 40 high from y = 0, ink 24 high starting 20
  // above the baseline puts the baseline at 28 and the ink at 8 to 32.
  double baseline = y + h / 2 - bearing - inkHeight / 2;
  DrawGradientText(cr, utf8, x + w / 2, baseline, style, top, bottom, Align::Centre);
}

void MakeDigitStrip(const std::string& gameDir, PictureId id, TextStyle style, Rgba top,
                    Rgba bottom) {
  const int cellWidth = kPictures[id].cellWidth;
  const int cellHeight = kPictures[id].cellHeight;
  Canvas c = NewPictureCanvas(id);
  // one size for all ten digits, fitted to the widest
  double margin = style.outlineWidth + style.glowRadius * 0.5 + 1;
  double widest = 0;
  for (int d = 0; d < 10; d++)
    widest = std::fmax(widest, TextWidth(c.cr, std::to_string(d), style));
  if (widest > cellWidth - 2 * margin) style.size *= (cellWidth - 2 * margin) / widest;
  double bearing = 0, inkHeight = 0;
  // The ink of 0 stands for all ten digits, so they share one baseline and do not jump when a
  // number changes.
  TextInk(c.cr, "0", style, &bearing, &inkHeight);
  if (inkHeight > cellHeight - 2 * margin) {
    style.size *= (cellHeight - 2 * margin) / inkHeight;
    TextInk(c.cr, "0", style, &bearing, &inkHeight);
  }
  double baseline = cellHeight / 2.0 - bearing - inkHeight / 2;
  for (int d = 0; d < 10; d++) {
    cairo_save(c.cr);
    // The clip keeps a digit's glow and outline out of the neighbouring cells; the surrounding
    // save and restore lift it again for the next digit.
    cairo_rectangle(c.cr, d * cellWidth, 0, cellWidth, cellHeight);
    cairo_clip(c.cr);
    // Centred in its own cell: with cells 30 wide, digit 2 is centred at 75.
    DrawGradientText(c.cr, std::to_string(d), d * cellWidth + cellWidth / 2.0, baseline, style, top,
                     bottom, Align::Centre);
    cairo_restore(c.cr);
  }
  SaveCanvas(c, PicturePath(gameDir, id));
}

}  // namespace assetgen
