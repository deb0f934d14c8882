// kit_image_size_test.cpp -- every PNG loader, on the spot or preloaded, refuses a picture larger
// than the program can use before its pixels take any memory, and takes one of the largest sides.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>

#include "kit.h"
#include "support/huge_file.h"
#include "support/png_fixture.h"

namespace {

// Peak memory growth allowed while a refused picture is loaded; its pixels would need far more.
constexpr long kRefusedGrowthKiB = 64 * 1024;

long PeakResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One of the kit's PNG loaders, taking the whole w x h picture; -1 when it refuses.
struct Loader {
  const char* name;
  int (*load)(const char* path, int w, int h);
  void (*free)(int handle);
};

int LoadWholeImage(const char* path, int, int) { return kit::LoadImage(path); }
int LoadOneCell(const char* path, int w, int h) {
  int cell = -1;
  return kit::LoadImageCells(path, 1, 1, 1, w, h, &cell) == 0 ? cell : -1;
}
int LoadPixelBuffer(const char* path, int, int) { return kit::LoadPixels(path); }

const Loader kLoaders[] = {{"LoadImage", LoadWholeImage, kit::FreeImage},
                           {"LoadImageCells", LoadOneCell, kit::FreeImage},
                           {"LoadPixels", LoadPixelBuffer, kit::FreePixels}};

// Opaque, a shade of green per column.
unsigned Stripes(int x, int) { return static_cast<unsigned>(x & 0xff) << 16 | 0xffu; }

struct SizeCase {
  const char* name;
  int w, h;
  bool headerOnly;  // a file of a few bytes that only claims the size
  bool loads;
};

class ImageSize : public ::testing::TestWithParam<SizeCase> {
 protected:
  static void SetUpTestSuite() {
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    ASSERT_TRUE(kit::Init());
  }
  static void TearDownTestSuite() { kit::Shutdown(); }
};

TEST_P(ImageSize, EveryLoaderTakesOrRefusesThePictureBeforeItsPixels) {
  const SizeCase c = GetParam();
  const std::string name = std::string("size_") + c.name + ".png";
  const std::string path = c.headerOnly ? testpng::WritePngClaiming(name, c.w, c.h)
                                        : testpng::WriteTestPng(name, c.w, c.h, Stripes);
  const long peakBefore = PeakResidentKiB();
  for (bool preloaded : {false, true}) {
    for (const Loader& loader : kLoaders) {
      if (preloaded) {
        const char* names[] = {path.c_str()};
        kit::PreloadImages(names, 1);
      }
      const int handle = loader.load(path.c_str(), c.w, c.h);
      if (c.loads) {
        EXPECT_GT(handle, 0) << loader.name << (preloaded ? " preloaded" : "");
      } else {
        EXPECT_EQ(handle, -1) << loader.name << (preloaded ? " preloaded" : "");
      }
      loader.free(handle);
    }
  }
  if (!c.loads) {
    EXPECT_LT(PeakResidentKiB() - peakBefore, kRefusedGrowthKiB);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImageSize,
                         ::testing::Values(SizeCase{"Widest", 4096, 1, false, true},
                                           SizeCase{"Tallest", 1, 4096, false, true},
                                           SizeCase{"TooWide", 4097, 1, false, false},
                                           SizeCase{"TooTall", 1, 4097, false, false},
                                           SizeCase{"HugeClaim", 16384, 16384, true, false}),
                         [](const ::testing::TestParamInfo<SizeCase>& test) {
                           return test.param.name;
                         });

// A small picture followed by hundreds of megabytes: refused without reading the file through.
TEST_F(ImageSize, AFileFarLargerThanAnyPictureIsRefusedUnread) {
  const std::string small = testpng::WriteTestPng("small.png", 2, 2, Stripes);
  std::ifstream in(small, std::ios::binary);
  const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string path = testing::TempDir() + "huge.png";
  ASSERT_TRUE(hugefile::MakeHugeFile(path, head));
  for (const Loader& loader : kLoaders) {
    SCOPED_TRACE(loader.name);
    const long long before = hugefile::BytesReadSoFar();
    EXPECT_EQ(loader.load(path.c_str(), 2, 2), -1);
    const long long read = hugefile::BytesReadSoFar() - before;
    if (before >= 0) {
      EXPECT_LT(read, hugefile::kHugeBytes / 2);
    }
  }
}

}  // namespace
