// game_play_judge_test.cpp -- presses and holds judged against small charts on a hand-run clock
#include <gtest/gtest.h>

#include <vector>

#include "play/play.h"
#include "shell/shell.h"

namespace {

struct Rec {
  int time = 0, lane = 0, length = 0;
};

// A chart as the load leaves it: sorted records, the overlap rule applied, spares behind; the
// play is past its intro, so every frame takes its clock sample.
void SetChart(const std::vector<Rec>& recs, int speed) {
  ResetPlayState(speed, 0);
  playState.frame = kIntroFrames + 1;
  playState.musicWaiting = 0;
  for (Note& n : chart.notes) n = Note{};
  int k = 0;
  for (const Rec& r : recs) {
    chart.notes[k].time = r.time;
    chart.notes[k].lane = r.lane;
    chart.notes[k].length = r.length;
    k++;
  }
  chart.lineCount = k;
  SortNotesByTime(chart.notes, k);
  ChartTotals t = ApplyOverlapRule(chart.notes, k);
  chart.maxScore = t.maxScore;
  chart.noteCount = t.noteCount;
  for (ButtonHold& b : ButtonState) b = ButtonHold{};
}

// One frame of the play with the buttons as given (down or up) and `clock` as the frame's clock
// sample, through the play step's own clock and judgement.
void Frame(float clock, unsigned downMask) {
  bool down[kButtonCount] = {};
  for (int i = 0; i < kButtonCount; i++) down[i] = ((downMask >> i) & 1u) != 0;
  UpdateButtons(ButtonState, down);
  AdvancePlay(clock, nullptr);
}

// A press of button at clock, after a frame with all buttons up just before it.
void PressAt(int button, float clock) {
  Frame(clock - 0.01f, 0);
  Frame(clock, 1u << button);
}

int PopupsInUse() {
  int used = 0;
  for (const JudgePopup& p : playEffects.judgePopups) used += p.grade >= 0 ? 1 : 0;
  return used;
}

TEST(JudgeWindows, AreOneTableOfFourGradesBelow15Ticks) {
  const int expected[][2] = {{0, 0}, {3, 0},  {4, 1},  {6, 1},   {7, 2},
                             {9, 2}, {10, 3}, {14, 3}, {15, -1}, {2147483647, -1}};
  for (const auto& e : expected) EXPECT_EQ(GradeOfDistance(e[0]), e[1]) << e[0];
}

struct GradeCase {
  float offset;  // press time minus note time
  int grade;     // -1 no hit
  int points;
};

class JudgeGrade : public testing::TestWithParam<GradeCase> {};

TEST_P(JudgeGrade, PressDistanceDecidesTheGrade) {
  SetChart({{1000, 3, 0}}, 40);
  PressAt(2, 1000.0f + GetParam().offset);
  EXPECT_EQ(playResult.score, GetParam().points);
  for (int g = 0; g < 4; g++) {
    EXPECT_EQ(playResult.gradeCount[g], g == GetParam().grade ? 1 : 0) << "grade " << g;
  }
  EXPECT_EQ(chart.notes[0].unhit, GetParam().grade < 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, JudgeGrade,
                         testing::Values(GradeCase{0.0f, 0, 100}, GradeCase{3.99f, 0, 100},
                                         GradeCase{4.0f, 1, 80}, GradeCase{-4.0f, 1, 80},
                                         GradeCase{7.0f, 2, 60}, GradeCase{-9.99f, 2, 60},
                                         GradeCase{14.99f, 3, 40}, GradeCase{-14.99f, 3, 40},
                                         GradeCase{15.0f, -1, 0}, GradeCase{-15.0f, -1, 0}));

TEST(Judge, PressBetweenTwoNotesTakesTheEarlier) {
  SetChart({{1000, 1, 0}, {1010, 1, 0}}, 40);
  PressAt(0, 1005.0f);
  EXPECT_EQ(chart.notes[0].unhit, 0);
  EXPECT_EQ(chart.notes[1].unhit, 1);
}

TEST(Judge, LaterNoteMustBeAWholeTickCloser) {
  // Behind the line at 3.9, ahead at 3.5: the first stays best.
  SetChart({{1000, 1, 0}, {1007, 1, 0}}, 40);
  PressAt(0, 1003.9f);
  EXPECT_EQ(chart.notes[0].unhit, 0);
  EXPECT_EQ(chart.notes[1].unhit, 1);
}

TEST(Judge, HoldingWithoutPressNeverHitsATap) {
  SetChart({{1000, 4, 0}}, 40);
  // The press comes far from the note; then the button stays down through it.
  Frame(900.0f, 1u << 3);
  for (float t = 901.0f; t < 1010.0f; t += 1.0f) Frame(t, 1u << 3);
  EXPECT_EQ(chart.notes[0].unhit, 1);
  EXPECT_EQ(playResult.score, 0);
}

TEST(Judge, PressWithNothingNearChangesNothing) {
  SetChart({{1000, 1, 0}, {1100, 1, 0}, {1200, 1, 0}}, 40);
  PressAt(0, 1000.0f);
  PressAt(0, 1100.0f);
  std::int32_t before = playResult.score;
  PressAt(0, 1150.0f);
  EXPECT_EQ(playResult.score, before);
  EXPECT_EQ(playState.combo, 1);
  EXPECT_EQ(chart.notes[2].unhit, 1);
}

struct ComboCase {
  const char* name;
  std::vector<Rec> chart;
  std::vector<Rec> presses;  // time, button (lane - 1)
  int combo;
  int score;
};

class JudgeCombo : public testing::TestWithParam<ComboCase> {};

TEST_P(JudgeCombo, FollowsTheNearestEarlierNote) {
  SetChart(GetParam().chart, 40);
  for (const Rec& p : GetParam().presses) PressAt(p.lane, static_cast<float>(p.time));
  EXPECT_EQ(playState.combo, GetParam().combo);
  EXPECT_EQ(playResult.score, GetParam().score);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, JudgeCombo,
    testing::Values(
        ComboCase{"FirstNoteLeavesComboAtZero", {{1000, 1, 0}, {1100, 1, 0}}, {{1000, 0}}, 0, 100},
        ComboCase{"SecondNoteStartsTheCombo",
                  {{1000, 1, 0}, {1100, 1, 0}},
                  {{1000, 0}, {1100, 0}},
                  1,
                  100 + 1 + 100},
        ComboCase{"MissThenHitBreaksIt",
                  {{1000, 1, 0}, {1100, 1, 0}, {1200, 2, 0}, {1300, 2, 0}},
                  {{1000, 0}, {1100, 0}, {1300, 1}},
                  0,
                  100 + 101 + 100},
        ComboCase{"ChordAddsTwo",
                  {{1000, 1, 0}, {1100, 2, 0}, {1100, 3, 0}},
                  {{1000, 0}, {1100, 1}, {1100, 2}},
                  2,
                  100 + 101 + 101},
        ComboCase{"BarLineDoesNotBreakIt",
                  {{1000, 1, 0}, {1050, 0, 0}, {1100, 1, 0}},
                  {{1000, 0}, {1100, 0}},
                  1,
                  100 + 1 + 100}),
    [](const testing::TestParamInfo<ComboCase>& test) { return std::string(test.param.name); });

TEST(Judge, ComboBonusGrowsAtFive) {
  std::vector<Rec> recs;
  for (int k = 0; k < 7; k++) recs.push_back({1000 + 100 * k, 1, 0});
  SetChart(recs, 40);
  for (int k = 0; k < 7; k++) PressAt(0, 1000.0f + 100.0f * k);
  // combos 1..4 add 1 each, 5 and 6 add 2 each
  EXPECT_EQ(playState.combo, 6);
  EXPECT_EQ(playResult.maxCombo, 6);
  EXPECT_EQ(playResult.score, 7 * 100 + 4 * 1 + 2 * 2);
  // Set to 512 at the hit, then the frame's end takes 4 off.
  EXPECT_EQ(playState.comboFlash, 512 - 4);
  EXPECT_DOUBLE_EQ(playState.comboScale, 0.5);
}

TEST(Judge, LongNoteHeldThroughItsSpanEarnsAboutItsLength) {
  SetChart({{1000, 2, 300}}, 100);
  Frame(990.0f, 0);
  float clock = 1000.0f;
  Frame(clock, 1u << 1);
  while (clock < 1320.0f) {
    clock += 100.0f / 60.0f;
    Frame(clock, 1u << 1);
  }
  EXPECT_EQ(playResult.gradeCount[0], 1);
  EXPECT_GE(playResult.score, 100 + 297);
  EXPECT_LE(playResult.score, 100 + 300);
}

TEST(Judge, LongNoteHeldAfterAMissedHeadStillEarns) {
  SetChart({{1000, 5, 120}}, 100);
  Frame(1028.0f, 0);
  float clock = 1030.0f;
  Frame(clock, 1u << 4);
  while (clock < 1130.0f) {
    clock += 100.0f / 60.0f;
    Frame(clock, 1u << 4);
  }
  // From tick 1028 to the tail at 1120, whole ticks.
  EXPECT_EQ(chart.notes[0].unhit, 1);
  EXPECT_GE(playResult.score, 90);
  EXPECT_LE(playResult.score, 92);
}

struct PassCase {
  int speed;
  float lateBy;
  int points;  // 0 when the press finds no note
};

class JudgePassLimit : public testing::TestWithParam<PassCase> {};

// The window moves with the clock of the frame before the press: at speed 200 (pass limit 6
// ticks) a press 6.67 ticks late still finds its note, which the window left at 5.0 did not pass.
TEST_P(JudgePassLimit, ANotePastItsLimitCannotBeHit) {
  SetChart({{1000, 1, 0}}, GetParam().speed);
  // The clock runs at 60 frames a second; the press comes in the frame at the given lateness.
  float step = 100.0f / 60.0f;
  float press = 1000.0f + GetParam().lateBy;
  for (float t = 900.0f; t < press - step / 2; t += step) Frame(t, 0);
  Frame(press - step, 0);
  Frame(press, 1u);
  EXPECT_EQ(chart.notes[0].unhit, GetParam().points > 0 ? 0 : 1);
  EXPECT_EQ(playResult.score, GetParam().points);
}

INSTANTIATE_TEST_SUITE_P(Speeds, JudgePassLimit,
                         testing::Values(PassCase{200, 10.0f, 0}, PassCase{200, 5.0f, 80},
                                         PassCase{200, 6.67f, 80}, PassCase{40, 14.0f, 40},
                                         PassCase{100, 14.0f, 0}));

// The audio offset is taken off the music's position before the judge compares it with a note:
// 60 ms at 44.1 kHz is 6 ticks, so a press at the music's 1010 is judged 4 ticks after a note at
// 1000. A negative offset judges earlier; 0 judges where the music stands. The pass limit (6 ticks
// at speed 200) goes by the shifted clock too: at the music's 1018 with 100 ms the note has passed.
struct OffsetCase {
  int offsetMs;
  float musicClock;
  int points;  // 0 when the press finds no note
};

class JudgeAudioOffset : public testing::TestWithParam<OffsetCase> {};

TEST_P(JudgeAudioOffset, PressIsJudgedAtTheMusicMinusTheOffset) {
  SetChart({{1000, 1, 0}}, 200);
  Options.audioOffsetMs = GetParam().offsetMs;
  SetPlayOffsets(44100);
  Options = PlayerOptions{};
  const float step = 100.0f / 60.0f;
  for (float t = 900.0f; t < GetParam().musicClock - step / 2; t += step) Frame(t, 0);
  Frame(GetParam().musicClock - step, 0);
  Frame(GetParam().musicClock, 1u);
  EXPECT_EQ(playResult.score, GetParam().points);
  EXPECT_NEAR(playState.playTime, GetParam().musicClock - GetParam().offsetMs / 10.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Offsets, JudgeAudioOffset,
                         testing::Values(OffsetCase{0, 1010.0f, 0}, OffsetCase{60, 1010.0f, 80},
                                         OffsetCase{100, 1010.0f, 100},
                                         OffsetCase{100, 1015.0f, 80}, OffsetCase{100, 1018.0f, 0},
                                         OffsetCase{0, 996.0f, 80}, OffsetCase{-50, 996.0f, 100},
                                         OffsetCase{-50, 990.0f, 80}, OffsetCase{0, 1003.0f, 100}));

// Holds go by the same shifted clock: a long note from 1000 to 1100 held while the music runs from
// 1000 to 1080 earns the ticks the shifted clock spends inside it: 80 without an offset, 60 when
// 200 ms (20 ticks) are taken off.
TEST(JudgeAudioOffsetHold, LongNoteEarnsTheTicksOfTheShiftedClockInsideIt) {
  for (int offsetMs : {0, 200}) {
    SetChart({{1000, 5, 100}}, 100);
    Options.audioOffsetMs = offsetMs;
    SetPlayOffsets(44100);
    Options = PlayerOptions{};
    // Held from long before, so that the press finds nothing and only the hold scores.
    Frame(900.0f, 0);
    Frame(901.0f, 1u << 4);
    float clock = 1000.0f;
    Frame(clock, 1u << 4);
    while (clock < 1080.0f) {
      clock += 100.0f / 60.0f;
      Frame(clock, 1u << 4);
    }
    // Each end may gain or lose a tick or two to the frames' whole-tick steps.
    const int inside = offsetMs == 0 ? 80 : 60;
    EXPECT_EQ(chart.notes[0].unhit, 1);
    EXPECT_GE(playResult.score, inside - 2) << offsetMs << " ms";
    EXPECT_LE(playResult.score, inside + 3) << offsetMs << " ms";
  }
}

// A held long note makes a spark with a random scatter; with every slot in use there is no spark
// and no draw, so the game's one random sequence stays where it was.
TEST(Judge, HeldLongNoteDrawsItsSparksScatterOnlyForAFreeSlot) {
  for (int freeSlots : {1, 0}) {
    SetChart({{1000, 2, 300}}, 100);
    Frame(1100.0f, 0);
    for (int k = 0; k < kMaxSparks - freeSlots; k++) playEffects.sparks[k] = Spark{7.0f, 8.0f, 0};
    const std::uint32_t before = RandomState;
    Frame(1101.0f, 1u << 1);
    const std::int32_t* grades = playResult.gradeCount;
    EXPECT_EQ(grades[0] + grades[1] + grades[2] + grades[3], 0);
    EXPECT_EQ(playResult.score, 1) << "the hold earned its tick";
    std::uint32_t expected = before;
    const int scatter = freeSlots > 0 ? NextRandom(&expected) % 16 : 0;
    EXPECT_EQ(RandomState, expected) << freeSlots << " free";
    for (int k = 0; k < kMaxSparks - freeSlots; k++) {
      ASSERT_EQ(playEffects.sparks[k].kind, 0) << k;
      ASSERT_FLOAT_EQ(playEffects.sparks[k].x, 7.0f) << k;
    }
    if (freeSlots > 0) {
      const Spark& made = playEffects.sparks[kMaxSparks - 1];
      EXPECT_EQ(made.kind, 1);
      EXPECT_FLOAT_EQ(made.x, static_cast<float>(scatter + EffectX(1)));
      EXPECT_FLOAT_EQ(made.y, 632.0f);
    }
  }
}

TEST(Judge, ThirtyThirdHitShowsNoPopupButScores) {
  std::vector<Rec> recs;
  for (int k = 0; k < 33; k++) recs.push_back({1000 + 20 * k, 1 + k % 5, 0});
  SetChart(recs, 40);
  for (int k = 0; k < 33; k++) PressAt(k % 5, 1000.0f + 20.0f * k);
  EXPECT_EQ(playResult.gradeCount[0], 33);
  EXPECT_EQ(PopupsInUse(), kMaxPopups);
  EXPECT_EQ(playResult.score, 33 * 100 + 4 * 1 + 28 * 2);
  EXPECT_EQ(playEffects.judgePopups[31].lane, 31 % 5);
}

TEST(Judge, HitStartsTheLanesExplosionAndASparkOnTheLine) {
  SetChart({{1000, 4, 0}}, 40);
  hitBurst[3] = 100;
  PressAt(3, 1000.0f);
  EXPECT_EQ(hitBurst[3], 0);
  EXPECT_EQ(playEffects.sparks[0].kind, 3);
  EXPECT_FLOAT_EQ(playEffects.sparks[0].x, static_cast<float>(EffectX(3)));
  EXPECT_FLOAT_EQ(playEffects.sparks[0].y, 632.0f);
  EXPECT_EQ(playEffects.judgePopups[0].grade, 0);
  EXPECT_EQ(playEffects.judgePopups[0].lane, 3);
}

TEST(PlayWindow, NotesEnterAtTheHorizonAndPassAfterTheirTail) {
  SetChart({{1000, 1, 0}, {1000, 2, 50}, {2000, 3, 0}}, 100);
  // Horizon 228 ticks, pass limit 12 ticks at speed 100.
  playState.playTime = 771.0f;
  MovePlayWindow();
  EXPECT_EQ(playState.horizonEnd, 0);
  playState.playTime = 773.0f;
  MovePlayWindow();
  EXPECT_EQ(playState.horizonEnd, 2);
  playState.playTime = 1013.0f;
  MovePlayWindow();
  EXPECT_EQ(chart.notes[0].live, 0);
  EXPECT_EQ(playState.firstLive, 1);
  playState.playTime = 1063.0f;
  MovePlayWindow();
  EXPECT_EQ(playState.firstLive, 2);
}

TEST(PlayWindow, SpeedZeroPlaysAsSpeedOne) {
  SetChart({{1000, 1, 0}}, 0);
  EXPECT_EQ(playState.playSpeed, 1);
  // Horizon 22800 ticks and pass limit 1200 ticks.
  playState.playTime = 0.0f;
  MovePlayWindow();
  EXPECT_EQ(playState.horizonEnd, 1);
  playState.playTime = 2199.0f;
  MovePlayWindow();
  EXPECT_EQ(playState.firstLive, 0);
  playState.playTime = 2201.0f;
  MovePlayWindow();
  EXPECT_EQ(playState.firstLive, 1);
}

}  // namespace
