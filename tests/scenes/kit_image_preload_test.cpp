// kit_image_preload_test.cpp -- pictures decoded ahead on the helper thread load exactly as
// pictures read on the spot, failures included, and a shut-down with preloads pending is clean.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kit.h"
#include "support/png_fixture.h"

namespace kit::detail {
int PreloadListLength();  // the kit's own count, taken files included
}

namespace {

// A w x h PNG whose pixel (x, y) is a colour made from x, y and seed.
std::string WritePng(const std::string& name, int w, int h, int seed) {
  return testpng::WriteTestPng(name, w, h, [seed](int x, int y) {
    return (static_cast<unsigned>(x * 7 + seed) & 0xff) << 24 |
           (static_cast<unsigned>(y * 5 + seed) & 0xff) << 16 |
           (static_cast<unsigned>(x ^ y) & 0xff) << 8 | static_cast<unsigned>(255 - seed);
  });
}

std::vector<int> PixelsOf(int pixels) {
  int w = 0, h = 0;
  std::vector<int> out;
  if (!kit::GetPixelsSize(pixels, &w, &h)) return out;
  out.push_back(w);
  out.push_back(h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int r = 0, g = 0, b = 0, a = 0;
      kit::ReadPixel(pixels, x, y, &r, &g, &b, &a);
      out.push_back((r << 24) | (g << 16) | (b << 8) | a);
    }
  }
  return out;
}

class ImagePreload : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    ASSERT_TRUE(kit::Init());
  }
  void TearDown() override { kit::Shutdown(); }
};

TEST_F(ImagePreload, PreloadedFilesLoadAsTheyDoOnTheSpot) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i)
    paths.push_back(WritePng("preload" + std::to_string(i) + ".png", 40 + i, 30, i * 9));
  const std::string corrupt = ::testing::TempDir() + "preload_corrupt.png";
  std::ofstream(corrupt, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n garbage", 17);
  paths.push_back(corrupt);
  paths.push_back(::testing::TempDir() + "preload_missing.png");

  std::vector<std::vector<int>> direct;
  for (const std::string& path : paths) direct.push_back(PixelsOf(kit::LoadPixels(path.c_str())));

  std::vector<const char*> names;
  for (const std::string& path : paths) names.push_back(path.c_str());
  kit::PreloadImages(names.data(), static_cast<int>(names.size()));
  EXPECT_EQ(kit::PreloadedImagesPending(), static_cast<int>(paths.size()));
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(PixelsOf(kit::LoadPixels(paths[i].c_str())), direct[i]) << paths[i];
  }
  EXPECT_EQ(kit::PreloadedImagesPending(), 0);
  // The failures stay failures, through every loader.
  int cells[2] = {0, 0};
  EXPECT_EQ(kit::LoadImage(corrupt.c_str()), -1);
  EXPECT_EQ(kit::LoadImageCells(corrupt.c_str(), 2, 2, 1, 4, 4, cells), -1);
  // A second load of a preloaded name reads the file again.
  EXPECT_EQ(PixelsOf(kit::LoadPixels(paths[3].c_str())), direct[3]);
}

TEST_F(ImagePreload, ImagesAndCellsComeFromThePreload) {
  const std::string whole = WritePng("preload_whole.png", 64, 32, 3);
  const std::string sheet = WritePng("preload_sheet.png", 64, 32, 4);
  const char* names[] = {whole.c_str(), sheet.c_str()};
  kit::PreloadImages(names, 2);
  int w = 0, h = 0;
  const int image = kit::LoadImage(whole.c_str());
  ASSERT_GT(image, 0);
  ASSERT_TRUE(kit::GetImageSize(image, &w, &h));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  int cells[4] = {};
  EXPECT_EQ(kit::LoadImageCells(sheet.c_str(), 4, 2, 2, 32, 16, cells), 0);
  for (int cell : cells) EXPECT_GT(cell, 0);
  EXPECT_EQ(kit::PreloadedImagesPending(), 0);
}

