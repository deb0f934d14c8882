// credit.cpp -- the song's credit.png at the size the select draws it: from an image, scaled to
// cover and cropped to its middle, or a plate with the title lettered on it
#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "song.h"

namespace songtool {
namespace {

// A source image larger than this would take gigabytes to decode: it is refused from its header.
constexpr long long kMaxSourcePixels = 64LL * 1000 * 1000;
constexpr int kMaxSourceSide = 20000;
// The plate's lettering: the largest size that fits, between these.
constexpr double kTitleSize = 26.0, kSmallestTitle = 10.0, kComposerSize = 14.0;
constexpr double kMargin = 12.0;

struct PngFile {
  std::FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngFile() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (file != nullptr) std::fclose(file);
  }
};

void QuietWarning(png_structp, png_const_charp) {}

bool OpenPng(const std::string& path, PngFile* p, std::string* error) {
  std::string why;
  p->file = OpenStreamForReading(path, &why);
  if (p->file == nullptr) {
    *error = "cannot be opened (" + why + ")";
    return false;
  }
  unsigned char signature[8] = {};
  if (std::fread(signature, 1, 8, p->file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    *error = "is not a PNG image";
    return false;
  }
  p->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, QuietWarning);
  p->info = p->png != nullptr ? png_create_info_struct(p->png) : nullptr;
  if (p->info == nullptr) {
    *error = "cannot be read (out of memory)";
    return false;
  }
  png_set_user_limits(p->png, kMaxSourceSide, kMaxSourceSide);
  png_init_io(p->png, p->file);
  png_set_sig_bytes(p->png, 8);
  return true;
}

void SetColour(cairo_t* cr, double r, double g, double b, double a = 1.0) {
  cairo_set_source_rgba(cr, r, g, b, a);
}

bool Save(cairo_surface_t* surface, const std::string& path, std::string* error) {
  cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = "cannot write " + path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

// The text's size that fits the width, from `size` down.
double FitText(cairo_t* cr, const std::string& text, double size, double width) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  if (e.x_advance <= width || e.x_advance <= 0) return size;
  return std::max(kSmallestTitle, size * width / e.x_advance);
}

}  // namespace

bool ReadPngSize(const std::string& path, int* width, int* height, std::string* error) {
  PngFile p;
  if (!OpenPng(path, &p, error)) return false;
  if (setjmp(png_jmpbuf(p.png))) {
    *error = "is not a PNG image that can be read, or is larger than 20000 pixels a side";
    return false;
  }
  png_read_info(p.png, p.info);
  *width = static_cast<int>(png_get_image_width(p.png, p.info));
  *height = static_cast<int>(png_get_image_height(p.png, p.info));
  if (static_cast<long long>(*width) * *height > kMaxSourcePixels) {
    *error = "is " + std::to_string(*width) + " x " + std::to_string(*height) +
             " pixels, too large to read (at most 64 million pixels)";
    return false;
  }
  return true;
}

bool PngDecodes(const std::string& path, std::string* error) {
  PngFile p;
  if (!OpenPng(path, &p, error)) return false;
  std::vector<png_byte> row;
  if (setjmp(png_jmpbuf(p.png))) {
    *error = "its image data is damaged";
    return false;
  }
  png_read_info(p.png, p.info);
  png_uint_32 w = png_get_image_width(p.png, p.info), h = png_get_image_height(p.png, p.info);
  if (static_cast<long long>(w) * h > kMaxSourcePixels) {
    *error = "is too large to read";
    return false;
  }
  int passes = png_set_interlace_handling(p.png);
  png_read_update_info(p.png, p.info);
  row.resize(png_get_rowbytes(p.png, p.info));
  for (int pass = 0; pass < passes; pass++) {
    for (png_uint_32 y = 0; y < h; y++) png_read_row(p.png, row.data(), nullptr);
  }
  png_read_end(p.png, nullptr);
  return true;
}

bool MakeCreditFromImage(const std::string& imagePath, const std::string& outPath,
                         std::string* error) {
  int w = 0, h = 0;
  std::string why;
  if (!ReadPngSize(imagePath, &w, &h, &why)) {
    *error = imagePath + ": " + why;
    return false;
  }
  cairo_surface_t* source = cairo_image_surface_create_from_png(imagePath.c_str());
  if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS || w <= 0 || h <= 0) {
    *error = imagePath + ": " + cairo_status_to_string(cairo_surface_status(source));
    cairo_surface_destroy(source);
    return false;
  }
  cairo_surface_t* plate =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCreditWidth, kCreditHeight);
  cairo_t* cr = cairo_create(plate);
  // Scaled to cover the plate, the overflow cut evenly from both sides.
  double scale =
      std::max(static_cast<double>(kCreditWidth) / w, static_cast<double>(kCreditHeight) / h);
  cairo_translate(cr, (kCreditWidth - w * scale) / 2.0, (kCreditHeight - h * scale) / 2.0);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  cairo_paint(cr);
  cairo_destroy(cr);
  bool saved = Save(plate, outPath, error);
  cairo_surface_destroy(plate);
  cairo_surface_destroy(source);
  return saved;
}

bool MakeCreditPlate(const std::string& titleUtf8, const std::string& composerUtf8,
                     const std::string& outPath, std::string* error) {
  cairo_surface_t* plate =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCreditWidth, kCreditHeight);
  cairo_t* cr = cairo_create(plate);
  // A deep blue plate with a thin gold rule, like the select's own panel.
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, kCreditWidth, kCreditHeight);
  cairo_pattern_add_color_stop_rgba(fill, 0, 0.10, 0.14, 0.34, 0.95);
  cairo_pattern_add_color_stop_rgba(fill, 1, 0.03, 0.04, 0.12, 0.95);
  cairo_rectangle(cr, 1, 1, kCreditWidth - 2, kCreditHeight - 2);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  cairo_set_line_width(cr, 1.5);
  SetColour(cr, 0.85, 0.70, 0.35);
  cairo_stroke(cr);
  cairo_select_font_face(cr, "IPAMincho", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  double room = kCreditWidth - 2 * kMargin;
  cairo_set_font_size(cr, FitText(cr, titleUtf8, kTitleSize, room));
  SetColour(cr, 1, 1, 1);
  cairo_move_to(cr, kMargin, composerUtf8.empty() ? 44 : 34);
  cairo_show_text(cr, titleUtf8.c_str());
  if (!composerUtf8.empty()) {
    cairo_set_font_size(cr, FitText(cr, composerUtf8, kComposerSize, room));
    SetColour(cr, 0.80, 0.86, 1.0);
    cairo_move_to(cr, kMargin, 56);
    cairo_show_text(cr, composerUtf8.c_str());
  }
  cairo_destroy(cr);
  bool saved = Save(plate, outPath, error);
  cairo_surface_destroy(plate);
  return saved;
}

}  // namespace songtool
