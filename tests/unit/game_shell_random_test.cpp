// game_shell_random_test.cpp -- the generator's sequence and the procedural data built on it.
#include <gtest/gtest.h>

#include <vector>

#include "shell/shell.h"

namespace {

// Pins the random generator to known values, then checks the plasma fractal, the burn animation's
// pixel rule and the lane colour tables. PlasmaFractal draws from a state passed by pointer and
// hands each value to a callback, so the tests can examine both the state it leaves and the cells
// it delivers. GridSink is that callback and records into the Grid passed as its context.
// GameRandom uses the global RandomState instead, and its test needs that state to be untouched
// when it starts.
TEST(Random, FirstDrawsFromStateOne) {
  // The classic linear congruential sequence from seed 1.
  std::uint32_t state = 1;
  // Each step computes state * 214013 + 2531011 and returns bits 16 to 30. From 1 the state
  // becomes 2745024, and 2745024 / 65536 rounds down to 41.
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int e : expected) EXPECT_EQ(NextRandom(&state), e);
}

TEST(Random, GameGeneratorStartsAtOneAndAdvancesItsState) {
  // Any earlier GameRandom call in the same process stops the test here.
  ASSERT_EQ(RandomState, 1u);
  EXPECT_EQ(GameRandom(), 41);
  EXPECT_EQ(RandomState, 214013u + 2531011u);
  EXPECT_EQ(GameRandom(), 18467);
}

