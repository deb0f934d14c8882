// kit_png_fuzz.cpp -- arbitrary bytes as a PNG file through the pixel-buffer loader.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The loader takes a path, so each input overwrites this one file; the process id keeps parallel
  // runs apart.
  static const std::string path = "/tmp/kit_png_fuzz_" + std::to_string(getpid()) + ".png";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  int pixels = kit::LoadPixels(path.c_str());
  int w = 0, h = 0;
  // Both sides must be positive, or the last pixel's coordinates would be negative; a 4 by 3
  // picture is read at (3, 2).
  if (kit::GetPixelsSize(pixels, &w, &h) && w > 0 && h > 0) {
    int r = 0, g = 0, b = 0, a = 0;
    kit::ReadPixel(pixels, w - 1, h - 1, &r, &g, &b, &a);
  }
  kit::FreePixels(pixels);
  return 0;
}
