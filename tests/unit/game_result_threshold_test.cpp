// game_result_threshold_test.cpp -- the clear threshold, the bar's turn and the verdict cell
#include <gtest/gtest.h>

#include "result/result.h"

namespace {

struct ThresholdCase {
  std::int32_t score, clearRate, maxScore;
  bool cleared;
  bool barTurned;
};

TEST(ClearThreshold, IsFormedFromTheExactProduct) {
  const ThresholdCase cases[] = {
      // 9000 x 300000 = 2700000000 does not fit 32 bits: the threshold is 270000.
      {270000, 9000, 300000, false, true},
      {270001, 9000, 300000, true, true},
      {269999, 9000, 300000, false, false},
      // A fractional threshold: 7000 x 1001 / 10000 = 700.7.
      {700, 7000, 1001, false, false},
      {701, 7000, 1001, true, true},
      // A clear rate of 0 is cleared by any score above 0, never by 0.
      {0, 0, 500, false, true},
      {1, 0, 500, true, true},
      {2147483647, 10000, 2147483647, false, true},
  };
  for (const ThresholdCase& c : cases) {
    EXPECT_EQ(IsCleared(c.score, c.clearRate, c.maxScore), c.cleared)
        << c.score << " " << c.clearRate << " " << c.maxScore;
    EXPECT_EQ(ReachesThreshold(c.score, c.clearRate, c.maxScore), c.barTurned)
        << c.score << " " << c.clearRate << " " << c.maxScore;
  }
}

TEST(ClearThreshold, AShownScoreJustBelowAFractionalThresholdHasNotReachedIt) {
  EXPECT_FALSE(ReachesThreshold(700.69, 7000, 1001));
  EXPECT_TRUE(ReachesThreshold(700.7, 7000, 1001));
}

TEST(Verdict, FailedUnlessClearedAndFullComboWhenOnlyTheFirstNoteIsUncounted) {
  struct Case {
    bool cleared;
    std::int32_t maxCombo, noteCount;
    int cell;
  };
  const Case cases[] = {
      {false, 99, 100, 1}, {true, 99, 100, 2}, {true, 100, 100, 2},
      {true, 98, 100, 0},  {true, 0, 0, 2},    {false, 0, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VerdictCell(c.cleared, c.maxCombo, c.noteCount), c.cell)
        << c.cleared << " " << c.maxCombo << " " << c.noteCount;
}

}  // namespace
