// kit_draw2d_test.cpp -- every 2D drawing call on the scripted driver, proven by pixel probes
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "kit.h"
#include "support/png_fixture.h"

namespace kit::detail {
std::size_t ImageTableBytes();  // the table's slots and the records of live images
}

namespace {

using testpng::WriteTestPng;

// Draws through the kit library on its scripted driver, into a 320 x 240 screen, and judges the
// result by reading pixels back. The kit is started once for the suite, so its state and image
// handles outlive a single test, and the fixture resets the drawing state before each one. A test
// draws first and probes afterwards: the first probe presents the frame, and a second picture
// needs a new frame. Expected colours are worked out by hand or taken from a second drawing that
// must match the first. Further tests cover the trace log, pixel buffers, screenshots, and calls
// with bad files or dead handles.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Plain ints rather than bytes, so that channel differences can go negative and sums can pass 255
// without wrapping.
struct Rgb {
  int r = 0, g = 0, b = 0;
};

class Draw2D : public ::testing::Test {
 protected:
  // One kit for the whole suite: starting a GL context is the slow part.
  static void SetUpTestSuite() {
    // Driver, screen size and multisampling are chosen before Init starts the kit. Tracing is
    // switched on here because some tests read TraceLog.
    kit::ScriptedOptions options;
    options.trace = true;
    kit::UseScriptedDriver(options);
    kit::SetScreenSize(kWidth, kHeight);
    kit::SetMultisample(4);
    ASSERT_TRUE(kit::Init());
  }
  static void TearDownTestSuite() { kit::Shutdown(); }
  void SetUp() override {
    kit::SetBlend(kit::BlendOpaque, 255);
    kit::SetColourMultiplier(255, 255, 255);
    kit::ResetDrawTarget();
    NewFrame();
  }

  // Presents the frame drawn so far (once) and reads one of its pixels.
  Rgb Probe(int x, int y) {
    if (!presented) {
      kit::Present();
      presented = true;
    }
    Rgb c;
    EXPECT_TRUE(kit::ReadScreenPixel(x, y, &c.r, &c.g, &c.b));
    return c;
  }
  void NewFrame() {
    presented = false;
    kit::ClearScreen();
  }
  // Pixels in a rectangle that are not black.
  int LitPixels(int x1, int y1, int x2, int y2) {
    int lit = 0;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) {
        Rgb c = Probe(x, y);
        if (c.r + c.g + c.b > 60) ++lit;
      }
    }
    return lit;
  }
  // The pixels of a rectangle as 0xRRGGBB, row by row.
  std::vector<int> Snapshot(int x1, int y1, int x2, int y2) {
    std::vector<int> pixels;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) {
        Rgb c = Probe(x, y);
        pixels.push_back((c.r << 16) | (c.g << 8) | c.b);
      }
    }
    return pixels;
  }
  bool presented = false;
};

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance = 2) {
  // The tolerance holds for each channel separately: with 2, a wanted 128 accepts 126 to 130. A
  // tolerance of 0 asks for an exact match.
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "got (" << got.r << "," << got.g << "," << got.b << ") want (" << want.r << ","
         << want.g << "," << want.b << ")";
}

