// kit_image_fit_test.cpp -- pictures loaded for a size they are drawn at: scaled down to fit,
// refused from the header when far larger, the same on the spot and preloaded
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>

#include "kit.h"
#include "support/png_fixture.h"

namespace {

constexpr int kFitW = 400;
constexpr int kFitH = 68;

// Opaque red and blue in turn, pixel by pixel: any average of a whole 2 x 2 block is purple.
unsigned Checker(int x, int y) { return (x + y) % 2 == 0 ? 0xff0000ffu : 0x0000ffffu; }

struct FitCase {
  const char* name;
  int w, h;
  bool headerOnly;  // a file of a few bytes that only claims the size
  int fitW, fitH;   // 0: refused
};

class ImageFit : public ::testing::TestWithParam<FitCase> {
 protected:
  static void SetUpTestSuite() {
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    ASSERT_TRUE(kit::Init());
  }
  static void TearDownTestSuite() { kit::Shutdown(); }
};

TEST_P(ImageFit, APictureIsScaledDownToTheSizeDrawnOrRefused) {
  const FitCase c = GetParam();
  const std::string name = std::string("fit_") + c.name + ".png";
  const std::string path = c.headerOnly ? testpng::WritePngClaiming(name, c.w, c.h)
                                        : testpng::WriteTestPng(name, c.w, c.h, Checker);
  for (bool preloaded : {false, true}) {
    SCOPED_TRACE(preloaded ? "preloaded" : "on the spot");
    if (preloaded) {
      const char* names[] = {path.c_str()};
      kit::PreloadImagesFitted(names, 1, kFitW, kFitH);
    }
    const int image = kit::LoadImageFitted(path.c_str(), kFitW, kFitH);
    if (c.fitW == 0) {
      EXPECT_EQ(image, -1);
      continue;
    }
    ASSERT_GT(image, 0);
    int w = 0, h = 0;
    ASSERT_TRUE(kit::GetImageSize(image, &w, &h));
    EXPECT_EQ(w, c.fitW);
    EXPECT_EQ(h, c.fitH);
    kit::FreeImage(image);
  }
  EXPECT_EQ(kit::PreloadedImagesPending(), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Sizes, ImageFit, ::testing::Values(
    FitCase{"AsDrawn", 400, 68, false, 400, 68},
    FitCase{"Smaller", 200, 34, false, 200, 34},
    FitCase{"Twice", 800, 136, false, 400, 68},
    FitCase{"FourTimes", 1600, 272, false, 400, 68},
    FitCase{"Wide", 800, 68, false, 400, 34},
    FitCase{"Tall", 400, 272, false, 100, 68},
    FitCase{"TooWide", 1601, 68, false, 0, 0},
    FitCase{"TooTall", 400, 273, false, 0, 0},
    FitCase{"Largest", 4096, 4096, true, 0, 0}),
    [](const ::testing::TestParamInfo<FitCase>& test) { return test.param.name; });
// clang-format on

// Each drawn pixel is the mean of the pixels it stands for, not one of them picked.
TEST_F(ImageFit, AScaledPictureShowsTheMeanOfWhatItStandsFor) {
  const std::string path = testpng::WriteTestPng("fit_mean.png", 800, 136, Checker);
  const int image = kit::LoadImageFitted(path.c_str(), kFitW, kFitH);
  ASSERT_GT(image, 0);
  kit::DrawImage(0, 0, image, false);
  kit::Present();
  for (int x : {0, 57, 399}) {
    int r = 0, g = 0, b = 0;
    ASSERT_TRUE(kit::ReadScreenPixel(x, 30, &r, &g, &b));
    EXPECT_LE(std::abs(r - 128), 2) << x;
    EXPECT_EQ(g, 0) << x;
    EXPECT_LE(std::abs(b - 128), 2) << x;
  }
  kit::FreeImage(image);
}

}  // namespace