TEST(Random, StaysWithinFifteenBits) {
  // The state uses all 32 bits, so without the 15-bit mask some draws would exceed 32767.
  std::uint32_t state = 0xdeadbeef;
  for (int i = 0; i < 100000; ++i) {
    const int r = NextRandom(&state);
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

// Both vectors must hold size * size elements before the fractal runs, with cell (x, y) at x *
// size + y.
struct Grid {
  int size = 0;
  std::vector<float> last;
  std::vector<int> deliveries;
};

// A failed ASSERT returns from this function before the index is formed, so a bad coordinate is
// reported and not written outside the vectors.
void GridSink(int x, int y, float v, void* context) {
  Grid* g = static_cast<Grid*>(context);
  ASSERT_GE(x, 0);
  ASSERT_GE(y, 0);
  ASSERT_LT(x, g->size);
  ASSERT_LT(y, g->size);
  g->last[x * g->size + y] = v;
  g->deliveries[x * g->size + y] += 1;
}

struct FractalCase {
  int size;
  long draws;
};

class PlasmaSize : public testing::TestWithParam<FractalCase> {};

// Each square costs one draw and splits into four, down to size 1. Size 2 takes 1 + 4 = 5 draws,
// and size 128 takes 1 + 4 + ... + 16384 = 21845.
TEST_P(PlasmaSize, DrawsTheKnownCountAndFillsEveryCell) {
  const FractalCase c = GetParam();
  Grid g;
  g.size = c.size;
  g.last.assign(c.size * c.size, -1.0f);
  g.deliveries.assign(c.size * c.size, 0);
  std::uint32_t state = 12345;
  PlasmaFractal(0, 0, c.size, 0.1f, 0.9f, 0.5f, 0.3f, &state, GridSink, &g);
  std::uint32_t expected = 12345;
  // Replaying the draws gives the state to expect. The generator passes through all 2^32 states
  // before it repeats, so one draw too many or too few leaves a different state.
  for (long i = 0; i < c.draws; ++i) NextRandom(&expected);
  EXPECT_EQ(state, expected);
  for (int i = 0; i < c.size * c.size; ++i) {
    // A square of size 1 still delivers its four quarters, all to the same cell, and the last one
    // stays.
    ASSERT_EQ(g.deliveries[i], 4) << "cell " << i;
    ASSERT_GE(g.last[i], 0.0f);
    ASSERT_LE(g.last[i], 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PlasmaSize,
                         testing::Values(FractalCase{1, 1}, FractalCase{2, 5},
                                         FractalCase{128, 21845}, FractalCase{1024, 1398101}));

TEST(Plasma, SizeOneDeliversTheBottomRightQuarterLast) {
  Grid g;
  g.size = 1;
  g.last.assign(1, -1.0f);
  g.deliveries.assign(1, 0);
  std::uint32_t state = 1;
  // The first draw 41 gives d = (41 / 32767 - 0.5) / 64.
  PlasmaFractal(0, 0, 1, 0.0f, 0.0f, 0.0f, 1.0f, &state, GridSink, &g);
  const float d = (41.0f / 32767.0f - 0.5f) * 1.0f * 0.0078125f * 2.0f;
  // The corners 0, 0, 0, 1 average 0.25 and d is about -0.0078, so e is about 0.2422 and the cell
  // ends near 0.5606.
  const float e = d + 0.25f;
  // Bottom-right quarter: corners e, right (0.5), bottom (0.5), c4 (1).
  EXPECT_FLOAT_EQ(g.last[0], (e + 0.5f + 0.5f + 1.0f) * 0.25f);
}

// The vectors are compared exactly, with no tolerance: equal states must give identical floats.
TEST(Plasma, SameStateGivesSameValues) {
  Grid a, b;
  a.size = b.size = 64;
  a.last.assign(64 * 64, 0);
  b.last.assign(64 * 64, 0);
  a.deliveries.assign(64 * 64, 0);
  b.deliveries.assign(64 * 64, 0);
  std::uint32_t s1 = 1, s2 = 1;
  PlasmaFractal(0, 0, 64, 0.5f, 0.5f, 0.5f, 0.5f, &s1, GridSink, &a);
  PlasmaFractal(0, 0, 64, 0.5f, 0.5f, 0.5f, 0.5f, &s2, GridSink, &b);
  EXPECT_EQ(a.last, b.last);
}

TEST(Plasma, CentreIsClampedToTheUnitRange) {
  // With all corners at 1 any upward displacement must clamp to 1.
  Grid g;
  g.size = 16;
  g.last.assign(256, 0);
  g.deliveries.assign(256, 0);
  std::uint32_t state = 99;
  // A centre becomes a corner of the smaller squares, so one left above 1 would spread into the
  // cells around it.
  PlasmaFractal(0, 0, 16, 1.0f, 1.0f, 1.0f, 1.0f, &state, GridSink, &g);
  for (float v : g.last) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

struct BurnCase {
  int mask;
  int frame;
  bool edge;
  int alpha;
};

class BurnPixelRule : public testing::TestWithParam<BurnCase> {};

// With n = mask - 8 * frame, a pixel is paper up to n = 7, edge for 8 to 10 and transparent from
// 11. In frame 5 mask 47 is paper, 50 is edge and 51 is gone. A transparent pixel keeps the
// paper's colour and only its alpha drops to 0.
TEST_P(BurnPixelRule, KeepsPaperEdgeOrNothing) {
  const BurnCase c = GetParam();
  const BurnPixel p = BurnFramePixel(200, 180, 150, c.mask, c.frame);
  EXPECT_EQ(p.a, c.alpha);
  if (c.edge) {
    EXPECT_EQ(p.r, kBurnEdgeR);
    EXPECT_EQ(p.g, kBurnEdgeG);
    EXPECT_EQ(p.b, kBurnEdgeB);
  } else {
    EXPECT_EQ(p.r, 200);
    EXPECT_EQ(p.g, 180);
    EXPECT_EQ(p.b, 150);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BurnPixelRule,
    testing::Values(BurnCase{0, 0, false, 255}, BurnCase{7, 0, false, 255},
                    BurnCase{8, 0, true, 255}, BurnCase{10, 0, true, 255},
                    BurnCase{11, 0, false, 0}, BurnCase{255, 0, false, 0},
                    BurnCase{8 * 5 + 7, 5, false, 255}, BurnCase{8 * 5 + 8, 5, true, 255},
                    BurnCase{8 * 5 + 9, 5, true, 255}, BurnCase{8 * 5 + 10, 5, true, 255},
                    BurnCase{8 * 5 + 11, 5, false, 0}, BurnCase{8 * 30 + 10, 30, true, 255},
                    BurnCase{8 * 30 + 11, 30, false, 0}));

// By the rule above the highest mask, 255, turns to paper at frame 31, since 8 * 31 + 7 = 255.
TEST(BurnPixelRule, LastFrameIsThePaperEverywhere) {
  for (int m = 0; m <= 255; ++m) {
    const BurnPixel p = BurnFramePixel(12, 34, 56, m, kBurnFrameCount - 1);
    EXPECT_EQ(p.r, 12);
    EXPECT_EQ(p.g, 34);
    EXPECT_EQ(p.b, 56);
    EXPECT_EQ(p.a, 255);
  }
}

// The packed tables hold red in bits 16 to 23, green in 8 to 15 and blue in the low byte, with
// nothing above them. The vertex tables carry their own alpha, which must be 255.
TEST(LaneColours, TablesHoldTheButtonColours) {
  EXPECT_EQ(LaneColour[1], (255u << 16) | (64u << 8));
  EXPECT_EQ(LaneColour[4], 255u);
  EXPECT_EQ(LaneColourLight[3], (100u << 16) | (255u << 8) | 100u);
  EXPECT_EQ(LaneVertexColour[2].r, 255);
  EXPECT_EQ(LaneVertexColour[2].g, 255);
  EXPECT_EQ(LaneVertexColour[2].b, 0);
  EXPECT_EQ(LaneVertexColour[2].a, 255);
  EXPECT_EQ(LaneVertexColourLight[1].g, 164);
  EXPECT_EQ(LaneVertexColourLight[0].a, 255);
}

}  // namespace