// Matches part anywhere inside a line and searches whatever the log holds at that moment,
// including lines from earlier drawing if it was not cleared.
bool TraceHasLine(const std::string& part) {
  for (const std::string& line : kit::TraceLog()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Loaded on first use and kept in a static, which works because the kit stays up for the whole
// suite. A failed load leaves the handle negative, so the next call tries again. The fixture
// colours are written as red, green, blue, alpha from the top byte down: 0xff0000ff is opaque red.
int RedImage() {
  static int image = -1;
  if (image < 0) {
    std::string path = WriteTestPng("red8.png", 8, 8, [](int, int) { return 0xff0000ffu; });
    image = kit::LoadImage(path.c_str());
  }
  return image;
}

// Cached in the same way as RedImage. White is useful for tinting, since the multiplier then comes
// out unchanged as the pixel colour.
int WhiteImage() {
  static int image = -1;
  if (image < 0) {
    std::string path = WriteTestPng("white8.png", 8, 8, [](int, int) { return 0xffffffffu; });
    image = kit::LoadImage(path.c_str());
  }
  return image;
}

TEST_F(Draw2D, ImageLandsWithItsTopLeftAtThePoint) {
  int image = RedImage();
  ASSERT_GT(image, 0);
  kit::DrawImage(10, 20, image, false);
  // The picture is 8 x 8, so from (10,20) it covers x 10 to 17 and y 20 to 27. The probes take
  // both extreme corners and then pixels one step outside.
  EXPECT_TRUE(Near(Probe(10, 20), {255, 0, 0}));
  EXPECT_TRUE(Near(Probe(17, 27), {255, 0, 0}));
  EXPECT_TRUE(Near(Probe(9, 20), {0, 0, 0}));
  EXPECT_TRUE(Near(Probe(18, 27), {0, 0, 0}));
  EXPECT_TRUE(Near(Probe(17, 28), {0, 0, 0}));
}

TEST_F(Draw2D, SubPixelImageAtWholeCoordinatesMatchesTheWholePixelCall) {
  // 30 + 8 - 1 = 37 and 40 + 8 - 1 = 47 are the last covered column and row. A half-pixel shift in
  // the float path would show at these corners.
  kit::DrawImageF(30.0f, 40.0f, RedImage(), false);
  EXPECT_TRUE(Near(Probe(30, 40), {255, 0, 0}));
  EXPECT_TRUE(Near(Probe(37, 47), {255, 0, 0}));
  EXPECT_TRUE(Near(Probe(38, 47), {0, 0, 0}));
}

TEST_F(Draw2D, StretchedImageFillsTheRectangleWithTheFarEdgesExclusive) {
  // 8 x 8 texels grow to 32 x 16 pixels, so the last column is 131 and the last row 115.
  kit::DrawImageStretched(100, 100, 132, 116, RedImage(), false);
  EXPECT_TRUE(Near(Probe(100, 100), {255, 0, 0}));
  EXPECT_TRUE(Near(Probe(131, 115), {255, 0, 0}));
  EXPECT_TRUE(Near(Probe(132, 110), {0, 0, 0}));
  EXPECT_TRUE(Near(Probe(110, 116), {0, 0, 0}));
}

// Half black, half white: the pixel over the edge shows whether the picture was filtered.
int HalvesImage() {
  static int image = -1;
  if (image < 0) {
    std::string path = WriteTestPng("halves8.png", 8, 8,
                                    [](int x, int) { return x < 4 ? 0x000000ffu : 0xffffffffu; });
    image = kit::LoadImage(path.c_str());
  }
  return image;
}

// A picture drawn upright and unscaled on whole pixels keeps its texels as they are; one drawn off
// that grid is filtered as before. All in one frame, so that a batch of one picture drawn both
// ways must still sample each quad its own way.
TEST_F(Draw2D, PicturesOnTheTexelGridKeepTheirTexelsAndOthersAreFiltered) {
  struct Case {
    const char* what;
    int x;       // the pixel column probed on row 152
    int lo, hi;  // the red it must have
  };
  const int image = HalvesImage();
  ASSERT_GT(image, 0);
  kit::DrawImage(10, 150, image, false);
  kit::DrawImageF(30.5f, 150, image, false);
  kit::DrawImageStretched(50, 150, 66, 158, image, false);
  kit::DrawImagePartF(70.5f, 150, 0, 0, 8, 8, image, false);
  kit::DrawImageRotated(100, 154, 2.0, 0.0, image, false);
  kit::DrawImagePart(120, 150, 2, 0, 4, 8, image, false);
  const Case cases[] = {
      {"whole pixels, last black texel", 13, 0, 0},
      {"whole pixels, first white texel", 14, 255, 255},
      {"half a pixel over, on the edge", 34, 100, 155},
      {"stretched twice, a quarter in", 57, 40, 90},
      {"stretched twice, three quarters in", 58, 165, 215},
      {"part, half a pixel over", 74, 100, 155},
      {"rotated by nothing at twice the size, a quarter in", 99, 40, 90},
      {"part on whole pixels, last black texel", 121, 0, 0},
      {"part on whole pixels, first white texel", 122, 255, 255},
  };
  for (const Case& c : cases) {
    const int red = Probe(c.x, 152).r;
    EXPECT_TRUE(red >= c.lo && red <= c.hi) << c.what << ": red " << red;
  }
}

TEST_F(Draw2D, RotationByARightAngleTurnsTheImageClockwise) {
  // Left half red, right half blue; a quarter turn clockwise puts red on top.
  std::string path = WriteTestPng("halves.png", 8, 4,
                                  [](int x, int) { return x < 4 ? 0xff0000ffu : 0x0000ffffu; });
  int image = kit::LoadImage(path.c_str());
  ASSERT_GT(image, 0);
  // The point is the picture's centre. Unturned, 8 x 4 would cover x 46 to 53 and y 48 to 51;
  // turned, it covers x 48 to 51 and y 46 to 53. That is why (53,50) must be black: it would be
  // lit if the picture had not turned.
  kit::DrawImageRotated(50, 50, 1.0, M_PI / 2, image, false);
  EXPECT_TRUE(Near(Probe(49, 47), {255, 0, 0}));
  EXPECT_TRUE(Near(Probe(50, 52), {0, 0, 255}));
  EXPECT_TRUE(Near(Probe(53, 50), {0, 0, 0}));
  EXPECT_TRUE(Near(Probe(50, 55), {0, 0, 0}));
}

TEST_F(Draw2D, PartOfAnImageShowsOnlyThatPart) {
  std::string path = WriteTestPng(
      "quad.png", 8, 8, [](int x, int y) { return x >= 4 && y >= 4 ? 0x00ff00ffu : 0xff0000ffu; });
  int image = kit::LoadImage(path.c_str());
  // Takes the 4 x 4 square whose source corner is (4,4), the green quarter. It fills x 60 to 63,
  // and red at any probe would mean that the wrong texels were read.
  kit::DrawImagePart(60, 60, 4, 4, 4, 4, image, false);
  EXPECT_TRUE(Near(Probe(60, 60), {0, 255, 0}));
  EXPECT_TRUE(Near(Probe(63, 63), {0, 255, 0}));
  EXPECT_TRUE(Near(Probe(64, 60), {0, 0, 0}));
}

TEST_F(Draw2D, AlphaAt128HalvesTheColour) {
  kit::SetBlend(kit::BlendAlpha, 128);
  kit::DrawBox(0, 0, 10, 10, kit::Colour(255, 255, 255), true);
  EXPECT_TRUE(Near(Probe(5, 5), {128, 128, 128}));
}

TEST_F(Draw2D, AdditiveAddsItsShareOfTheColour) {
  kit::DrawBox(0, 0, 10, 10, kit::Colour(100, 100, 100), true);
  kit::SetBlend(kit::BlendAdd, 128);
  kit::DrawBox(0, 0, 10, 10, kit::Colour(200, 0, 0), true);
  kit::SetBlend(kit::BlendAdd, 999);
  kit::DrawBox(0, 0, 10, 10, kit::Colour(0, 0, 100), true);
  // Red is 100 + 200 * 128 / 255, about 200. Blue is 100 + 100 = 200, which shows that 999 acts as
  // the full 255; taken literally it would add about 392 and saturate. Green keeps the 100 of the
  // first box, drawn with the opaque blend from SetUp.
  EXPECT_TRUE(Near(Probe(5, 5), {200, 100, 200}));
}

TEST_F(Draw2D, ColourMultiplierTintsImagesAndShapes) {
  kit::SetColourMultiplier(255, 128, 0);
  kit::DrawImage(0, 0, WhiteImage(), false);
  kit::DrawBox(20, 0, 30, 10, kit::Colour(255, 255, 255), true);
  // Each channel is scaled by its own multiplier over 255: 255 * 128 / 255 = 128 for green and 0
  // for blue.
  EXPECT_TRUE(Near(Probe(4, 4), {255, 128, 0}));
  EXPECT_TRUE(Near(Probe(25, 5), {255, 128, 0}));
}

TEST_F(Draw2D, ClipCutsEverythingOutsideTheRectangle) {
  kit::SetClip(10, 10, 20, 20);
  kit::DrawBox(0, 0, 40, 40, kit::Colour(255, 255, 255), true);
  kit::DrawImageStretched(0, 0, 40, 40, RedImage(), false);
  // The image is drawn after the white box, so red inside the clip shows that both calls ran in
  // order. The clip's far edges are exclusive: 19 is inside, 20 is outside.
  EXPECT_TRUE(Near(Probe(15, 15), {255, 0, 0}));
  EXPECT_TRUE(Near(Probe(19, 19), {255, 0, 0}));
  EXPECT_TRUE(Near(Probe(20, 19), {0, 0, 0}));
  EXPECT_TRUE(Near(Probe(9, 15), {0, 0, 0}));
  EXPECT_TRUE(Near(Probe(15, 20), {0, 0, 0}));
  EXPECT_TRUE(Near(Probe(15, 25), {0, 0, 0}));
}

TEST_F(Draw2D, CellsAreNumberedRowByRow) {
  // 2 x 2 cells of 4 x 4: red, green / blue, white.
  const unsigned colours[4] = {0xff0000ffu, 0x00ff00ffu, 0x0000ffffu, 0xffffffffu};
  // The index is the cell row times 2 plus the cell column: texel (5,2) gives 0 * 2 + 1, green,
  // and (1,6) gives 1 * 2 + 0, blue.
  std::string path =
      WriteTestPng("cells.png", 8, 8, [&](int x, int y) { return colours[(y / 4) * 2 + x / 4]; });
  int cells[4] = {};
  // Success is 0 here, unlike LoadImage, which returns a positive handle.
  ASSERT_EQ(kit::LoadImageCells(path.c_str(), 4, 2, 2, 4, 4, cells), 0);
  const Rgb want[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  // The 4 x 4 cells are enlarged to 16 x 16 at x = 0, 20, 40 and 60. Probing the first and last
  // pixel of each would show a neighbouring cell leaking in at the edges.
  for (int i = 0; i < 4; ++i) kit::DrawImageStretched(i * 20, 0, i * 20 + 16, 16, cells[i], false);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Near(Probe(i * 20, 0), want[i])) << "cell " << i;
    EXPECT_TRUE(Near(Probe(i * 20 + 15, 15), want[i])) << "cell " << i;
  }
}

TEST_F(Draw2D, TransparentDrawHonoursTheImagesAlphaAndOpaqueDrawIgnoresIt) {
  std::string path = WriteTestPng("halfalpha.png", 8, 8, [](int, int) { return 0xffffff80u; });
  int image = kit::LoadImage(path.c_str());
  kit::DrawImage(0, 0, image, true);
  kit::DrawImage(20, 0, image, false);
  // Alpha 0x80 is 128, so white over black gives 255 * 128 / 255 = 128. With the last argument
  // false the same texels come out at full 255.
  EXPECT_TRUE(Near(Probe(4, 4), {128, 128, 128}));
  EXPECT_TRUE(Near(Probe(24, 4), {255, 255, 255}));
}

// A picture whose every texel is opaque is drawn without blending; one transparent texel, or a
// blend below full, must still show what is under it.
TEST_F(Draw2D, OpaquePicturesCoverWhatIsUnderAndAnyTransparencyStillBlends) {
  const std::string opaquePath =
      WriteTestPng("opaque8.png", 8, 8, [](int, int) { return 0xc86432ffu; });
  // The clear texel keeps the same colour and differs in alpha alone. It is the very last one, so
  // a search for transparency that stopped early would miss it.
  const std::string holePath = WriteTestPng("lasthole8.png", 8, 8, [](int x, int y) {
    return x == 7 && y == 7 ? 0xc8643200u : 0xc86432ffu;
  });
  const int opaque = kit::LoadImage(opaquePath.c_str());
  const int hole = kit::LoadImage(holePath.c_str());
  // atLastTexel is the colour expected over white where texel (7,7) lands. For half alpha, 200 *
  // 128 / 255 + 255 * 127 / 255 is about 227, within the tolerance of the 228 listed; the other
  // channels work out likewise.
  struct Case {
    const char* name;
    int image;
    kit::Blend blend;
    int param;
    Rgb atLastTexel;
  };
  const Case cases[] = {
      {"opaque, opaque blend", opaque, kit::BlendOpaque, 255, {200, 100, 50}},
      {"opaque, full alpha", opaque, kit::BlendAlpha, 255, {200, 100, 50}},
      {"opaque, half alpha", opaque, kit::BlendAlpha, 128, {228, 178, 153}},
      {"last texel clear, opaque blend", hole, kit::BlendOpaque, 255, {255, 255, 255}},
      {"last texel clear, full alpha", hole, kit::BlendAlpha, 255, {255, 255, 255}},
  };
  for (const Case& c : cases) {
    NewFrame();
    kit::SetBlend(kit::BlendOpaque, 255);
    kit::DrawBox(0, 0, 40, 40, kit::Colour(255, 255, 255), true);
    kit::SetBlend(c.blend, c.param);
    kit::DrawImage(8, 8, c.image, true);
    kit::SetBlend(kit::BlendOpaque, 255);
    // The picture starts at (8,8), so 9 reads texel (1,1) and 15 reads texel (7,7).
    const Rgb inside = Probe(9, 9);
    const Rgb last = Probe(15, 15);
    // Full alpha gives the picture's own colour to the last bit.
    const int tolerance = c.param == 255 ? 0 : 2;
    // At full strength texel (1,1) shows the picture's own colour even in the picture with the
    // hole. In the half-alpha case the picture is uniform, so both probes share one expected
    // value.
    EXPECT_TRUE(Near(inside, c.param == 255 ? Rgb{200, 100, 50} : c.atLastTexel, tolerance))
        << c.name;
    EXPECT_TRUE(Near(last, c.atLastTexel, tolerance)) << c.name;
  }
}

// A large picture, transparent but for a few texels at the edges of the stripes in which the kit
// looks for its shown parts: drawn whole, every texel must still show and every other pixel keep
// what was under it.
struct LoneTexel {
  int x, y;
  unsigned rgba;
};
constexpr LoneTexel kLoneTexels[] = {
    {0, 0, 0xff2040ffu},    {299, 0, 0xff2040ffu},   {150, 15, 0xff2040ffu},
    {151, 16, 0xff2040ffu}, {0, 219, 0xff2040ffu},   {299, 219, 0xff2040ffu},
    {37, 100, 0xffffff03u}, {298, 101, 0x20ff2080u}, {200, 40, 0xff2040ffu},
    {200, 50, 0xff2040ffu}, {160, 15, 0xff2040ffu},  {205, 52, 0xff2040ffu},
};
constexpr int kSparseW = 300, kSparseH = 220;

int SparseImage() {
  const std::string path = WriteTestPng("sparse.png", kSparseW, kSparseH, [](int x, int y) {
    for (const LoneTexel& t : kLoneTexels) {
      if (t.x == x && t.y == y) return t.rgba;
    }
    return 0x00000000u;
  });
  return kit::LoadImage(path.c_str());
}

TEST_F(Draw2D, ALargelyTransparentPictureShowsEveryTexelAndNothingElse) {
  const int image = SparseImage();
  ASSERT_GT(image, 0);
  const Rgb grey{100, 100, 100};
  kit::DrawBox(0, 0, kWidth, kHeight, kit::Colour(100, 100, 100), true);
  kit::DrawImage(10, 10, image, true);
  EXPECT_TRUE(Near(Probe(10, 10), {255, 32, 64}, 0)) << "top-left texel";
  EXPECT_TRUE(Near(Probe(309, 10), {255, 32, 64}, 0)) << "top-right texel";
  EXPECT_TRUE(Near(Probe(160, 25), {255, 32, 64}, 0)) << "last row of a stripe";
  EXPECT_TRUE(Near(Probe(161, 26), {255, 32, 64}, 0)) << "first row of the next";
  EXPECT_TRUE(Near(Probe(10, 229), {255, 32, 64}, 0)) << "bottom-left texel";
  EXPECT_TRUE(Near(Probe(309, 229), {255, 32, 64}, 0)) << "bottom-right texel";
  EXPECT_GT(Probe(47, 110).r, 100) << "a texel of alpha 3";
  EXPECT_TRUE(Near(Probe(308, 111), {66, 178, 66})) << "a texel of half alpha";
  EXPECT_TRUE(Near(Probe(210, 60), {255, 32, 64}, 0)) << "a column over two stripes, the second";
  EXPECT_TRUE(Near(Probe(170, 25), {255, 32, 64}, 0)) << "a texel just past a narrow gap";
  EXPECT_TRUE(Near(Probe(215, 62), {255, 32, 64}, 0)) << "a stripe wider than the one above";
  for (const auto& [x, y] :
       {std::pair{11, 10}, {160, 26}, {161, 25}, {46, 110}, {160, 120}, {165, 25}, {100, 10}}) {
    EXPECT_TRUE(Near(Probe(x, y), grey, 0)) << "transparent at " << x << "," << y;
  }
  kit::FreeImage(image);
}

// A capture into the picture fills what was transparent: it is drawn whole again.
TEST_F(Draw2D, APictureCapturedIntoShowsWhatWasCapturedWhereItWasTransparent) {
  const int image = SparseImage();
  ASSERT_GT(image, 0);
  kit::DrawBox(0, 0, kWidth, kHeight, kit::Colour(255, 255, 255), true);
  kit::CaptureScreen(0, 0, kSparseW, kSparseH, image);
  Probe(0, 0);
  NewFrame();
  kit::DrawImage(0, 0, image, true);
  EXPECT_TRUE(Near(Probe(150, 150), {255, 255, 255}, 0));
  kit::FreeImage(image);
}

TEST_F(Draw2D, LinesAndTrianglesCoverTheirPixels) {
  kit::DrawLine(10, 100, 60, 100, kit::Colour(0, 255, 0), 1);
  kit::DrawLine(10, 120, 60, 120, kit::Colour(0, 255, 0), 5);
  kit::DrawTriangle(100, 100, 140, 100, 100, 140, kit::Colour(0, 0, 255), true);
  kit::DrawBox(200, 100, 220, 120, kit::Colour(255, 255, 0), false);
  // Thickness 1 at y = 100 fills that row alone, while thickness 5 at y = 120 reaches from 118 to
  // 122.
  EXPECT_TRUE(Near(Probe(30, 100), {0, 255, 0}));
  EXPECT_TRUE(Near(Probe(30, 101), {0, 0, 0}));
  EXPECT_TRUE(Near(Probe(30, 118), {0, 255, 0}));
  EXPECT_TRUE(Near(Probe(30, 122), {0, 255, 0}));
  // The slanted side runs along x + y = 240: 105 + 105 = 210 lies inside, 135 + 135 = 270 outside.
  EXPECT_TRUE(Near(Probe(105, 105), {0, 0, 255}));
  EXPECT_TRUE(Near(Probe(135, 135), {0, 0, 0}));
  EXPECT_TRUE(Near(Probe(200, 110), {255, 255, 0}));
  // An unfilled box also has exclusive far edges, so its last border pixel is (219,119) and its
  // middle stays black.
  EXPECT_TRUE(Near(Probe(219, 119), {255, 255, 0}));
  EXPECT_TRUE(Near(Probe(210, 110), {0, 0, 0}));
}

TEST_F(Draw2D, JapaneseTextLeavesGlyphPixels) {
  int font = kit::CreateFont("ＭＳ 明朝", 32, 2, 2, true);
  ASSERT_GT(font, 0);
  kit::DrawText(10, 10, "曲をえらんで", kit::Colour(255, 255, 255), font, 0);
  // Counts ink instead of comparing shapes, so the test does not depend on exact glyph outlines.
  // Six full-width characters at size 32 need about 192 pixels, so nothing should reach x = 220.
  EXPECT_GT(LitPixels(10, 10, 210, 50), 200);
  EXPECT_EQ(LitPixels(220, 10, 300, 50), 0);
}

TEST_F(Draw2D, Cp932AndUtf8OfOneTitleGiveTheSamePixels) {
  int font = kit::CreateFont("ＭＳ 明朝", 24, 2, 1, true);
  const char cp932[] = "\x8b\xc8\x82\xf0\x82\xa6\x82\xe7\x82\xf1\x82\xc5 Title";
  kit::DrawText(0, 0, "曲をえらんで Title", kit::Colour(255, 200, 100), font, 0);
  kit::DrawText(0, 40, cp932, kit::Colour(255, 200, 100), font, 0);
  int differing = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 240; ++x) {
      // The two strings sit 40 rows apart, so (x, y) is compared with (x, y + 40), exactly and
      // without tolerance.
      Rgb a = Probe(x, y), b = Probe(x, y + 40);
      if (a.r != b.r || a.g != b.g || a.b != b.b) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  // Two blank areas would also be equal, so some ink is required as well.
  EXPECT_GT(LitPixels(0, 0, 240, 40), 100);
}

TEST_F(Draw2D, FormattedTextMixingCp932ArgumentsIntoAUtf8FormatShowsBoth) {
  int font = kit::CreateFont("ＭＳ 明朝", 24, 2, 1, true);
  // The format and its argument are in different encodings, so reading the finished string as a
  // single encoding would garble one of them. The plain DrawText below spells out the expected
  // result.
  kit::DrawFormatText(0, 0, kit::Colour(255, 255, 255), font, "作曲/%s %d", "\x8b\xc8", 7);
  kit::DrawText(0, 40, "作曲/曲 7", kit::Colour(255, 255, 255), font, 0);
  int differing = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 200; ++x) {
      Rgb a = Probe(x, y), b = Probe(x, y + 40);
      if (a.r != b.r || a.g != b.g || a.b != b.b) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

// UTF-8 of `count` CJK ideographs from U+4E00 on, `perLine` to a string.
std::vector<std::string> IdeographLines(int count, int perLine) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    // Index 0 starts the first string, so lines.back() is valid from then on. perLine must not be
    // 0. With 900 and 30 this gives 30 strings.
    if (i % perLine == 0) lines.emplace_back();
    const unsigned cp = 0x4E00u + static_cast<unsigned>(i);
    // The three-byte form, right for code points 0x800 to 0xFFFF: 0x4E00 becomes E4 B8 80. The
    // largest count used here, 900, ends at 0x5183.
    lines.back() += static_cast<char>(0xE0 | (cp >> 12));
    lines.back() += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    lines.back() += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return lines;
}

TEST_F(Draw2D, TextLooksTheSameAfterTheGlyphStoreFillsAndStartsAgain) {
  int font = kit::CreateFont("ＭＳ 明朝", 24, 2, 1, true);
  int big = kit::CreateFont("ＭＳ 明朝", 64, 2, 2, true);
  // Between texels, so that filtering reaches each glyph's neighbourhood in the store.
  auto drawTitle = [&] {
    kit::DrawTextF(10.5f, 100.25f, "曲をえらんで Title", kit::Colour(255, 200, 100), font, 0);
  };
  auto snapshot = [&] { return Snapshot(5, 95, 260, 135); };
  drawTitle();
  const std::vector<int> before = snapshot();
  // Far more large outlined glyphs than one store holds: it is emptied and refilled.
  NewFrame();
  for (const std::string& line : IdeographLines(900, 30)) {
    kit::DrawText(0, 0, line.c_str(), kit::Colour(255, 255, 255), big, 0);
  }
  NewFrame();
  drawTitle();
  EXPECT_EQ(snapshot(), before);
}

// New glyphs reach the store together when their string is drawn; a string whose glyphs run on
// into the next row of the store must still show the ones left in the row before.
TEST_F(Draw2D, AStringWhoseNewGlyphsFillARowOfTheGlyphStoreShowsThemAll) {
  const std::string line = IdeographLines(4, 4).front();
  auto snapshot = [&] { return Snapshot(0, 0, kWidth, 80); };
  // Each font of its own has glyphs of its own, so each string below packs four new glyphs and
  // their outlines (about a quarter of a row); some of them must cross into a new row.
  auto drawInANewFont = [&] {
    NewFrame();
    kit::DrawText(0, 0, line.c_str(), kit::Colour(255, 255, 255),
                  kit::CreateFont("ＭＳ 明朝", 64, 2, 2, true), 0);
    return snapshot();
  };
  const std::vector<int> first = drawInANewFont();
  EXPECT_GT(std::count(first.begin(), first.end(), 0xffffff), 500);
  for (int round = 1; round <= 8; ++round) EXPECT_EQ(drawInANewFont(), first) << "round " << round;
}

// A kit of its own, so that its glyph store starts at its first size.
class GlyphStoreGrowth : public Draw2D {};

// The store grows as its rows fill, in the middle of a frame: the strings queued before keep
// their glyphs, and every glyph samples the same texels from the grown store as before.
TEST_F(GlyphStoreGrowth, TextLooksTheSameWhileAndAfterTheGlyphStoreGrows) {
  const int font = kit::CreateFont("ＭＳ 明朝", 24, 2, 1, true);
  const int big = kit::CreateFont("ＭＳ 明朝", 64, 2, 2, true);
  const std::vector<std::string> lines = IdeographLines(240, 12);
  // Between texels, so that filtering reaches each glyph's neighbourhood in the store.
  auto drawQueued = [&] {
    kit::DrawTextF(10.5f, 10.25f, "曲をえらんで Title", kit::Colour(255, 200, 100), font, 0);
    kit::DrawTextF(0.5f, 60.75f, lines[0].c_str(), kit::Colour(255, 255, 255), big, 0);
  };
  auto shown = [&] { return Snapshot(0, 0, kWidth, 140); };
  drawQueued();
  const std::vector<int> before = shown();
  ASSERT_GT(std::count(before.begin(), before.end(), 0xffffff), 500);

  // Glyphs and outlines of 64 pixels, off the screen: some 15 to a row of the store, 70 texels
  // high, so the 240 need over 512 rows, and the first store of 256 rows doubles twice.
  NewFrame();
  drawQueued();
  // Placed as the strings above, so that nothing but the store's growth ends their batch.
  for (const std::string& line : lines) {
    kit::DrawTextF(0.5f, 400.75f, line.c_str(), kit::Colour(255, 255, 255), big, 0);
  }
  EXPECT_EQ(shown(), before) << "the strings drawn before the store grew";

  NewFrame();
  drawQueued();
  EXPECT_EQ(shown(), before) << "the same strings from the grown store";

  // The newest glyphs, in the store's last rows, show too.
  NewFrame();
  kit::DrawText(0, 60, lines.back().c_str(), kit::Colour(255, 255, 255), big, 0);
  EXPECT_GT(LitPixels(0, 60, kWidth, 140), 2000);
}

TEST_F(Draw2D, CaptureHoldsWhatWasDrawn) {
  kit::DrawBox(10, 20, 26, 36, kit::Colour(255, 0, 0), true);
  kit::DrawBox(26, 20, 42, 36, kit::Colour(0, 0, 255), true);
  kit::DrawBox(10, 36, 42, 52, kit::Colour(0, 255, 0), true);
  int image = kit::MakeScreenImage(32, 32, false);
  ASSERT_GT(image, 0);
  // Copies a 32 x 32 area into an image of the same size, taken from the frame still being drawn.
  // The three boxes give it different colours left, right and below, so a flipped or shifted copy
  // would show.
  kit::CaptureScreen(10, 20, 42, 52, image);
  kit::Present();
  // Set by hand after the direct Present, so that Probe does not present the frame again.
  presented = true;
  std::vector<Rgb> drawn;
  for (int y = 0; y < 32; y += 3) {
    for (int x = 0; x < 32; x += 3) drawn.push_back(Probe(10 + x, 20 + y));
  }
  NewFrame();
  kit::DrawImage(100, 100, image, false);
  size_t i = 0;
  for (int y = 0; y < 32; y += 3) {
    for (int x = 0; x < 32; x += 3) {
      // Both loops visit the samples in the same order, which is what lets i++ pair them.
      // Tolerance 0 demands an exact copy.
      EXPECT_TRUE(Near(Probe(100 + x, 100 + y), drawn[i++], 0)) << x << "," << y;
    }
  }
  kit::FreeImage(image);
}

// Before a capture, a picture made for one is black: opaque, or transparent when made with alpha.
TEST_F(Draw2D, APictureMadeForACaptureIsBlackWhereNothingWasCaptured) {
  struct Case {
    bool withAlpha;
    Rgb expected;  // over white, drawn honouring its alpha
  };
  for (const Case& c : {Case{false, {0, 0, 0}}, Case{true, {255, 255, 255}}}) {
    NewFrame();
    kit::DrawBox(0, 0, 16, 16, kit::Colour(255, 0, 0), true);
    const int image = kit::MakeScreenImage(32, 32, c.withAlpha);
    ASSERT_GT(image, 0);
    // Fills just the 16 x 16 top-left quarter of the 32 x 32 picture. Drawn at (100,100), the
    // probe at (104,104) reads captured texel (4,4), and (124,124) reads texel (24,24), which the
    // capture did not touch.
    kit::CaptureScreen(0, 0, 16, 16, image);
    // The white ground tells opaque black from transparent: the first hides it, the second lets it
    // through.
    kit::DrawBox(100, 100, 132, 132, kit::Colour(255, 255, 255), true);
    kit::SetBlend(kit::BlendAlpha, 255);
    kit::DrawImage(100, 100, image, true);
    kit::SetBlend(kit::BlendOpaque, 255);
    EXPECT_TRUE(Near(Probe(104, 104), Rgb{255, 0, 0}, 0)) << "captured, alpha " << c.withAlpha;
    EXPECT_TRUE(Near(Probe(124, 124), c.expected, 0)) << "not captured, alpha " << c.withAlpha;
    kit::FreeImage(image);
  }
}

// Readying the capture in the middle of a frame, under a clip and a blend, changes nothing that
// is drawn, and the capture that follows still holds the frame.
TEST_F(Draw2D, ReadyingACaptureMidFrameLeavesTheFrameAsItWas) {
  auto drawAndSave = [&](const std::string& name, bool ready) {
    NewFrame();
    kit::SetClip(5, 5, 90, 70);
    kit::SetBlend(kit::BlendAlpha, 160);
    kit::DrawBox(0, 0, 60, 60, kit::Colour(255, 0, 0), true);
    if (ready) kit::PrepareScreenCapture();
    kit::DrawImageRotatedF(40.5f, 30.25f, 4.0, 0.3, WhiteImage(), true);
    kit::ResetClip();
    kit::SetBlend(kit::BlendOpaque, 255);
    const int image = kit::MakeScreenImage(16, 16, false);
    kit::CaptureScreen(0, 0, 16, 16, image);
    kit::DrawImage(120, 100, image, false);
    kit::FreeImage(image);
    kit::Present();
    presented = true;
    std::string file = ::testing::TempDir() + name;
    EXPECT_TRUE(kit::SaveScreenshot(file.c_str()));
    std::string bytes;
    EXPECT_TRUE(kit::ReadWholeFile(file.c_str(), &bytes));
    return bytes;
  };
  const std::string readied = drawAndSave("readied.png", true);
  EXPECT_FALSE(readied.empty());
  EXPECT_EQ(readied, drawAndSave("plain.png", false));
  // The capture came through: its copy of the clipped red corner shows.
  EXPECT_TRUE(Near(Probe(120 + 10, 100 + 10), Probe(10, 10), 0));
  EXPECT_GT(Probe(10, 10).r, 100);
}

TEST_F(Draw2D, PixelBuffersMakeImages) {
  int pixels = kit::CreatePixels(4, 4);
  ASSERT_GT(pixels, 0);
  kit::WritePixel(pixels, 1, 2, 10, 20, 30, 255);
  int r = 0, g = 0, b = 0, a = 0;
  kit::ReadPixel(pixels, 1, 2, &r, &g, &b, &a);
  // Packs three channels into one number: 10, 20, 30 becomes 10020030.
  EXPECT_EQ(r * 1000000 + g * 1000 + b, 10020030);
  // (9,9) lies outside the 4 x 4 buffer. The variables still hold the previous pixel, so a sum of
  // 0 shows that the call overwrote them with zeros.
  kit::ReadPixel(pixels, 9, 9, &r, &g, &b, &a);
  EXPECT_EQ(r + g + b + a, 0);
  int image = kit::MakeImageFromPixels(pixels);
  // Freed before the image is drawn, so the image must not depend on the buffer.
  kit::FreePixels(pixels);
  kit::DrawImage(0, 0, image, true);
  EXPECT_TRUE(Near(Probe(1, 2), {10, 20, 30}));
  EXPECT_TRUE(Near(Probe(0, 0), {0, 0, 0}));
}

// Text written into a pixel buffer lands where DrawText puts it on the screen, outline under
// fill; over pixels already there it blends and leaves the rest alone.
TEST_F(Draw2D, TextWrittenIntoPixelsLooksAsTheTextDrawn) {
  const int font = kit::CreateFont("DejaVu Sans", 28, 7, 2, true);
  ASSERT_GT(font, 0);
  const unsigned fill = kit::Colour(255, 255, 255), edge = kit::Colour(200, 0, 0);
  kit::DrawText(10, 10, "Space;", fill, font, edge);
  const int pixels = kit::CreatePixels(kWidth, kHeight);
  kit::WriteTextToPixels(pixels, 10, 10, "Space;", fill, font, edge);
  int worst = 0, inked = 0, outline = 0;
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 160; ++x) {
      int r = 0, g = 0, b = 0, a = 0;
      kit::ReadPixel(pixels, x, y, &r, &g, &b, &a);
      const Rgb shown = Probe(x, y);
      // The buffer over the black screen.
      const int over[3] = {r * a / 255, g * a / 255, b * a / 255};
      worst = std::max({worst, std::abs(shown.r - over[0]), std::abs(shown.g - over[1]),
                        std::abs(shown.b - over[2])});
      if (a > 0) ++inked;
      // Opaque pixels near the edge colour (200,0,0). White fill fails the green limit, so this
      // counts outline alone.
      if (a == 255 && r > 150 && g < 40) ++outline;
    }
  }
  EXPECT_GT(inked, 300);
  EXPECT_GT(outline, 50) << "the outline colour shows around the fill";
  EXPECT_LE(worst, 40) << "the buffer's text is the screen's";
  EXPECT_TRUE(TraceHasLine("WriteText pixels=" + std::to_string(pixels)));

  // Over an opaque blue ground the text blends in and the ground elsewhere stays.
  const int ground = kit::CreatePixels(64, 48);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) kit::WritePixel(ground, x, y, 0, 0, 255, 255);
  }
  kit::WriteTextToPixels(ground, 4, 4, "A", fill, font, edge);
  int r = 0, g = 0, b = 0, a = 0, white = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      kit::ReadPixel(ground, x, y, &r, &g, &b, &a);
      // Blending over an opaque ground must leave it opaque, glyph edges included.
      EXPECT_EQ(a, 255);
      if (r > 240 && g > 240 && b > 240) ++white;
    }
  }
  EXPECT_GT(white, 20);
  kit::ReadPixel(ground, 63, 47, &r, &g, &b, &a);
  // In the packed form 255 means red 0, green 0, blue 255: the far corner is still the untouched
  // ground.
  EXPECT_EQ(r * 1000000 + g * 1000 + b, 255);
  // Dead handles and empty text write nothing and do not crash.
  kit::WriteTextToPixels(-1, 0, 0, "A", fill, font, edge);
  kit::FreePixels(ground);
  kit::WriteTextToPixels(ground, 0, 0, "A", fill, font, edge);
  kit::WriteTextToPixels(pixels, 0, 0, "", fill, font, edge);
  kit::FreePixels(pixels);
}

