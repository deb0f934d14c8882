// kit_3d_draw_test.cpp -- 3D drawing on the scripted driver, checked by probing drawn pixels
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit.h"

namespace {

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;
// For positions, in pixels; colours have their own tolerance below.
constexpr int kPixelTolerance = 3;
// Colour probes allow for multisampling and rounding.
constexpr int kColourTolerance = 6;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

// The kit starts once for the suite, and its drawing state outlives a test. SetUp therefore
// restores depth, fog, blend, multiplier and view each time, which lets a test end with any of
// them changed. Tests draw, call Present and then read pixels back.
class Kit3D : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kit::ScriptedOptions options;
    kit::UseScriptedDriver(options);
    // Size and multisampling are chosen before Init, which brings the screen up with them.
    kit::SetScreenSize(kScreenW, kScreenH);
    kit::SetMultisample(4);
    ASSERT_TRUE(kit::Init());
  }
  static void TearDownTestSuite() { kit::Shutdown(); }

  // The game's 3D set-up: depth on, lighting off, clip distances 1 and 128, plain 2D state.
  void SetUp() override {
    // Moves the view centre back to the middle of the screen, as the last test checks; the lane
    // camera leaves it elsewhere.
    kit::ResetDrawTarget();
    kit::SetDepthTest(true);
    kit::SetDepthWrite(true);
    // The shapes drawn here lie between these distances, at depths of about 3 to 40 with the front
    // camera.
    kit::SetCameraNearFar(1.0f, 128.0f);
    kit::SetLighting(false);
    kit::SetFog(false);
    kit::SetBlend(kit::BlendOpaque, 255);
    kit::SetColourMultiplier(255, 255, 255);
    // Empties the depth buffer as well as the picture; otherwise near shapes of the previous test
    // could hide this one's.
    kit::ClearScreen();
  }

  static Rgb Pixel(int x, int y) {
    Rgb p;
    kit::ReadScreenPixel(x, y, &p.r, &p.g, &p.b);
    return p;
  }
};

// Checks the channels one by one without stopping, so a failure shows every channel that is off,
// with the label of the probe.
void ExpectColour(Rgb got, Rgb want, const char* where) {
  EXPECT_NEAR(got.r, want.r, kColourTolerance) << where;
  EXPECT_NEAR(got.g, want.g, kColourTolerance) << where;
  EXPECT_NEAR(got.b, want.b, kColourTolerance) << where;
}

// A camera at the origin looking along +z, view centred on the screen: a point (x, y, d) lands
// at x / d x 665 pixels right of the centre.
void UseFrontCamera() {
  // With 665 pixels for a unit at depth 1, a half-size of 2 at depth 10 reaches 133 pixels from
  // the centre. The probe offsets in the tests are picked from such sums.
  kit::SetCameraScreenCentre(kScreenW / 2.0f, kScreenH / 2.0f);
  kit::SetCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
}

