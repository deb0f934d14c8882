// game_shell_boot_test.cpp -- the boot on the scripted driver: the same procedural data in every
// run, and burn frames that keep the paper, burn its edge and drop the rest.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/shell.h"
#include "support/scene_fixture.h"

namespace {

// Googletest runs SetUp once before the first test and TearDown once after the last, so every case
// shares one started kit.
class GameFolder : public testing::Environment {
 public:
  void SetUp() override {
    scenetest::MakeGameFolder("kestrune_shell_boot");
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    ASSERT_TRUE(StartKit());
  }
  void TearDown() override { kit::Shutdown(); }
};

// Initialised before main, so the environment is registered before the tests run. Googletest owns
// the object and deletes it.
const testing::Environment* const folder = testing::AddGlobalTestEnvironment(new GameFolder);

struct Pixel {
  int r = 0, g = 0, b = 0;
  bool operator==(const Pixel&) const = default;
};

// Shows the frame on black and reads the whole 512 x 384 picture back.
std::vector<Pixel> ShowFrame(int image, bool transparent) {
  // Pixels the image leaves transparent read back as black, which equals a default Pixel.
  kit::ClearScreen();
  kit::SetBlend(kit::BlendOpaque, 0);
  kit::DrawImage(0, 0, image, transparent);
  kit::Present();
  std::vector<Pixel> out(kBurnFrameWidth * kBurnFrameHeight);
  for (int y = 0; y < kBurnFrameHeight; ++y)
    for (int x = 0; x < kBurnFrameWidth; ++x) {
      // Row by row: x = 3, y = 2 lands at 2 * 512 + 3 = 1027.
      Pixel& p = out[y * kBurnFrameWidth + x];
      kit::ReadScreenPixel(x, y, &p.r, &p.g, &p.b);
    }
  return out;
}

Pixel Paper(int x, int y) {
  Pixel p;
  int a = 0;
  kit::ReadPixel(Assets.paperPixels, x, y, &p.r, &p.g, &p.b, &a);
  return p;
}

// The suite boots once and its cases share the result. The state is seeded first because the boot
// draws from it.
class Booted : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    RandomState = 1;
    Boot();
  }
};

TEST_F(Booted, ProceduralDataStayInRange) {
  for (int x = 0; x < kTerrainSize; ++x)
    for (int z = 0; z < kTerrainSize; ++z) {
      ASSERT_GE(TerrainHeights[x][z], 0.0f);
      ASSERT_LE(TerrainHeights[x][z], 1.0f);
    }
  // The fractal drew 4 + 21845 + 4 + 1398101 numbers from the first state.
  std::uint32_t state = 1;
  // Replays 1419954 draws; one draw more or fewer in the boot leaves a different state. This holds
  // only while nothing else has drawn since the boot.
  for (int i = 0; i < 4 + 21845 + 4 + 1398101; ++i) NextRandom(&state);
  EXPECT_EQ(RandomState, state);
}

TEST_F(Booted, EveryPreloadedPictureWasLoadedAndLoadedWell) {
  // A picture in the folder that the boot never loads would be decoded for nothing.
  EXPECT_EQ(kit::PreloadedImagesPending(), 0);
  const int images[] = {Assets.terrainTexture, Assets.titleSky,        Assets.titleVignette,
                        Assets.selectOverlay,  Assets.playScreenFrame, Assets.error,
                        Assets.explosion[15],  Assets.verdicts[2]};
  for (int image : images) EXPECT_GT(image, 0);
}

TEST_F(Booted, LastBurnFrameIsThePaper) {
  ASSERT_NE(Assets.paperPixels, -1);
  // The last frame is read straight from the table, while the burning ones are fetched through
  // BurnFrameImage.
  const std::vector<Pixel> shown = ShowFrame(BurnFrames[kBurnFrameCount - 1], true);
  for (int y = 0; y < kBurnFrameHeight; ++y)
    for (int x = 0; x < kBurnFrameWidth; ++x)
      ASSERT_EQ(shown[y * kBurnFrameWidth + x], Paper(x, y)) << x << "," << y;
}

TEST_F(Booted, BurningEdgeLiesWhereTheMaskMeetsTheThreshold) {
  for (int k : {0, 9, 20}) {
    const std::vector<Pixel> shown = ShowFrame(BurnFrameImage(k), true);
    int edges = 0;
    for (int y = 0; y < kBurnFrameHeight; ++y)
      for (int x = 0; x < kBurnFrameWidth; ++x) {
        // The mask is indexed column first, unlike the row-by-row pixels in shown.
        const int m = BurnMask[x][y];
        const Pixel& p = shown[y * kBurnFrameWidth + x];
        // For k = 9 the threshold is 80: mask values 80 to 82 are edge, lower ones still paper,
        // and 83 upwards burnt away to black.
        if (m >= 8 * k + 8 && m <= 8 * k + 10) {
          ASSERT_EQ(p, (Pixel{kBurnEdgeR, kBurnEdgeG, kBurnEdgeB})) << k << ": " << x << "," << y;
          ++edges;
        } else if (m < 8 * k + 8) {
          ASSERT_EQ(p, Paper(x, y)) << k << ": " << x << "," << y;
        } else {
          ASSERT_EQ(p, Pixel{}) << k << ": " << x << "," << y;
        }
      }
    // Without this count, a frame with no edge at all could pass.
    EXPECT_GT(edges, 0) << "frame " << k;
  }
}

// A boot whose window-free work began before the window opened, on a thread of its own, gives
// the same data as one that did it all itself.
TEST_F(Booted, EveryLaterBootGivesTheSameData) {
  static float heights[kTerrainSize][kTerrainSize];
  static std::uint8_t mask[kBurnMaskSize][kBurnMaskSize];
  std::memcpy(heights, TerrainHeights, sizeof heights);
  std::memcpy(mask, BurnMask, sizeof mask);
  const std::uint32_t drawn = RandomState;
  const std::vector<Pixel> frame5 = ShowFrame(BurnFrameImage(5), true);
  for (bool early : {false, true}) {
    std::memset(TerrainHeights, 0, sizeof TerrainHeights);
    std::memset(BurnMask, 0, sizeof BurnMask);
    RandomState = 1;
    if (early) StartBootWork();
    Boot();
    const char* how = early ? "begun early" : "all in the boot";
    EXPECT_EQ(std::memcmp(heights, TerrainHeights, sizeof heights), 0) << how;
    EXPECT_EQ(std::memcmp(mask, BurnMask, sizeof mask), 0) << how;
    EXPECT_EQ(RandomState, drawn) << how;
    EXPECT_EQ(ShowFrame(BurnFrameImage(5), true), frame5) << how;
  }
}

}  // namespace