TEST_F(Draw2D, BadFilesAndDeadHandlesDrawNothingAndDoNotCrash) {
  std::string corrupt = ::testing::TempDir() + "corrupt.png";
  std::FILE* f = std::fopen(corrupt.c_str(), "wb");
  // Begins with a valid PNG signature, so the file has to be rejected for its contents and not its
  // first bytes.
  std::fputs("\x89PNG\r\n\x1a\nnot really a png at all", f);
  std::fclose(f);
  EXPECT_EQ(kit::LoadImage("no/such/image.png"), -1);
  EXPECT_EQ(kit::LoadImage(corrupt.c_str()), -1);
  // Starts at 5, so the -1 checked below must have been written by the failing call.
  int cells[2] = {5, 5};
  EXPECT_EQ(kit::LoadImageCells(corrupt.c_str(), 2, 2, 1, 4, 4, cells), -1);
  EXPECT_EQ(cells[0], -1);
  std::string path = WriteTestPng("freed.png", 8, 8, [](int, int) { return 0xffffffffu; });
  int freed = kit::LoadImage(path.c_str());
  kit::FreeImage(freed);
  // The second free is deliberate: freeing a dead handle must do no harm.
  kit::FreeImage(freed);
  kit::DrawImage(0, 0, -1, true);
  kit::DrawImage(0, 0, freed, true);
  kit::DrawImageRotated(10, 10, 2.0, 1.0, 0, true);
  kit::DrawText(0, 100, "\x81\xff\xfd bad bytes", kit::Colour(255, 255, 255),
                kit::CreateFont("No Such Face", 16, 2, 0, true));
  // The freed white picture would have covered (4,4). The text is placed at y = 100, clear of this
  // probe.
  EXPECT_TRUE(Near(Probe(4, 4), {0, 0, 0}));
  // An unknown face name still yields a usable font handle.
  EXPECT_GT(kit::CreateFont("No Such Face", 16, 2, 0, true), 0);
}