// Looks down the lane, which runs along x, with no turn towards z. Points that differ only in z
// thus share one depth and one screen row, and larger z lies further left. World z = 0 falls on
// column 384.
void UseLaneCamera() {
  kit::SetCameraScreenCentre(384.0f, 128.0f);
  kit::SetCamera({-6.0f, 10.0f, 0.0f}, {19.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
}

kit::Vertex3D Vertex(float x, float y, float z, kit::Colour8 colour, float u, float v) {
  kit::Vertex3D vertex;
  vertex.pos = {x, y, z};
  // Faces the front camera. It does not affect the expected colours, since SetUp turns lighting
  // off.
  vertex.norm = {0.0f, 0.0f, -1.0f};
  vertex.dif = colour;
  vertex.u = u;
  vertex.v = v;
  return vertex;
}

// Two triangles of three vertices each; the corners on the shared diagonal are listed twice.
constexpr int kQuadVertices = 6;
// A square facing the front camera, centred on (cx, cy) at depth z, half-size h, with the full
// image mapped on it ((0, 0) at its top-left).
void FacingQuad(float cx, float cy, float z, float h, kit::Colour8 colour,
                kit::Vertex3D out[kQuadVertices]) {
  // The triangles are top-left, top-right, bottom-left and bottom-right, bottom-left, top-right,
  // both clockwise as the front camera sees them. With h = 0 all six points coincide and nothing
  // is visible.
  out[0] = Vertex(cx - h, cy + h, z, colour, 0.0f, 0.0f);
  out[1] = Vertex(cx + h, cy + h, z, colour, 1.0f, 0.0f);
  out[2] = Vertex(cx - h, cy - h, z, colour, 0.0f, 1.0f);
  out[3] = Vertex(cx + h, cy - h, z, colour, 1.0f, 1.0f);
  out[4] = Vertex(cx - h, cy - h, z, colour, 0.0f, 1.0f);
  out[5] = Vertex(cx + h, cy + h, z, colour, 1.0f, 0.0f);
}

// Full white leaves a texture's own colours unchanged.
const kit::Colour8 kWhite8{255, 255, 255, 255};

// A w x h image of one colour.
int SolidImage(int w, int h, Rgb c) {
  // The pixel buffer is only a step on the way and is freed here; the caller owns the returned
  // image and frees it.
  int pixels = kit::CreatePixels(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) kit::WritePixel(pixels, x, y, c.r, c.g, c.b, 255);
  }
  int image = kit::MakeImageFromPixels(pixels);
  kit::FreePixels(pixels);
  return image;
}

// Writes an RGBA PNG whose left half is `left` and right half `right`.
bool WriteTwoColourPng(const std::string& path, int w, int h, Rgb left, Rgb right) {
  // Returns false when the file cannot be opened, so a test stops there and does not go on to load
  // a missing image.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports a write error by jumping back to this point with a non-zero value, so the file
  // and both structures are released here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // One row at four bytes a pixel. Every row of the picture is the same, so it is built once and
  // written h times.
  std::string row(size_t(w) * 4, '\0');
  for (int x = 0; x < w; ++x) {
    // The split is at w / 2: in a picture 32 wide, columns 0 to 15 are `left` and 16 to 31
    // `right`.
    Rgb c = x < w / 2 ? left : right;
    row[size_t(x) * 4 + 0] = char(c.r);
    row[size_t(x) * 4 + 1] = char(c.g);
    row[size_t(x) * 4 + 2] = char(c.b);
    row[size_t(x) * 4 + 3] = char(255);
  }
  for (int y = 0; y < h; ++y) png_write_row(png, reinterpret_cast<png_bytep>(row.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

// The centre of the lit pixels (brighter than `threshold` in any channel) in a square around
// (x, y); false when none are lit.
bool LitCentre(int x, int y, int half, int threshold, float* cx, float* cy) {
  // Averages the positions of the lit pixels, each with equal weight. A half of 20 searches 41 x
  // 41 pixels, so the square must stay clear of neighbouring shapes or they pull the centre
  // towards them.
  double sx = 0.0, sy = 0.0;
  int n = 0;
  for (int py = y - half; py <= y + half; ++py) {
    for (int px = x - half; px <= x + half; ++px) {
      int r = 0, g = 0, b = 0;
      // Positions that cannot be read, such as those off the screen, count as unlit.
      if (!kit::ReadScreenPixel(px, py, &r, &g, &b)) continue;
      if (r > threshold || g > threshold || b > threshold) {
        sx += px;
        sy += py;
        ++n;
      }
    }
  }
  if (n == 0) return false;
  *cx = float(sx / n);
  *cy = float(sy / n);
  return true;
}

// The width of the lit run through (x, y) along its row.
int LitRunWidth(int x, int y, int threshold) {
  // Walks left and right from x until the next pixel is unlit or the screen ends. Both ends belong
  // to the run, hence the + 1; an unlit start gives 0.
  auto lit = [threshold](int px, int py) {
    int r = 0, g = 0, b = 0;
    kit::ReadScreenPixel(px, py, &r, &g, &b);
    return r > threshold || g > threshold || b > threshold;
  };
  if (!lit(x, y)) return 0;
  int left = x;
  while (left > 0 && lit(left - 1, y)) --left;
  int right = x;
  while (right < kScreenW - 1 && lit(right + 1, y)) ++right;
  return right - left + 1;
}

// Pairs a world z with its column. Origin depth is about 9.28 with the lane camera, so 1.6 units
// make 1.6 / 9.28 x 665, about 115 pixels: 384 - 115 = 269.
struct LaneCentre {
  float z;
  int screenX;
};
// Lane centres on the judgement line, and the screen x of the 2D effects drawn beside them.
const LaneCentre kLaneCentres[] = {
    {3.2f, 155}, {1.6f, 269}, {0.0f, 384}, {-1.6f, 499}, {-3.2f, 613},
};
// One row serves all lanes, as their centres differ only in z.
constexpr int kJudgementLineY = 633;

TEST_F(Kit3D, SpheresAtLaneCentresAppearWhereThe2DEffectsAre) {
  UseLaneCamera();
  for (const LaneCentre& lane : kLaneCentres) {
    // A radius of 0.1 is about 7 pixels here, so each ball fits the search square below, and the
    // next lane 115 pixels away stays out of it.
    kit::DrawSphere3D({0.0f, 0.0f, lane.z}, 0.1f, 8, kit::Colour(255, 255, 255), true);
  }
  kit::Present();
  for (const LaneCentre& lane : kLaneCentres) {
    float cx = 0.0f, cy = 0.0f;
    ASSERT_TRUE(LitCentre(lane.screenX, kJudgementLineY, 20, 100, &cx, &cy)) << lane.z;
    EXPECT_NEAR(cx, lane.screenX, kPixelTolerance) << "lane at z " << lane.z;
    EXPECT_NEAR(cy, kJudgementLineY, kPixelTolerance) << "lane at z " << lane.z;
  }
}

TEST_F(Kit3D, JudgementLineMarkerCrossesTheScreenAtItsRow) {
  UseLaneCamera();
  // A thin strip across the lane at x = 0, the width of a bar line.
  kit::Vertex3D strip[kQuadVertices] = {
      Vertex(-0.05f, 0.0f, -4.0f, kWhite8, 0, 0), Vertex(-0.05f, 0.0f, 4.0f, kWhite8, 1, 0),
      Vertex(0.05f, 0.0f, -4.0f, kWhite8, 0, 1),  Vertex(0.05f, 0.0f, 4.0f, kWhite8, 1, 1),
      Vertex(0.05f, 0.0f, -4.0f, kWhite8, 0, 1),  Vertex(-0.05f, 0.0f, 4.0f, kWhite8, 1, 0),
  };
  kit::DrawTriangles3D(strip, kQuadVertices, kit::kUntextured, false);
  kit::Present();
  for (const LaneCentre& lane : kLaneCentres) {
    float cx = 0.0f, cy = 0.0f;
    // The strip crosses the whole search square from side to side, so only the row of its centre
    // says anything; cx is not checked.
    ASSERT_TRUE(LitCentre(lane.screenX, kJudgementLineY, 10, 100, &cx, &cy)) << lane.z;
    EXPECT_NEAR(cy, kJudgementLineY, kPixelTolerance) << "lane at z " << lane.z;
  }
}

// Expected is texel x vertex / 255 for each channel: 200 x 128 / 255 gives 100, and a vertex
// channel of 0 removes that colour.
struct TextureCase {
  const char* name;
  Rgb texel;
  kit::Colour8 vertex;
  Rgb expected;
};
const TextureCase kTextureCases[] = {
    {"texture colour under white vertices", {10, 200, 30}, {255, 255, 255, 255}, {10, 200, 30}},
    {"white texture tinted by the vertices", {255, 255, 255}, {255, 0, 128, 255}, {255, 0, 128}},
    {"vertex colour multiplies the texture", {200, 100, 50}, {128, 255, 0, 255}, {100, 100, 0}},
};

TEST_F(Kit3D, TexturedQuadShowsItsTextureTimesItsVertexColour) {
  UseFrontCamera();
  for (const TextureCase& c : kTextureCases) {
    // The quads of all cases lie at the same depth and place, so each case starts from an empty
    // picture and depth buffer.
    kit::ClearScreen();
    int image = SolidImage(8, 8, c.texel);
    ASSERT_NE(image, -1);
    kit::Vertex3D quad[kQuadVertices];
    FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, c.vertex, quad);
    kit::DrawTriangles3D(quad, kQuadVertices, image, true);
    kit::Present();
    ExpectColour(Pixel(kScreenW / 2, kScreenH / 2), c.expected, c.name);
    kit::FreeImage(image);
  }
}

// Cell 1 is the green half of the sheet. If u ran over the whole sheet and not over the cell, the
// probes left of the centre would read red.
TEST_F(Kit3D, CellOfASheetMapsUvOntoItsOwnPart) {
  std::string path = ::testing::TempDir() + "kit_3d_cells.png";
  ASSERT_TRUE(WriteTwoColourPng(path, 32, 16, {255, 0, 0}, {0, 255, 0}));
  // Preset to -1, so a load that fills in nothing is caught by the check below.
  int cells[2] = {-1, -1};
  kit::LoadImageCells(path.c_str(), 2, 2, 1, 16, 16, cells);
  ASSERT_NE(cells[1], -1);
  UseFrontCamera();
  kit::Vertex3D quad[kQuadVertices];
  FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kWhite8, quad);
  kit::DrawTriangles3D(quad, kQuadVertices, cells[1], true);
  kit::Present();
  // The quad spans about 266 pixels; probe across it, near both edges included.
  const int offsets[] = {-120, -60, 0, 60, 120};
  // The quad's edge is 133 pixels from the centre, so the outer probes sit 13 pixels inside it.
  for (int dx : offsets) {
    ExpectColour(Pixel(kScreenW / 2 + dx, kScreenH / 2), {0, 255, 0}, "inside the second cell");
  }
  kit::FreeImage(cells[0]);
  kit::FreeImage(cells[1]);
  std::remove(path.c_str());
}

TEST_F(Kit3D, TextureOrientationPutsImageTopAtVZero) {
  std::string path = ::testing::TempDir() + "kit_3d_sides.png";
  // Left half red, right half green: u = 0 is the left.
  ASSERT_TRUE(WriteTwoColourPng(path, 16, 16, {255, 0, 0}, {0, 255, 0}));
  int image = kit::LoadImage(path.c_str());
  ASSERT_NE(image, -1);
  UseFrontCamera();
  kit::Vertex3D quad[kQuadVertices];
  FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kWhite8, quad);
  kit::DrawTriangles3D(quad, kQuadVertices, image, true);
  kit::Present();
  // Both probes stay 60 pixels from the centre, well away from the seam between the two colours.
  ExpectColour(Pixel(kScreenW / 2 - 60, kScreenH / 2), {255, 0, 0}, "u near 0");
  ExpectColour(Pixel(kScreenW / 2 + 60, kScreenH / 2), {0, 255, 0}, "u near 1");
  kit::FreeImage(image);
  std::remove(path.c_str());
}

// Each case changes the draw order or one depth switch. The expected colour is that of the quad
// left on top at the screen centre.
struct DepthCase {
  const char* name;
  bool nearFirst;
  bool depthTest;
  bool depthWrite;
  Rgb expected;
};
// The near quad is red at depth 5, the far one green at depth 10, both over the screen centre.
const DepthCase kDepthCases[] = {
    {"near drawn first hides far", true, true, true, {255, 0, 0}},
    {"near drawn last hides far", false, true, true, {255, 0, 0}},
    {"without depth test the later draw wins", true, false, true, {0, 255, 0}},
    {"without depth write the near quad leaves no mark", true, true, false, {0, 255, 0}},
};

TEST_F(Kit3D, NearerTriangleHidesFartherOneWhileDepthIsOn) {
  UseFrontCamera();
  for (const DepthCase& c : kDepthCases) {
    kit::ClearScreen();
    kit::SetDepthTest(c.depthTest);
    // The last case leaves depth writing off; SetUp turns it on again for the next test.
    kit::SetDepthWrite(c.depthWrite);
    kit::Vertex3D nearQuad[kQuadVertices];
    kit::Vertex3D farQuad[kQuadVertices];
    // Half-size 1 at depth 5 and half-size 2 at depth 10 cover the same pixels, so depth or draw
    // order alone decides what shows.
    FacingQuad(0.0f, 0.0f, 5.0f, 1.0f, kit::Colour8{255, 0, 0, 255}, nearQuad);
    FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kit::Colour8{0, 255, 0, 255}, farQuad);
    if (c.nearFirst) {
      kit::DrawTriangles3D(nearQuad, kQuadVertices, kit::kUntextured, false);
      kit::DrawTriangles3D(farQuad, kQuadVertices, kit::kUntextured, false);
    } else {
      kit::DrawTriangles3D(farQuad, kQuadVertices, kit::kUntextured, false);
      kit::DrawTriangles3D(nearQuad, kQuadVertices, kit::kUntextured, false);
    }
    kit::Present();
    ExpectColour(Pixel(kScreenW / 2, kScreenH / 2), c.expected, c.name);
  }
}