// A picture may be preloaded long before its load (the game preloads the songs' credits at the
// title): a file rewritten in between loads as it is now, and asking twice keeps one copy.
TEST_F(ImagePreload, AFileRewrittenAfterItsPreloadLoadsAsItIsNow) {
  const std::string path = WritePng("preload_rewritten.png", 40, 30, 1);
  const char* names[] = {path.c_str(), path.c_str()};
  kit::PreloadImages(names, 2);
  kit::PreloadImages(names, 1);
  EXPECT_EQ(kit::PreloadedImagesPending(), 1);
  for (int i = 0; i < 500 && kit::PreloadedImagesDecoding() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(kit::PreloadedImagesDecoding(), 0);

  WritePng("preload_rewritten.png", 50, 20, 2);
  const std::vector<int> now = PixelsOf(kit::LoadPixels(path.c_str()));
  EXPECT_EQ(now.at(0), 50);
  EXPECT_EQ(now.at(1), 20);
  EXPECT_EQ(PixelsOf(kit::LoadPixels(path.c_str())), now);
  EXPECT_EQ(kit::PreloadedImagesPending(), 0);
}

// A scene that asks for its pictures on every visit keeps the list as short as what waits.
TEST_F(ImagePreload, PreloadsTakenAgainAndAgainLeaveNothingBehind) {
  const std::string path = WritePng("preload_again.png", 64, 32, 3);
  const char* name = path.c_str();
  const std::vector<int> first = PixelsOf(kit::LoadPixels(name));
  for (int round = 0; round < 50; ++round) {
    kit::PreloadImages(&name, 1);
    const int pixels = kit::LoadPixels(name);
    ASSERT_EQ(PixelsOf(pixels), first) << round;
    kit::FreePixels(pixels);
  }
  EXPECT_EQ(kit::PreloadedImagesPending(), 0);
  // Each ask drops what was taken before it.
  EXPECT_LT(kit::detail::PreloadListLength(), 5);
}

TEST_F(ImagePreload, ShutdownWithPreloadsPendingForgetsThem) {
  std::vector<std::string> paths;
  for (int i = 0; i < 30; ++i)
    paths.push_back(WritePng("preload_big" + std::to_string(i) + ".png", 512, 256, i));
  std::vector<const char*> names;
  for (const std::string& path : paths) names.push_back(path.c_str());
  kit::PreloadImages(names.data(), static_cast<int>(names.size()));
  kit::Shutdown();
  EXPECT_EQ(kit::PreloadedImagesPending(), 0);
  // A preload may begin before Init, and a Shutdown without an Init forgets it too.
  kit::PreloadImages(names.data(), 2);
  EXPECT_EQ(kit::PreloadedImagesPending(), 2);
  kit::Shutdown();
  EXPECT_EQ(kit::PreloadedImagesPending(), 0);
  // What was preloaded before Init is taken by the loads after it.
  kit::PreloadImages(names.data(), 1);
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  ASSERT_TRUE(kit::Init());
  EXPECT_EQ(kit::PreloadedImagesPending(), 1);
  EXPECT_GT(kit::LoadPixels(paths[0].c_str()), 0);
  EXPECT_EQ(kit::PreloadedImagesPending(), 0);
}

// A preload says when it is decoded; one dropped before its load holds nothing, and a load of it
// afterwards reads the file itself.
TEST_F(ImagePreload, ReadyOnceDecodedAndDroppedPreloadsHoldNothing) {
  const std::string path = WritePng("preload_ready.png", 48, 16, 5);
  const std::string other = WritePng("preload_dropped.png", 48, 16, 6);
  const char* names[] = {path.c_str(), other.c_str()};
  const std::vector<int> expected = PixelsOf(kit::LoadPixels(names[0]));
  EXPECT_FALSE(kit::PreloadedImageReady(names[0])) << "not asked for";
  kit::PreloadImages(names, 2);
  for (int k = 0; k < 5000 && kit::PreloadedImagesDecoding() > 0; ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(kit::PreloadedImageReady(names[0]));
  EXPECT_TRUE(kit::PreloadedImageReady(names[1]));
  kit::DropPreloadedImage(names[1]);
  EXPECT_FALSE(kit::PreloadedImageReady(names[1]));
  EXPECT_EQ(kit::PreloadedImagesPending(), 1);
  EXPECT_EQ(PixelsOf(kit::LoadPixels(names[0])), expected);
  EXPECT_FALSE(kit::PreloadedImageReady(names[0])) << "taken";
  EXPECT_GT(kit::LoadPixels(names[1]), 0);
  EXPECT_EQ(kit::PreloadedImagesPending(), 0);
}

}  // namespace