// A scene makes its pictures on every visit and frees them when it ends: a long run of visits
// must not keep what the freed pictures were, only a dead handle each, and must keep the live
// pictures drawing and the dead handles drawing nothing.
TEST_F(Draw2D, PicturesMadeAndFreedOnEveryVisitLeaveOnlyDeadHandlesBehind) {
  const std::string whole = WriteTestPng(
      "visit_whole.png", 64, 64, [](int x, int) { return x < 32 ? 0x00ff00ffu : 0x00000000u; });
  const std::string cells =
      WriteTestPng("visit_cells.png", 16, 4, [](int, int) { return 0x0000ffffu; });
  const int kept = kit::LoadImage(whole.c_str());
  ASSERT_GT(kept, 0);
  const int firstFreed = kit::LoadImage(whole.c_str());
  kit::FreeImage(firstFreed);
  const std::size_t before = kit::detail::ImageTableBytes();
  constexpr int kVisits = 500;
  constexpr int kHandlesPerVisit = 5;  // the picture and its four cells
  for (int visit = 0; visit < kVisits; ++visit) {
    const int picture = kit::LoadImage(whole.c_str());
    int quarter[4] = {-1, -1, -1, -1};
    ASSERT_EQ(kit::LoadImageCells(cells.c_str(), 4, 4, 1, 4, 4, quarter), 0);
    ASSERT_GT(picture, 0);
    kit::FreeImage(picture);
    for (int cell : quarter) kit::FreeImage(cell);
  }
  // A dead handle is one empty slot; the table may hold twice the slots it uses, as it grows.
  const std::size_t grown = kit::detail::ImageTableBytes() - before;
  EXPECT_LE(grown, 2 * kVisits * kHandlesPerVisit * sizeof(void*));

  NewFrame();
  kit::DrawImage(0, 0, kept, true);
  kit::DrawImage(100, 0, firstFreed, true);
  EXPECT_TRUE(Near(Probe(10, 10), {0, 255, 0}));
  EXPECT_TRUE(Near(Probe(110, 10), {0, 0, 0}));
  int w = 0, h = 0;
  EXPECT_FALSE(kit::GetImageSize(firstFreed, &w, &h));
  EXPECT_TRUE(kit::GetImageSize(kept, &w, &h));
  EXPECT_EQ(w, 64);
  kit::FreeImage(kept);
}