TEST_F(Kit3D, ClearScreenEmptiesTheDepthBuffer) {
  UseFrontCamera();
  kit::Vertex3D nearQuad[kQuadVertices];
  kit::Vertex3D farQuad[kQuadVertices];
  FacingQuad(0.0f, 0.0f, 5.0f, 1.0f, kit::Colour8{255, 0, 0, 255}, nearQuad);
  FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kit::Colour8{0, 255, 0, 255}, farQuad);
  kit::DrawTriangles3D(nearQuad, kQuadVertices, kit::kUntextured, false);
  kit::Present();
  // If the first quad's depth of 5 survived this call, the far quad at depth 10 would be rejected
  // and the probe would not read green.
  kit::ClearScreen();
  kit::DrawTriangles3D(farQuad, kQuadVertices, kit::kUntextured, false);
  kit::Present();
  ExpectColour(Pixel(kScreenW / 2, kScreenH / 2), {0, 255, 0}, "far quad in a new frame");
}

TEST_F(Kit3D, FogTurnsFarTrianglesToTheFogColourAndLeavesNearOnes) {
  UseFrontCamera();
  // Fog grows linearly between the two distances: depth 15 gives (15 - 5) / (25 - 5) = 0.5, so
  // white over blue fog becomes 128, 128, 255. Depth 3 is before the start and 40 past the end.
  kit::SetFogRange(5.0f, 25.0f);
  kit::SetFogColour(0, 0, 255);
  kit::SetFog(true);
  // Near (depth 3) on the left, half-way (depth 15) in the middle, beyond the end on the right;
  // each about 100 pixels wide on the screen.
  kit::Vertex3D nearQuad[kQuadVertices];
  kit::Vertex3D midQuad[kQuadVertices];
  kit::Vertex3D farQuad[kQuadVertices];
  FacingQuad(-1.8f, 0.0f, 3.0f, 0.2f, kWhite8, nearQuad);
  FacingQuad(0.0f, 0.0f, 15.0f, 1.0f, kWhite8, midQuad);
  FacingQuad(12.0f, 0.0f, 40.0f, 2.5f, kWhite8, farQuad);
  kit::DrawTriangles3D(nearQuad, kQuadVertices, kit::kUntextured, false);
  kit::DrawTriangles3D(midQuad, kQuadVertices, kit::kUntextured, false);
  kit::DrawTriangles3D(farQuad, kQuadVertices, kit::kUntextured, false);
  // Switched off before Present: the fog in force at each draw call is what counts.
  kit::SetFog(false);
  kit::Present();
  kit::Vec3 nearAt = kit::WorldToScreen({-1.8f, 0.0f, 3.0f});
  kit::Vec3 midAt = kit::WorldToScreen({0.0f, 0.0f, 15.0f});
  kit::Vec3 farAt = kit::WorldToScreen({12.0f, 0.0f, 40.0f});
  ExpectColour(Pixel(int(nearAt.x), int(nearAt.y)), {255, 255, 255}, "before the fog starts");
  ExpectColour(Pixel(int(midAt.x), int(midAt.y)), {128, 128, 255}, "half-way into the fog");
  ExpectColour(Pixel(int(farAt.x), int(farAt.y)), {0, 0, 255}, "beyond the fog's end");
}

