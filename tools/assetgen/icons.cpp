// icons.cpp -- the desktop icons of the game and the editor, drawn at each size the menus ask for
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assetgen.h"

namespace assetgen {

namespace {

// The sizes desktops look for under icons/hicolor/NxN/apps.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

const Rgba kGold = Hex(0xF4D27A);
const Rgba kGoldDeep = Hex(0xC98A2E);
// The five play lanes, as the title's emblem and the editor colour them.
const Rgba kLaneColours[5] = {Hex(0xFF3030), Hex(0xFF7A1A), Hex(0xFFE040), Hex(0x30D060),
                              Hex(0x3070FF)};

// Icons are drawn on a 256-unit square scaled to the size; a line or dot never gets thinner
// than `pixels` real pixels, so the small sizes stay legible.
double AtLeast(double units, double pixels, int size) {
  return std::max(units, pixels * 256.0 / size);
}

void Tile(cairo_t* cr, Rgba top, Rgba bottom, Rgba edge) {
  RoundedRect(cr, 8, 8, 240, 240, 46);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 8, 0, 248);
  cairo_pattern_add_color_stop_rgba(fill, 0, top.r, top.g, top.b, 1);
  cairo_pattern_add_color_stop_rgba(fill, 1, bottom.r, bottom.g, bottom.b, 1);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  SetColour(cr, edge);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
}

// Gold with a lighter top, for rings and strokes.
void SetGold(cairo_t* cr, double y0, double y1) {
  cairo_pattern_t* gold = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(gold, 0, kGold.r, kGold.g, kGold.b, 1);
  cairo_pattern_add_color_stop_rgba(gold, 1, kGoldDeep.r, kGoldDeep.g, kGoldDeep.b, 1);
  cairo_set_source(cr, gold);
  cairo_pattern_destroy(gold);
}

// The game: the title's emblem, a gold ring with the five-pointed star and the five lane
// colours under a night sky.
void DrawGameIcon(cairo_t* cr, int size) {
  Tile(cr, Hex(0x070B26), Hex(0x2A2060), Hex(0x5D6FC0, 0.6));
  const double cx = 128, cy = 124, ring = 84;
  Glow(cr, cx, cy, 120, Hex(0x5D6FC0, 0.35));
  if (size >= 48) {
    Rng rng(7);
    RoundedRect(cr, 8, 8, 240, 240, 46);
    cairo_save(cr);
    cairo_clip(cr);
    StarField(cr, rng, 12, 12, 232, 232, 40, 1.6);
    cairo_restore(cr);
  }
  SetGold(cr, cy - ring, cy + ring);
  cairo_set_line_width(cr, AtLeast(9, 1.4, size));
  cairo_arc(cr, cx, cy, ring, 0, 2 * M_PI);
  cairo_stroke(cr);
  if (size >= 32) {
    // The star drawn as the emblem draws it: five lines through the ring's points.
    SetGold(cr, cy - ring, cy + ring);
    cairo_set_line_width(cr, AtLeast(4, 1, size));
    for (int i = 0; i <= 5; i++) {
      double a = -M_PI / 2 + (i * 2 % 5) * 2 * M_PI / 5;
      double x = cx + (ring - 6) * std::cos(a), y = cy + (ring - 6) * std::sin(a);
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_stroke(cr);
  } else {
    SetGold(cr, cy - ring, cy + ring);
    StarPath(cr, cx, cy, ring * 0.78, ring * 0.32, 5, 0);
    cairo_fill(cr);
  }
  // The five lane colours on the ring's lower arc.
  const double dot = AtLeast(11, 1.6, size);
  for (int k = 0; k < 5; k++) {
    double a = M_PI / 2 + (k - 2) * 0.42;
    double x = cx - ring * std::cos(a), y = cy + ring * std::sin(a);
    if (size >= 48)
      Glow(cr, x, y, dot * 2.6, {kLaneColours[k].r, kLaneColours[k].g, kLaneColours[k].b, 0.7});
    SetColour(cr, kLaneColours[k]);
    cairo_arc(cr, x, y, dot, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // A bright star at the top of the ring, as on the title.
  if (size >= 24) {
    Glow(cr, cx, cy - ring, 30, Hex(0xFFFFFF, 0.8));
    SetColour(cr, Hex(0xFFFFFF));
    StarPath(cr, cx, cy - ring, AtLeast(20, 2.5, size), AtLeast(3.5, 0.6, size), 4, 0);
    cairo_fill(cr);
  }
}

// The editor: a score sheet of five lanes with notes on the beat lines, the judgement line in
// gold and a pen.
void DrawEditorIcon(cairo_t* cr, int size) {
  Tile(cr, Hex(0x0B1E36), Hex(0x1D4466), Hex(0x6FB0D8, 0.6));
  const double left = 44, top = 36, width = 150, height = 184;
  const double lane = width / 5;
  // The sheet.
  RoundedRect(cr, left - 8, top - 8, width + 16, height + 16, 12);
  SetColour(cr, Hex(0x050A18, 0.85));
  cairo_fill(cr);
  // Beat lines, every fourth brighter, where there is room for them.
  if (size >= 32) {
    for (int i = 0; i <= 8; i++) {
      double y = top + i * height / 8;
      SetColour(cr, i % 4 == 0 ? Hex(0x9FC8E8, 0.8) : Hex(0x9FC8E8, 0.35));
      cairo_set_line_width(cr, AtLeast(i % 4 == 0 ? 3 : 1.5, 0.8, size));
      cairo_move_to(cr, left, y);
      cairo_line_to(cr, left + width, y);
      cairo_stroke(cr);
    }
    for (int k = 1; k < 5; k++) {
      SetColour(cr, Hex(0x9FC8E8, 0.25));
      cairo_set_line_width(cr, AtLeast(1.5, 0.6, size));
      cairo_move_to(cr, left + k * lane, top);
      cairo_line_to(cr, left + k * lane, top + height);
      cairo_stroke(cr);
    }
  }
  // Notes: lane and beat line of each, one of them long.
  const int notes[][3] = {{0, 1, 0}, {2, 2, 0}, {4, 3, 0}, {1, 4, 0}, {3, 5, 2}, {2, 7, 0}};
  const double noteHeight = AtLeast(14, 3, size);
  for (const auto& n : notes) {
    double x = left + n[0] * lane + 3;
    double y = top + n[1] * height / 8;
    double extra = n[2] * height / 8;
    RoundedRect(cr, x, y - noteHeight / 2 - extra, lane - 6, noteHeight + extra, noteHeight / 3);
    SetColour(cr, kLaneColours[n[0]]);
    cairo_fill(cr);
  }
  // The judgement line.
  SetGold(cr, top + height - 6, top + height + 6);
  cairo_set_line_width(cr, AtLeast(6, 1.4, size));
  cairo_move_to(cr, left - 8, top + height);
  cairo_line_to(cr, left + width + 8, top + height);
  cairo_stroke(cr);
  // The pen: a gold nib over the sheet's corner.
  if (size >= 24) {
    cairo_save(cr);
    cairo_translate(cr, 196, 176);
    cairo_rotate(cr, M_PI / 4);
    SetColour(cr, Hex(0x000000, 0.35));
    RoundedRect(cr, -11, -70, 26, 110, 8);
    cairo_fill(cr);
    SetGold(cr, -70, 40);
    RoundedRect(cr, -13, -74, 26, 84, 8);
    cairo_fill(cr);
    cairo_move_to(cr, -13, 10);
    cairo_line_to(cr, 13, 10);
    cairo_line_to(cr, 0, 44);
    cairo_close_path(cr);
    SetColour(cr, Hex(0xF8EED8));
    cairo_fill(cr);
    SetColour(cr, Hex(0x2A2060));
    cairo_arc(cr, 0, 44, AtLeast(4, 0.8, size), 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

void SaveIcon(const std::string& iconDir, const char* name, int size, void (*draw)(cairo_t*, int)) {
  char folder[64] = {};
  std::snprintf(folder, sizeof folder, "hicolor/%dx%d/apps", size, size);
  std::string dir = JoinPath(iconDir, folder);
  EnsureDir(dir);
  Canvas c = NewCanvas(size, size);
  cairo_scale(c.cr, size / 256.0, size / 256.0);
  draw(c.cr, size);
  SaveCanvas(c, JoinPath(dir, std::string(name) + ".png"));
}

}  // namespace

void MakeWindowIcons(const std::string& gameDir, const std::string& editorDir) {
  const struct {
    std::string path;
    void (*draw)(cairo_t*, int);
  } icons[] = {{JoinPath(gameDir, "Date/icon.png"), DrawGameIcon},
               {JoinPath(editorDir, "Date/icon.png"), DrawEditorIcon}};
  for (const auto& icon : icons) {
    Canvas c = NewCanvas(kWindowIconSize, kWindowIconSize);
    cairo_scale(c.cr, kWindowIconSize / 256.0, kWindowIconSize / 256.0);
    icon.draw(c.cr, kWindowIconSize);
    SaveCanvas(c, icon.path);
  }
}

void MakeIcons(const std::string& iconDir) {
  for (int size : kIconSizes) {
    SaveIcon(iconDir, "kestrune", size, DrawGameIcon);
    SaveIcon(iconDir, "kestrune-scoremaker", size, DrawEditorIcon);
  }
}

}  // namespace assetgen