TEST_F(Draw2D, TheSameDrawingGivesTheSameScreenshotBytes) {
  auto drawAndSave = [&](const std::string& name) {
    NewFrame();
    kit::SetBlend(kit::BlendAlpha, 200);
    // Fractional position, a turn, scaling and partial alpha bring filtering and blending into
    // play, where small differences between two runs would show.
    kit::DrawImageRotatedF(80.3f, 60.7f, 3.0, 0.4, RedImage(), true);
    kit::DrawText(10, 100, "Kestrune ケストルーン", kit::Colour(255, 255, 255), kit::kDefaultFont);
    kit::Present();
    std::string file = ::testing::TempDir() + name;
    EXPECT_TRUE(kit::SaveScreenshot(file.c_str()));
    std::string bytes;
    EXPECT_TRUE(kit::ReadWholeFile(file.c_str(), &bytes));
    return bytes;
  };
  std::string first = drawAndSave("same1.png");
  // Two empty results would compare equal, so the first must hold data.
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, drawAndSave("same2.png"));
}

TEST_F(Draw2D, TraceNamesTheCallHandleCoordinatesBlendAndColour) {
  kit::ClearTrace();
  kit::SetBlend(kit::BlendAdd, 77);
  kit::DrawImage(3, 4, RedImage(), true);
  kit::DrawBox(1, 2, 3, 4, kit::Colour(0x12, 0x34, 0x56), true);
  // SetBlend adds no line of its own; its state is reported within the draw lines. An ASSERT,
  // because entries 0 and 1 are read next.
  ASSERT_EQ(kit::TraceLog().size(), 2u);
  std::string image = kit::TraceLog()[0], box = kit::TraceLog()[1];
  EXPECT_NE(image.find("DrawImage h=" + std::to_string(RedImage()) + " x=3 y=4 t=1 blend=add:77"),
            std::string::npos)
      << image;
  // Colours are traced as hex, so 0x12, 0x34, 0x56 reads 123456, and ffffff is the neutral
  // multiplier from SetUp.
  EXPECT_NE(box.find("DrawBox x1=1 y1=2 x2=3 y2=4 col=123456 fill=1 blend=add:77 mul=ffffff"),
            std::string::npos)
      << box;
}