TEST_F(Kit3D, FogOffLeavesFarTrianglesUnchanged) {
  UseFrontCamera();
  kit::SetFogRange(5.0f, 25.0f);
  kit::SetFogColour(0, 0, 255);
  // The same range and colour as in the fog test, with depth 40 past the end: the quad would be
  // pure blue if the switch were ignored.
  kit::SetFog(false);
  kit::Vertex3D farQuad[kQuadVertices];
  FacingQuad(0.0f, 0.0f, 40.0f, 2.5f, kWhite8, farQuad);
  kit::DrawTriangles3D(farQuad, kQuadVertices, kit::kUntextured, false);
  kit::Present();
  ExpectColour(Pixel(kScreenW / 2, kScreenH / 2), {255, 255, 255}, "no fog");
}

struct SphereCase {
  int divisions;
  // Packed with red in the highest of the three bytes: 0xFF4000 is 255, 64, 0.
  unsigned colour;
  Rgb expected;
};
const SphereCase kSphereCases[] = {
    {8, 0xFF4000u, {255, 64, 0}},
    {16, 0x00FF00u, {0, 255, 0}},
    {32, 0x6464FFu, {100, 100, 255}},
};

TEST_F(Kit3D, NoteSphereAppearsAsADiscOfItsProjectedSize) {
  UseLaneCamera();
  const float radius = 0.35f;
  for (const SphereCase& c : kSphereCases) {
    kit::ClearScreen();
    kit::DrawSphere3D({0.0f, 0.0f, 0.0f}, radius, c.divisions, c.colour, true);
    kit::Present();
    kit::Vec3 centre = kit::WorldToScreen({0.0f, 0.0f, 0.0f});
    // Across the view the lane's z axis is the screen's x axis.
    float expected =
        kit::WorldToScreen({0.0f, 0.0f, -radius}).x - kit::WorldToScreen({0.0f, 0.0f, radius}).x;
    // The background is black, and the brightest channel of each case colour is at least 255, far
    // above 40, so the run ends at the ball's edge.
    int width = LitRunWidth(int(centre.x), int(centre.y), 40);
    EXPECT_NEAR(width, expected, 4.0f) << c.divisions << " divisions";
    // Guards the check above, which two widths near zero would also pass. A radius of 0.35
    // projects to about 50 pixels across.
    EXPECT_GT(expected, 40.0f);
    ExpectColour(Pixel(int(centre.x), int(centre.y)), c.expected, "sphere colour, lighting off");
  }
}

// The plane goes through the ball's centre and is drawn after it, so only the depth test can keep
// the ball's near half in front. Several distances are tried, as depth values lie closer together
// further away.
TEST_F(Kit3D, SphereFrontHalfCoversAPlaneThroughItsCentre) {
  UseFrontCamera();
  const float depths[] = {6.0f, 10.0f, 30.0f};
  for (float d : depths) {
    kit::ClearScreen();
    kit::DrawSphere3D({0.0f, 0.0f, d}, 1.0f, 8, kit::Colour(255, 255, 0), true);
    kit::Vertex3D plane[kQuadVertices];
    FacingQuad(0.0f, 0.0f, d, 3.0f, kit::Colour8{0, 0, 255, 255}, plane);
    kit::DrawTriangles3D(plane, kQuadVertices, kit::kUntextured, false);
    kit::Present();
    kit::Vec3 at = kit::WorldToScreen({0.0f, 0.0f, d});
    ExpectColour(Pixel(int(at.x), int(at.y)), {255, 255, 0}, "near half of the ball");
    // At x = 2 the point is outside the ball's radius of 1 and inside the plane's half-size of 3.
    kit::Vec3 beside = kit::WorldToScreen({2.0f, 0.0f, d});
    ExpectColour(Pixel(int(beside.x), int(beside.y)), {0, 0, 255}, "plane beside the ball");
  }
}

