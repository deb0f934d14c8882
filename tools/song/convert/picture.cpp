// picture.cpp -- a source's banner or background in JPEG turned into a PNG for the credit plate
#include <cairo.h>

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include <cstring>
#include <vector>

#include "convert.h"

namespace songtool {
namespace {

constexpr unsigned kMaxSide = 20000;

struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void QuietJpeg(j_common_ptr, int) {}

}  // namespace

bool IsPng(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  unsigned char head[8] = {};
  bool png = std::fread(head, 1, 8, f) == 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0;
  std::fclose(f);
  return png;
}

bool ImageToPng(const std::string& image, const std::string& png, std::string* error) {
  std::FILE* f = std::fopen(image.c_str(), "rb");
  if (f == nullptr) {
    *error = "cannot be opened";
    return false;
  }
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = OnJpegError;
  err.manager.emit_message = QuietJpeg;
  cairo_surface_t* volatile surface = nullptr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    if (surface != nullptr) cairo_surface_destroy(surface);
    *error = "is neither a PNG nor a JPEG picture that can be read";
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  if (info.image_width > kMaxSide || info.image_height > kMaxSide) {
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    *error = "is larger than 20000 pixels a side";
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
  surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {row.data()};
    int y = static_cast<int>(info.output_scanline);
    jpeg_read_scanlines(&info, rows, 1);
    auto* out = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; x++) {
      out[x] = (0xFFu << 24) | (static_cast<std::uint32_t>(row[x * 3]) << 16) |
               (static_cast<std::uint32_t>(row[x * 3 + 1]) << 8) | row[x * 3 + 2];
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(f);
  cairo_surface_mark_dirty(surface);
  cairo_status_t status = cairo_surface_write_to_png(surface, png.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    *error = std::string("cannot be written as PNG: ") + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace songtool