// A frame of everything, kept for a person to look at.
TEST_F(Draw2D, AShowcaseFrameIsWritten) {
  int font = kit::CreateFont("ＭＳ 明朝", 24, 2, 2, true);
  kit::DrawBox(0, 0, kWidth, kHeight, kit::Colour(20, 30, 60), true);
  kit::DrawImageStretched(10, 10, 74, 74, RedImage(), false);
  kit::SetBlend(kit::BlendAlpha, 128);
  kit::DrawBox(40, 40, 120, 100, kit::Colour(255, 255, 255), true);
  kit::SetBlend(kit::BlendAdd, 255);
  kit::DrawImageRotated(200, 60, 4.0, 0.3, WhiteImage(), false);
  kit::SetBlend(kit::BlendOpaque, 255);
  kit::DrawLine(10, 120, 300, 150, kit::Colour(0, 255, 128), 3);
  kit::DrawTriangle(20, 230, 80, 160, 140, 230, kit::Colour(255, 128, 0), true);
  kit::DrawFormatText(150, 170, kit::Colour(255, 255, 255), font, "曲をえらんで %d", 42);
  kit::DrawText(150, 200, "Kestrune", kit::Colour(255, 220, 120), font, kit::Colour(200, 0, 0));
  kit::Present();
  presented = true;
  std::string file = ::testing::TempDir() + "kit_draw2d_showcase.png";
  EXPECT_TRUE(kit::SaveScreenshot(file.c_str()));
  // (12,12) lies in the stretched red picture, left of and above the translucent box that starts
  // at (40,40), so it must be pure red.
  EXPECT_TRUE(Near(Probe(12, 12), {255, 0, 0}));
}