TEST_F(Kit3D, OutlineSphereLeavesItsInsideMostlyEmpty) {
  UseFrontCamera();
  kit::DrawSphere3D({0.0f, 0.0f, 10.0f}, 3.0f, 8, kit::Colour(255, 255, 255), false);
  kit::Present();
  int lit = 0, total = 0;
  // The 41 x 41 probes lie wholly inside the ball's outline, about 209 pixels in radius. A filled
  // ball would light them all, while lines alone light some but fewer than half.
  for (int y = kScreenH / 2 - 100; y <= kScreenH / 2 + 100; y += 5) {
    for (int x = kScreenW / 2 - 100; x <= kScreenW / 2 + 100; x += 5) {
      Rgb p = Pixel(x, y);
      if (p.r > 100) ++lit;
      ++total;
    }
  }
  EXPECT_GT(lit, 0);
  EXPECT_LT(lit, total / 2);
}

TEST_F(Kit3D, DrawsKeep2DAnd3DInCallOrder) {
  UseFrontCamera();
  // With the depth test off, the order of the calls alone decides what lies on top.
  kit::SetDepthTest(false);
  kit::DrawBox(0, 0, kScreenW, kScreenH, kit::Colour(255, 0, 0), true);
  kit::Vertex3D quad[kQuadVertices];
  FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kit::Colour8{0, 255, 0, 255}, quad);
  kit::DrawTriangles3D(quad, kQuadVertices, kit::kUntextured, false);
  kit::DrawBox(kScreenW / 2 - 100, kScreenH / 2 - 10, kScreenW / 2 - 20, kScreenH / 2 + 10,
               kit::Colour(0, 0, 255), true);
  // Centred about 66 pixels right of the middle with a radius near 20, so it overlaps the quad but
  // not the blue box.
  kit::DrawSphere3D({1.0f, 0.0f, 10.0f}, 0.3f, 8, kit::Colour(255, 255, 0), true);
  kit::Present();
  ExpectColour(Pixel(10, 10), {255, 0, 0}, "2D box under everything");
  ExpectColour(Pixel(kScreenW / 2 - 60, kScreenH / 2), {0, 0, 255}, "2D box over the quad");
  ExpectColour(Pixel(kScreenW / 2 + 30, kScreenH / 2 + 80), {0, 255, 0}, "3D quad over the box");
  kit::Vec3 ball = kit::WorldToScreen({1.0f, 0.0f, 10.0f});
  ExpectColour(Pixel(int(ball.x), int(ball.y)), {255, 255, 0}, "sphere over the quad");
}

// Drawn after the 3D, behind it, a picture gives every pixel that drawing it first gives,
// multisampled edges of the 3D included; the clip and the multiplier apply, the blend mode not.
TEST_F(Kit3D, AnImageDrawnBehindTheDepthGivesThePixelsOfDrawingItFirst) {
  struct Case {
    const char* what;
    int clipX1, clipY1, clipX2, clipY2;
    kit::Blend blend;  // the mode when the picture is drawn behind
    int mulR;
  };
  const Case cases[] = {
      {"whole screen", 0, 0, kScreenW, kScreenH, kit::BlendOpaque, 255},
      {"clipped", 300, 250, 700, 500, kit::BlendOpaque, 255},
      {"blend mode set", 0, 0, kScreenW, kScreenH, kit::BlendAlpha, 255},
      {"tinted", 0, 0, kScreenW, kScreenH, kit::BlendOpaque, 128},
  };
  // A different colour in nearly every pixel, so that a shifted or resampled picture shows.
  const int pixels = kit::CreatePixels(kScreenW, kScreenH);
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 0; x < kScreenW; ++x) {
      kit::WritePixel(pixels, x, y, x % 256, y % 256, (x * 3 + y * 5) % 256, 255);
    }
  }
  const int picture = kit::MakeImageFromPixels(pixels);
  kit::FreePixels(pixels);
  UseFrontCamera();
  kit::Vertex3D quad[kQuadVertices];
  // Tilted, so that its edges cross pixels at every slope.
  FacingQuad(0.3f, -0.2f, 10.0f, 2.0f, kit::Colour8{40, 200, 90, 255}, quad);
  for (kit::Vertex3D& v : quad) v.pos.z += 0.3f * v.pos.x;
  auto frame = [&](const Case& c, bool behind) {
    kit::ClearScreen();
    kit::SetClip(c.clipX1, c.clipY1, c.clipX2, c.clipY2);
    kit::SetColourMultiplier(c.mulR, 255, 255);
    if (!behind) kit::DrawImage(0, 0, picture, false);
    kit::SetColourMultiplier(255, 255, 255);
    kit::DrawTriangles3D(quad, kQuadVertices, kit::kUntextured, false);
    if (behind) {
      kit::SetBlend(c.blend, 128);
      kit::SetColourMultiplier(c.mulR, 255, 255);
      kit::DrawImageBehind(0, 0, picture);
      kit::SetBlend(kit::BlendOpaque, 255);
      kit::SetColourMultiplier(255, 255, 255);
    }
    kit::Present();
    std::vector<int> seen;
    for (int y = 200; y < 560; ++y) {
      for (int x = 250; x < 780; ++x) {
        const Rgb p = Pixel(x, y);
        seen.push_back(p.r << 16 | p.g << 8 | p.b);
      }
    }
    kit::ResetClip();
    return seen;
  };
  for (const Case& c : cases) {
    const std::vector<int> first = frame(c, false);
    const std::vector<int> behind = frame(c, true);
    int differing = 0;
    for (size_t i = 0; i < first.size(); ++i) differing += first[i] != behind[i];
    EXPECT_EQ(differing, 0) << c.what;
    // The quad is there, and so is the picture around it.
    auto at = [&](int x, int y) { return behind[size_t((y - 200) * 530 + (x - 250))]; };
    EXPECT_EQ(at(532, 397), 40 << 16 | 200 << 8 | 90) << c.what;
    if (c.clipX1 == 0) {
      EXPECT_EQ(at(260, 210), (4 * c.mulR / 255) << 16 | 210 << 8 | 38) << c.what;
    }
  }
  kit::FreeImage(picture);
}

