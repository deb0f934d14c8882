// game_shell_title_test.cpp -- the title's terrain mesh, ground height and camera path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shell/shell.h"

namespace {

float heights[kTerrainSize][kTerrainSize];

void FillHeights() {
  for (int x = 0; x < kTerrainSize; ++x)
    for (int z = 0; z < kTerrainSize; ++z)
      heights[x][z] = static_cast<float>((x * 7 + z * 13) % 100) / 100.0f;
}

// The six vertices of quad (i, a) in the corner order, with their heights and texture corners.
void ExpectQuad(const kit::Vertex3D* q, int i, int a) {
  const int corner[6][2] = {{i, a + 1}, {i + 1, a + 1}, {i, a}, {i + 1, a}, {i, a}, {i + 1, a + 1}};
  const float uv[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {1, 0}};
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(q[c].pos.x, corner[c][0]);
    EXPECT_EQ(q[c].pos.z, corner[c][1]);
    EXPECT_FLOAT_EQ(q[c].pos.y, 25 * heights[corner[c][0]][corner[c][1]]);
    EXPECT_EQ(q[c].u, uv[c][0]);
    EXPECT_EQ(q[c].v, uv[c][1]);
    EXPECT_EQ(q[c].norm.z, -1);
    EXPECT_EQ(q[c].dif.r, 255);
    EXPECT_EQ(q[c].dif.a, 255);
    EXPECT_EQ(q[c].spc.a, 0);
  }
}

TEST(TitleTerrain, QuadVerticesFollowTheCornerOrder) {
  FillHeights();
  std::vector<kit::Vertex3D> v(kTerrainVertices);
  BuildTerrainVertices(heights, v.data());
  // Quads (i, a) and where they stand: in the first tile; in the second tile of the second row
  // of tiles, after a full row of tiles (8 rows of 127 quads) and one tile (64); in the last one.
  struct Case {
    int i, a, quad;
  };
  const Case cases[] = {{3, 5, 5 * 8 + 3},
                        {11, 13, 8 * kTerrainQuads + 64 + 5 * 8 + 3},
                        {kTerrainQuads - 1, kTerrainQuads - 1, kTerrainQuads * kTerrainQuads - 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.quad);
    ExpectQuad(&v[k.quad * 6], k.i, k.a);
  }
  // The last quad reaches the far corner of the map.
  EXPECT_EQ(v[kTerrainVertices - 1].pos.x, 127);
  EXPECT_EQ(v[kTerrainVertices - 1].pos.z, 127);
}

TEST(TitleTerrain, EveryQuadIsBuiltOnce) {
  FillHeights();
  std::vector<kit::Vertex3D> v(kTerrainVertices);
  BuildTerrainVertices(heights, v.data());
  std::vector<int> seen(kTerrainQuads * kTerrainQuads, 0);
  for (int q = 0; q < kTerrainQuads * kTerrainQuads; ++q) {
    // Vertex 2 of a quad is its corner (0, 0).
    const int i = static_cast<int>(v[q * 6 + 2].pos.x), a = static_cast<int>(v[q * 6 + 2].pos.z);
    ASSERT_TRUE(i >= 0 && i < kTerrainQuads && a >= 0 && a < kTerrainQuads);
    ++seen[a * kTerrainQuads + i];
  }
  for (int count : seen) EXPECT_EQ(count, 1);
}

TEST(TitleTerrain, GroundHeightInterpolatesBilinearly) {
  FillHeights();
  EXPECT_FLOAT_EQ(TerrainHeightAt(heights, 10, 20), heights[10][20]);
  const float mid = (heights[10][20] + heights[11][20] + heights[10][21] + heights[11][21]) / 4;
  EXPECT_NEAR(TerrainHeightAt(heights, 10.5f, 20.5f), mid, 1e-6);
  const float quarter = heights[10][20] + 0.25f * (heights[11][20] - heights[10][20]);
  EXPECT_NEAR(TerrainHeightAt(heights, 10.25f, 20), quarter, 1e-6);
}

TEST(TitleCameraPath, PhaseZeroCirclesTheMiddle) {
  const TitleCamera c = TitleCameraAt(0, 0.0005);
  EXPECT_NEAR(c.eyeX, 64 + 50 * std::cos(0.0005), 1e-4);
  EXPECT_NEAR(c.eyeZ, 64 + 50 * std::sin(0.0005), 1e-4);
  EXPECT_EQ(c.targetX, 64);
  EXPECT_EQ(c.targetZ, 64);
}

TEST(TitleCameraPath, PhaseOneGlidesAlongTheDiagonal) {
  const TitleCamera start = TitleCameraAt(600, 0.3);
  EXPECT_EQ(start.eyeX, 0);
  EXPECT_EQ(start.eyeZ, 0);
  EXPECT_EQ(start.targetX, 100);
  const TitleCamera later = TitleCameraAt(900, 0.45);
  EXPECT_NEAR(later.eyeX, 300 * 0.10666667 / 10, 1e-5);
  EXPECT_NEAR(later.targetZ, 100 + 300 * 0.10666667 / 10, 1e-4);
}

TEST(TitleCameraPath, PhaseTwoLooksOutward) {
  const double t = 0.6;
  const TitleCamera c = TitleCameraAt(1200, t);
  EXPECT_NEAR(c.eyeX, 64 + 25 * std::cos(-t), 1e-4);
  EXPECT_NEAR(c.targetX, c.eyeX - 100 * std::cos(-t - M_PI / 6), 1e-3);
  EXPECT_NEAR(c.targetZ, c.eyeZ - 100 * std::sin(-t - M_PI / 6), 1e-3);
}

TEST(TitleCameraPath, PhaseThreeLooksAlongZAndThePathRepeats) {
  const TitleCamera c = TitleCameraAt(1800, 0.9);
  EXPECT_NEAR(c.eyeX, 64 + 599 * 0.10666667 / 10, 1e-4);
  EXPECT_EQ(c.targetX, c.eyeX);
  EXPECT_NEAR(c.targetZ, c.eyeZ + 100, 1e-4);
  const TitleCamera again = TitleCameraAt(2400, 1.2);
  EXPECT_NEAR(again.eyeX, 64 + 50 * std::cos(1.2), 1e-4);
}

TEST(TitleCameraPath, EyeStaysOverTheMap) {
  for (int f = 0; f < 2400; f += 7) {
    const TitleCamera c = TitleCameraAt(f, f * 0.0005 + 0.0005);
    ASSERT_GE(c.eyeX, 0);
    ASSERT_LT(c.eyeX, kTerrainSize - 1);
    ASSERT_GE(c.eyeZ, 0);
    ASSERT_LT(c.eyeZ, kTerrainSize - 1);
  }
}

}  // namespace