// Without multisampling a capture copies the draw target itself. The copy must still be the
// right way up and hold every pixel, including a rectangle that reaches past the screen's edge.
TEST(CaptureWithoutMultisampling, TheCapturedPictureHoldsEveryPixelTheRightWayUp) {
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  kit::SetScreenSize(64, 48);
  kit::SetMultisample(0);
  ASSERT_TRUE(kit::Init());
  struct Case {
    int x1, y1;  // the captured rectangle's top-left; 16 x 16
  };
  for (const Case& c : {Case{10, 10}, Case{52, 40}}) {
    kit::ClearScreen();
    // A different colour in every pixel, so that a turned or shifted copy shows.
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        kit::DrawBox(x, y, x + 1, y + 1, kit::Colour(x * 4, y * 5, (x + y) % 2 * 255), true);
      }
    }
    const int image = kit::MakeScreenImage(16, 16, false);
    kit::CaptureScreen(c.x1, c.y1, c.x1 + 16, c.y1 + 16, image);
    kit::Present();
    std::vector<int> drawn;
    for (int y = c.y1; y < std::min(c.y1 + 16, 48); ++y) {
      for (int x = c.x1; x < std::min(c.x1 + 16, 64); ++x) {
        int r = 0, g = 0, b = 0;
        EXPECT_TRUE(kit::ReadScreenPixel(x, y, &r, &g, &b));
        drawn.push_back(r << 16 | g << 8 | b);
      }
    }
    kit::ClearScreen();
    kit::DrawImage(0, 0, image, false);
    kit::Present();
    size_t i = 0;
    for (int y = 0; y < std::min(16, 48 - c.y1); ++y) {
      for (int x = 0; x < std::min(16, 64 - c.x1); ++x) {
        int r = 0, g = 0, b = 0;
        EXPECT_TRUE(kit::ReadScreenPixel(x, y, &r, &g, &b));
        EXPECT_EQ(r << 16 | g << 8 | b, drawn[i++]) << "at " << x << "," << y << " of " << c.x1;
      }
    }
    kit::FreeImage(image);
  }
  kit::Shutdown();
}

}  // namespace