TEST_F(Kit3D, ClipRectangleAndColourMultiplierApplyTo3D) {
  UseFrontCamera();
  kit::SetClip(0, 0, kScreenW / 2, kScreenH);
  kit::SetColourMultiplier(255, 0, 128);
  kit::Vertex3D quad[kQuadVertices];
  FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kWhite8, quad);
  kit::DrawTriangles3D(quad, kQuadVertices, kit::kUntextured, false);
  // The multiplier and the clip are both reset before Present, so the quad must keep the values
  // that were set when it was drawn.
  kit::SetColourMultiplier(255, 255, 255);
  kit::ResetClip();
  kit::Present();
  ExpectColour(Pixel(kScreenW / 2 - 40, kScreenH / 2), {255, 0, 128}, "inside the clip");
  // The quad reaches 133 pixels to each side, so black here comes from the clip and not from a
  // missing shape.
  ExpectColour(Pixel(kScreenW / 2 + 40, kScreenH / 2), {0, 0, 0}, "outside the clip");
}

// Mixing follows below + (white - below) x alpha / 255. Opaque at vertex alpha 200 gives 100 + 155
// x 200 / 255 = 221. Vertex alpha counts only with `transparent` set, and then multiplies the
// blend strength: 128 x 128 / 255 is about 64. Adding puts the scaled white on top: 100 + 64 =
// 164.
struct BlendCase {
  const char* name;
  kit::Blend blend;
  int param;
  std::uint8_t vertexAlpha;
  bool transparent;
  int expectedGrey;  // white drawn over mid grey (100)
};
const BlendCase kBlendCases[] = {
    {"opaque ignores alpha when not transparent", kit::BlendOpaque, 255, 100, false, 255},
    {"opaque honours vertex alpha when transparent", kit::BlendOpaque, 255, 200, true,
     100 + (255 - 100) * 200 / 255},
    {"alpha blend at half", kit::BlendAlpha, 128, 255, false, 100 + (255 - 100) * 128 / 255},
    {"alpha blend times vertex alpha", kit::BlendAlpha, 128, 128, true,
     100 + (255 - 100) * 64 / 255},
    {"additive at a quarter", kit::BlendAdd, 64, 255, false, 100 + 255 * 64 / 255},
};

TEST_F(Kit3D, BlendModeAndVertexAlphaMixWithWhatIsBelow) {
  UseFrontCamera();
  for (const BlendCase& c : kBlendCases) {
    kit::ClearScreen();
    // The grey ground must be drawn opaque, whatever mode the case then sets.
    kit::SetBlend(kit::BlendOpaque, 255);
    kit::DrawBox(0, 0, kScreenW, kScreenH, kit::Colour(100, 100, 100), true);
    kit::SetBlend(c.blend, c.param);
    kit::Vertex3D quad[kQuadVertices];
    FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kit::Colour8{255, 255, 255, c.vertexAlpha}, quad);
    kit::DrawTriangles3D(quad, kQuadVertices, kit::kUntextured, c.transparent);
    kit::SetBlend(kit::BlendOpaque, 255);
    kit::Present();
    int g = c.expectedGrey;
    ExpectColour(Pixel(kScreenW / 2, kScreenH / 2), {g, g, g}, c.name);
  }
}

TEST_F(Kit3D, MeshDrawsLikeItsTrianglesUntilFreed) {
  UseFrontCamera();
  kit::Vertex3D quad[kQuadVertices];
  FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kit::Colour8{0, 128, 255, 255}, quad);
  int mesh = kit::CreateMesh(quad, kQuadVertices);
  ASSERT_NE(mesh, -1);
  // The mesh keeps its own copy: later changes to the list do not show.
  FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kit::Colour8{255, 0, 0, 255}, quad);
  // The source list is red by now, so blue on the screen proves that the mesh was drawn from its
  // copy.
  kit::DrawMesh(mesh, kit::kUntextured, false);
  kit::Present();
  ExpectColour(Pixel(kScreenW / 2, kScreenH / 2), {0, 128, 255}, "kept mesh");
  kit::FreeMesh(mesh);
  // Removes the mesh drawn before, so that the probe shows only what the freed handle draws.
  kit::ClearScreen();
  kit::DrawMesh(mesh, kit::kUntextured, false);
  kit::Present();
  ExpectColour(Pixel(kScreenW / 2, kScreenH / 2), {0, 0, 0}, "freed mesh draws nothing");
}

// Every shape that has a place is aimed at the screen centre, so one probe there catches any call
// that draws after all. Creating a mesh from no vertices or from null must give -1.
TEST_F(Kit3D, EmptyListsAndBadHandlesDrawNothing) {
  UseFrontCamera();
  kit::Vertex3D quad[kQuadVertices];
  FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kWhite8, quad);
  EXPECT_EQ(kit::CreateMesh(quad, 0), -1);
  EXPECT_EQ(kit::CreateMesh(nullptr, 6), -1);
  // Two vertices do not make a triangle.
  kit::DrawTriangles3D(quad, 2, kit::kUntextured, false);
  kit::DrawTriangles3D(nullptr, 6, kit::kUntextured, false);
  kit::DrawTriangles3D(quad, kQuadVertices, 987654, false);
  // A missing asset loads as -1 and must not show up as plain geometry.
  kit::DrawTriangles3D(quad, kQuadVertices, -1, false);
  int mesh = kit::CreateMesh(quad, kQuadVertices);
  // The mesh itself is valid; the missing image alone must stop the draw.
  kit::DrawMesh(mesh, -1, true);
  kit::FreeMesh(mesh);
  kit::DrawMesh(-1, kit::kUntextured, false);
  kit::DrawMesh(12345, kit::kUntextured, false);
  kit::DrawSphere3D({0.0f, 0.0f, 10.0f}, 0.0f, 8, kit::Colour(255, 255, 255), true);
  kit::Present();
  ExpectColour(Pixel(kScreenW / 2, kScreenH / 2), {0, 0, 0}, "nothing drawn");
}

