// game_shell_buttons_test.cpp -- the hold counters and every button question.
#include <gtest/gtest.h>

#include <vector>

#include "shell/shell.h"

namespace {

// Runs frames of key states (a bit per button) and returns the state after each frame.
std::vector<std::vector<bool>> Answers(const std::vector<int>& frames) {
  // The hold counters live across all frames of one call and begin at ButtonHold's own initial
  // values, so each call starts with every button up.
  ButtonHold state[kButtonCount];
  std::vector<std::vector<bool>> out;
  for (int bits : frames) {
    bool down[kButtonCount] = {};
    // Bit b stands for button b: 5 is binary 101, which holds buttons 0 and 2.
    for (int b = 0; b < kButtonCount; ++b) down[b] = (bits >> b) & 1;
    UpdateButtons(state, down);
    // A code is 10 * button + kind, so 44 answers reach code 43, the press of button 4.
    std::vector<bool> answers(44);
    for (int q = 0; q < 44; ++q) answers[q] = AskButtonOf(state, q);
    out.push_back(answers);
  }
  return out;
}

// The codes that a held-then-released button answers true in some frame.
bool IsLiveCode(int q) { return q == 0 || (q % 10 >= 1 && q % 10 <= 3); }

// For button 0 the codes are bare kinds: 1 is a short release, 2 a long one and 3 a press, while 0
// asks whether any button was pressed.
TEST(Buttons, OneFrameHoldIsPressThenShortRelease) {
  const auto a = Answers({1, 0});
  EXPECT_TRUE(a[0][3]);
  EXPECT_TRUE(a[0][0]);
  EXPECT_FALSE(a[0][1]);
  EXPECT_TRUE(a[1][1]);
  EXPECT_FALSE(a[1][2]);
  EXPECT_FALSE(a[1][3]);
  EXPECT_FALSE(a[1][0]);
}

struct HoldCase {
  int frames;
  bool longRelease;
};

class ButtonHoldLength : public testing::TestWithParam<HoldCase> {};

// The key is down for c.frames frames and up for one, so the last answer belongs to the release
// frame. 19 held frames still give a short release; 20 give a long one.
TEST_P(ButtonHoldLength, ReleaseKindFollowsTheTwentyFrameRule) {
  const HoldCase c = GetParam();
  for (int button = 0; button < kButtonCount; ++button) {
    std::vector<int> frames(c.frames, 1 << button);
    frames.push_back(0);
    const auto a = Answers(frames);
    const auto& last = a.back();
    EXPECT_EQ(last[10 * button + ButtonShortRelease], !c.longRelease) << "button " << button;
    EXPECT_EQ(last[10 * button + ButtonLongRelease], c.longRelease) << "button " << button;
    // Only in the release frame.
    for (std::size_t f = 0; f + 1 < a.size(); ++f) {
      EXPECT_FALSE(a[f][10 * button + ButtonShortRelease]);
      EXPECT_FALSE(a[f][10 * button + ButtonLongRelease]);
      // A press is true only in the first down frame; holding does not repeat it.
      EXPECT_EQ(a[f][10 * button + ButtonPress], f == 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonHoldLength,
                         testing::Values(HoldCase{1, false}, HoldCase{2, false},
                                         HoldCase{19, false}, HoldCase{20, true},
                                         HoldCase{21, true}, HoldCase{500, true}));

// 31 holds all five buttons and 26 is binary 11010, buttons 1, 3 and 4. Going from 5 to 26
// releases two buttons and presses three in the same frame.
TEST(Buttons, UnusedCodesAreAlwaysFalse) {
  // Every button pressed, held, released and pressed again, in mixed patterns.
  const auto a = Answers({31, 31, 0, 5, 26, 31, 0, 0, 1, 2, 4, 8, 16, 0});
  for (const auto& frame : a) {
    for (int q = 0; q < 44; ++q) {
      if (!IsLiveCode(q)) {
        EXPECT_FALSE(frame[q]) << "code " << q;
      }
    }
  }
}

TEST(Buttons, TwoButtonsPressedTogether) {
  const auto a = Answers({(1 << 1) | (1 << 3)});
  EXPECT_TRUE(a[0][13]);
  EXPECT_TRUE(a[0][33]);
  EXPECT_TRUE(a[0][0]);
  EXPECT_FALSE(a[0][3]);
  EXPECT_FALSE(a[0][43]);
}

TEST(Buttons, AnyPressIsFalseWhileOnlyHeldOrReleased) {
  const auto a = Answers({1, 1, 1, 0});
  EXPECT_TRUE(a[0][0]);
  EXPECT_FALSE(a[1][0]);
  EXPECT_FALSE(a[2][0]);
  EXPECT_FALSE(a[3][0]);
}

// held counts down frames including the current one and heldBefore is its value one update
// earlier, hence 2 and 1. A single up frame restarts the count, so the next down frame is a press
// again.
TEST(Buttons, NewPressNeedsAFrameUp) {
  ButtonHold state[kButtonCount];
  const bool down[kButtonCount] = {false, false, true, false, false};
  const bool up[kButtonCount] = {};
  UpdateButtons(state, down);
  UpdateButtons(state, down);
  EXPECT_EQ(state[2].held, 2);
  EXPECT_EQ(state[2].heldBefore, 1);
  UpdateButtons(state, up);
  UpdateButtons(state, down);
  EXPECT_EQ(state[2].held, 1);
  EXPECT_TRUE(AskButtonOf(state, 23));
}

// All five buttons are freshly pressed, so a wrong lookup could find a true answer. 53 has the
// form of a press, but of a button 5 that does not exist.
TEST(Buttons, CodesOutsideTheTableAreFalse) {
  ButtonHold state[kButtonCount];
  const bool down[kButtonCount] = {true, true, true, true, true};
  UpdateButtons(state, down);
  EXPECT_FALSE(AskButtonOf(state, -1));
  EXPECT_FALSE(AskButtonOf(state, 44));
  EXPECT_FALSE(AskButtonOf(state, 53));
}

}  // namespace
