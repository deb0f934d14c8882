// game_result_timing_summary_test.cpp -- the timing page's figures: mean, spread, early and late,
// per-lane means, and when the audio offset is proposed
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "result/result.h"

namespace {

TimingPlay PlayOf(const std::vector<float>& distances, int misses = 0) {
  TimingPlay p;
  int note = 0;
  for (float d : distances) {
    p.events.push_back({.note = note,
                        .lane = static_cast<std::int8_t>(note % 5 + 1),
                        .kind = kTimingHit,
                        .grade = 0,
                        .songMs = 100.0f * note,
                        .distanceMs = d});
    note++;
  }
  for (int k = 0; k < misses; k++) {
    p.events.push_back({.note = note++, .lane = 1, .kind = kTimingMiss});
  }
  // A release is no press: it counts in none of the figures.
  p.events.push_back({.note = 0, .lane = 1, .kind = kTimingRelease, .distanceMs = 500.0f});
  return p;
}

TEST(TimingSummary, FiguresOfThePresses) {
  const TimingSummary s = SummarizeTiming(PlayOf({-10, 10, 20, 0, 5}, 2));
  EXPECT_EQ(s.presses, 5);
  EXPECT_EQ(s.misses, 2);
  EXPECT_DOUBLE_EQ(s.meanMs, 5.0);
  EXPECT_NEAR(s.sdMs, std::sqrt((225.0 + 25 + 225 + 25 + 0) / 5), 1e-9);
  EXPECT_EQ(s.early, 1);
  EXPECT_EQ(s.late, 3);
  const double lanes[5] = {-10, 10, 20, 0, 5};
  for (int lane = 0; lane < 5; lane++) {
    EXPECT_EQ(s.laneCount[lane], 1);
    EXPECT_DOUBLE_EQ(s.laneMeanMs[lane], lanes[lane]);
  }
  EXPECT_FALSE(s.proposes) << "five presses are too few";
}

TEST(TimingSummary, ProposesTheMeanBeyondThreeMsOverFiftyPresses) {
  struct Case {
    int presses;
    float each;
    bool proposes;
    int proposed;
  };
  for (const Case c :
       {Case{50, 3.4f, true, 3}, Case{50, -7.6f, true, -8}, Case{49, 20.0f, false, 20},
        Case{50, 3.0f, false, 3}, Case{50, -2.9f, false, -3}, Case{400, 41.0f, true, 41}}) {
    const TimingSummary s = SummarizeTiming(PlayOf(std::vector<float>(c.presses, c.each)));
    EXPECT_EQ(s.proposes, c.proposes) << c.presses << " at " << c.each;
    EXPECT_EQ(s.proposedMs, c.proposed) << c.presses << " at " << c.each;
  }
  // Spread presses: the proposal is their mean, not their middle.
  std::vector<float> spread(60, -10.0f);
  spread.resize(100, 30.0f);
  const TimingSummary s = SummarizeTiming(PlayOf(spread));
  EXPECT_TRUE(s.proposes);
  EXPECT_EQ(s.proposedMs, 6);  // (60 x -10 + 40 x 30) / 100
}

TEST(TimingSummary, NoPressesNoFigures) {
  const TimingSummary s = SummarizeTiming(PlayOf({}, 3));
  EXPECT_EQ(s.presses, 0);
  EXPECT_EQ(s.misses, 3);
  EXPECT_EQ(s.meanMs, 0.0);
  EXPECT_FALSE(s.proposes);
}

}  // namespace