TEST_F(Kit3D, LongListsStreamAcrossTheBufferRefill) {
  UseFrontCamera();
  // Lists longer than the streaming buffer holds at once, drawn one after another: each ends in
  // a visible quad of its own colour and place, the rest are empty (zero-sized) quads.
  constexpr int kQuads = 20000;
  constexpr int kPasses = 4;
  // Each list has 120,000 vertices, which is megabytes of data; static keeps it off the stack. The
  // loop and the passes below rewrite every entry on each run.
  static kit::Vertex3D many[kQuads * kQuadVertices];
  for (int i = 0; i < kQuads - 1; ++i) {
    FacingQuad(0.0f, 0.0f, 10.0f, 0.0f, kWhite8, many + i * kQuadVertices);
  }
  const kit::Colour8 colours[kPasses] = {
      {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 0, 255, 255}};
  kit::Vertex3D* tail = many + (kQuads - 1) * kQuadVertices;
  for (int pass = 0; pass < kPasses; ++pass) {
    // The same six entries are rewritten between draws, before anything is presented, so each call
    // must take its own copy of the list. The centres at x = -3, -1, 1 and 3 with half-size 0.5
    // keep the four colours apart.
    FacingQuad(-3.0f + 2.0f * float(pass), 0.0f, 10.0f, 0.5f, colours[pass], tail);
    kit::DrawTriangles3D(many, kQuads * kQuadVertices, kit::kUntextured, false);
  }
  kit::Present();
  for (int pass = 0; pass < kPasses; ++pass) {
    kit::Vec3 at = kit::WorldToScreen({-3.0f + 2.0f * float(pass), 0.0f, 10.0f});
    const kit::Colour8& c = colours[pass];
    ExpectColour(Pixel(int(at.x), int(at.y)), {c.r, c.g, c.b}, "end of a long list");
  }
}

// Sets the same camera again after the reset and projects a point on its axis, which lands on the
// view centre: 512, 384 and no longer 384, 128. Nothing is drawn.
TEST_F(Kit3D, ResetDrawTargetPutsTheViewBackOnTheScreenCentre) {
  kit::SetCameraScreenCentre(384.0f, 128.0f);
  kit::SetCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  kit::ResetDrawTarget();
  kit::SetCamera({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
  kit::Vec3 s = kit::WorldToScreen({0.0f, 0.0f, 10.0f});
  EXPECT_NEAR(s.x, kScreenW / 2.0f, 0.01f);
  EXPECT_NEAR(s.y, kScreenH / 2.0f, 0.01f);
}

}  // namespace

namespace {

// Every fourth pixel of the screen, to compare two ways of drawing one picture.
std::vector<int> ScreenSamples() {
  std::vector<int> samples;
  for (int y = 0; y < kScreenH; y += 4) {
    for (int x = 0; x < kScreenW; x += 4) {
      int r = 0, g = 0, b = 0;
      kit::ReadScreenPixel(x, y, &r, &g, &b);
      samples.push_back((r << 16) | (g << 8) | b);
    }
  }
  return samples;
}

// Spheres in front of translucent squares, a 2D box and a change of blend in the middle: one
// picture whether drawn call by call or as a batch.
void DrawBatchScene(bool batched) {
  UseFrontCamera();
  kit::ClearScreen();
  if (batched) kit::BeginBatch3D();
  kit::Vertex3D quad[kQuadVertices];
  for (int i = 0; i < 4; i++) {
    const float x = -3.0f + 2.0f * float(i);
    kit::DrawSphere3D({x, 0.0f, 10.0f}, 0.8f, 8 + i % 2 * 4, kit::Colour(255, 60 * i, 0), true);
    FacingQuad(x + 0.5f, 0.5f, 12.0f, 1.0f, kit::Colour8{0, 128, 255, 160}, quad);
    kit::DrawTriangles3D(quad, kQuadVertices, kit::kUntextured, true);
    if (i == 1) kit::DrawBox(100, 100, 300, 200, kit::Colour(0, 255, 0), true);
    if (i == 2) kit::SetBlend(kit::BlendAdd, 128);
  }
  kit::Sphere3D many[3] = {{{-2.0f, 2.0f, 9.0f}, 0.5f, kit::Colour(255, 255, 255)},
                           {{0.0f, 2.0f, 9.0f}, 0.0f, kit::Colour(255, 0, 255)},
                           {{2.0f, 2.0f, 9.0f}, 0.5f, kit::Colour(0, 255, 255)}};
  kit::DrawSpheres3D(many, 3, 8, true);
  if (batched) kit::EndBatch3D();
  kit::SetBlend(kit::BlendOpaque, 255);
  kit::Present();
}

}  // namespace

TEST_F(Kit3D, ABatchOfSpheresAndListsDrawsThePictureOfItsCalls) {
  DrawBatchScene(false);
  const std::vector<int> direct = ScreenSamples();
  DrawBatchScene(true);
  const std::vector<int> batched = ScreenSamples();
  int lit = 0;
  for (int colour : direct) lit += colour != 0 ? 1 : 0;
  EXPECT_GT(lit, 1000);
  EXPECT_TRUE(direct == batched);
}

// Of a square and its mirror winding, culling leaves out exactly one; without it both show.
TEST_F(Kit3D, CullingBackFacesLeavesOutOneOfTwoWindings) {
  UseFrontCamera();
  kit::Vertex3D quad[kQuadVertices];
  FacingQuad(0.0f, 0.0f, 10.0f, 2.0f, kit::Colour8{255, 255, 0, 255}, quad);
  kit::Vertex3D mirrored[kQuadVertices];
  for (int i = 0; i < kQuadVertices; i++) mirrored[i] = quad[i / 3 * 3 + 2 - i % 3];
  const kit::Vec3 at = kit::WorldToScreen({0.0f, 0.0f, 10.0f});
  int shown[2][2] = {};
  for (int cull = 0; cull < 2; cull++) {
    for (int side = 0; side < 2; side++) {
      kit::ClearScreen();
      kit::SetCullBackFaces(cull != 0);
      kit::DrawTriangles3D(side == 0 ? quad : mirrored, kQuadVertices, kit::kUntextured, false);
      kit::SetCullBackFaces(false);
      kit::Present();
      shown[cull][side] = Pixel(int(at.x), int(at.y)).r > 128 ? 1 : 0;
    }
  }
  EXPECT_EQ(shown[0][0] + shown[0][1], 2);
  EXPECT_EQ(shown[1][0] + shown[1][1], 1);
}

namespace {

// A bumpy sheet of 40 x 40 squares with hills steep enough to turn some faces away from a low
// camera, a colour per square so that each triangle shows which it is.
std::vector<kit::Vertex3D> BumpySheet() {
  constexpr int kSquares = 40;
  auto height = [](int x, int z) {
    return 3.0f * std::sin(float(x) * 0.7f) * std::cos(float(z) * 0.5f);
  };
  std::vector<kit::Vertex3D> sheet;
  for (int z = 0; z < kSquares; ++z) {
    for (int x = 0; x < kSquares; ++x) {
      const kit::Colour8 c{std::uint8_t(x * 6), std::uint8_t(z * 6), std::uint8_t(255 - x * 3),
                           255};
      const int corner[6][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 1}};
      for (const auto& k : corner) {
        const int cx = x + k[0], cz = z + k[1];
        sheet.push_back(Vertex(float(cx), height(cx, cz), float(cz), c, 0.0f, 0.0f));
      }
    }
  }
  return sheet;
}

// The sheet from camera `view` with back faces culled: kept (DrawMesh) or streamed.
std::vector<int> SheetPicture(const std::vector<kit::Vertex3D>& sheet, int mesh, int view,
                              bool cull) {
  const kit::Vec3 eyes[] = {{-5.0f, 4.0f, -5.0f}, {20.0f, 1.5f, 20.0f}, {45.0f, -9.0f, 10.0f}};
  const kit::Vec3 targets[] = {{20.0f, 0.0f, 20.0f}, {40.0f, 0.0f, 35.0f}, {0.0f, 0.0f, 30.0f}};
  kit::SetCameraScreenCentre(kScreenW / 2.0f, kScreenH / 2.0f);
  kit::SetCamera(eyes[view], targets[view], {0.0f, 1.0f, 0.0f});
  kit::ClearScreen();
  kit::SetCullBackFaces(cull);
  if (mesh >= 0) {
    kit::DrawMesh(mesh, kit::kUntextured, false);
  } else {
    kit::DrawTriangles3D(sheet.data(), int(sheet.size()), kit::kUntextured, false);
  }
  kit::SetCullBackFaces(false);
  kit::Present();
  return ScreenSamples();
}

}  // namespace

