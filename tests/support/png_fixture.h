// png_fixture.h -- test pictures written as PNG files.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testpng {

// Writes a PNG whose pixel (x, y) is colour(x, y) as RGBA.
template <typename F>
inline std::string WriteTestPng(const std::string& name, int w, int h, F colour) {
  std::string path = ::testing::TempDir() + name;
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned c = colour(x, y);
      unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = static_cast<unsigned char>(c >> 24);
      p[1] = static_cast<unsigned char>(c >> 16);
      p[2] = static_cast<unsigned char>(c >> 8);
      p[3] = static_cast<unsigned char>(c);
    }
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGBA;
  EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0);
  return path;
}

// The CRC-32 that PNG chunks end with.
inline std::uint32_t PngCrc(const unsigned char* bytes, std::size_t size) {
  std::uint32_t crc = 0xffffffffu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes a PNG of one pixel whose header claims w x h: a file of a few bytes that promises a
// picture of any size and breaks off when decoded.
inline std::string WritePngClaiming(const std::string& name, int w, int h) {
  const std::string path = WriteTestPng(name, 1, 1, [](int, int) { return 0xffffffffu; });
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // Signature (8), IHDR length (4) and type (4), then width and height big-endian, the rest of
  // the header's 13 bytes, and its CRC over type and data.
  constexpr std::size_t kType = 12, kWidth = 16, kHeight = 20, kCrc = 29;
  EXPECT_EQ(bytes.compare(kType, 4, "IHDR"), 0);
  for (int i = 0; i < 4; ++i) {
    bytes[kWidth + i] = static_cast<char>(static_cast<std::uint32_t>(w) >> (24 - 8 * i));
    bytes[kHeight + i] = static_cast<char>(static_cast<std::uint32_t>(h) >> (24 - 8 * i));
  }
  const std::uint32_t crc =
      PngCrc(reinterpret_cast<const unsigned char*>(bytes.data()) + kType, kCrc - kType);
  for (int i = 0; i < 4; ++i) bytes[kCrc + i] = static_cast<char>(crc >> (24 - 8 * i));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

}  // namespace testpng