// A kept mesh leaves out the faces turned away from the camera before the GPU sees them; what
// it draws is still exactly the picture of its triangles with the GPU culling them, from
// cameras before, low over and under the sheet.
TEST_F(Kit3D, AKeptMeshWithBackFacesCulledDrawsThePictureOfItsTriangles) {
  const std::vector<kit::Vertex3D> sheet = BumpySheet();
  const int mesh = kit::CreateMesh(sheet.data(), int(sheet.size()));
  ASSERT_NE(mesh, -1);
  for (int view = 0; view < 3; ++view) {
    SCOPED_TRACE(view);
    const std::vector<int> streamed = SheetPicture(sheet, -1, view, true);
    const std::vector<int> kept = SheetPicture(sheet, mesh, view, true);
    const std::vector<int> unculled = SheetPicture(sheet, mesh, view, false);
    int lit = 0;
    for (int colour : unculled) lit += colour != 0 ? 1 : 0;
    EXPECT_GT(lit, 1000);
    // Culling has back faces to leave out from each: the picture without it differs.
    EXPECT_FALSE(unculled == streamed);
    EXPECT_TRUE(kept == streamed);
  }
  kit::FreeMesh(mesh);
}

namespace {

// `layers` additive squares of a soft-edged picture at alpha 32, or one square with the gain of
// that many: across the square the sum goes from dim to past white.
std::vector<int> GlowPicture(int image, int layers, bool gained) {
  UseFrontCamera();
  kit::ClearScreen();
  kit::Vertex3D quad[kQuadVertices];
  FacingQuad(0.0f, 0.0f, 10.0f, 3.0f, kit::Colour8{255, 128, 0, 255}, quad);
  kit::SetDepthWrite(false);
  kit::SetBlend(kit::BlendAdd, 32);
  if (gained) {
    kit::SetGain3D(float(layers));
    kit::DrawTriangles3D(quad, kQuadVertices, image, true);
    kit::SetGain3D(0.0f);
  } else {
    for (int i = 0; i < layers; i++) kit::DrawTriangles3D(quad, kQuadVertices, image, true);
  }
  kit::SetBlend(kit::BlendOpaque, 255);
  kit::SetDepthWrite(true);
  kit::Present();
  return ScreenSamples();
}

}  // namespace

// One draw with a gain of n adds what n additive draws of it add, clamped where they pass white.
TEST_F(Kit3D, AGainedDrawAddsWhatThatManyAdditiveDrawsAdd) {
  // Alpha falling from 255 at the left to 0 at the right, in 64 steps.
  int pixels = kit::CreatePixels(64, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 64; ++x) kit::WritePixel(pixels, x, y, 255, 255, 255, 255 - x * 4);
  }
  const int image = kit::MakeImageFromPixels(pixels);
  kit::FreePixels(pixels);
  for (int layers : {1, 5, 20}) {
    SCOPED_TRACE(layers);
    const std::vector<int> many = GlowPicture(image, layers, false);
    const std::vector<int> one = GlowPicture(image, layers, true);
    ASSERT_EQ(many.size(), one.size());
    int worst = 0, white = 0, lit = 0;
    for (std::size_t i = 0; i < many.size(); ++i) {
      for (int shift : {16, 8, 0}) {
        worst = std::max(worst, std::abs(((many[i] >> shift) & 255) - ((one[i] >> shift) & 255)));
      }
      white += (one[i] >> 16) == 255 ? 1 : 0;
      lit += one[i] != 0 ? 1 : 0;
    }
    // Each of the n draws rounds its own share to a step of the target: a step at most each.
    EXPECT_LE(worst, layers);
    EXPECT_GT(lit, 1000);
    // Twenty layers pass white over part of the square; one does not.
    if (layers == 20) {
      EXPECT_GT(white, 500);
    }
    if (layers == 1) {
      EXPECT_EQ(white, 0);
    }
  }
  kit::FreeImage(image);
}
