// judge.cpp -- judges the frame's presses and holds against the chart and scores them
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "play/play.h"
#include "replay/replay.h"
#include "replay/timing.h"
#include "shell/shell.h"

const JudgeWindow kJudgeWindows[4] = {{4, 100}, {7, 80}, {10, 60}, {15, 40}};

int GradeOfDistance(std::int32_t distance) {
  for (int g = 0; g < 4; g++) {
    if (distance < kJudgeWindows[g].below) return g;
  }
  return -1;
}

namespace {

// The records the judge may look at: firstLive to horizonEnd inclusive, within the array.
int WindowLast() { return playState.horizonEnd < kMaxNotes ? playState.horizonEnd : kMaxNotes - 1; }

// A press is placed this far back at most: a stamp older than that is not this press's.
constexpr double kLongestPressAge = 0.5;

// The closest unhit record of the lane to the clock `at`; a later record must be a whole tick
// closer.
int FindCandidate(int lane, float at, std::int32_t* bestDistance) {
  std::int32_t best = kLargestValue;
  int bestK = -1;
  for (int k = playState.firstLive; k <= WindowLast(); k++) {
    const Note& n = chart.notes[k];
    if (n.lane != lane || n.unhit == 0) continue;
    float t = static_cast<float>(n.time);
    float d = std::fabs(at - t);
    // Records are in time order: once ahead of the clock and farther, the rest are farther still.
    if (t > at && d > static_cast<float>(best)) break;
    if (static_cast<float>(best) > d) {
      bestK = k;
      best = static_cast<std::int32_t>(d);
    }
  }
  *bestDistance = best;
  return bestK;
}

// The combo goes on when the nearest earlier note (chord partners and bar lines passed over) was
// hit, and breaks when it was not; the first notes of a chart leave it as it is.
void UpdateCombo(int hitK) {
  std::int32_t hitTime = chart.notes[hitK].time;
  for (int k = hitK - 1; k >= 0; k--) {
    const Note& n = chart.notes[k];
    if (n.lane == 0 || n.time >= hitTime) continue;
    if (n.unhit != 0) {
      playState.combo = 0;
      return;
    }
    playState.combo++;
    playState.comboScale = 0.5;
    playState.comboFlash = 512;
    playResult.score += (playState.combo + 95) / 50;
    if (playState.combo > playResult.maxCombo) playResult.maxCombo = playState.combo;
    return;
  }
}

// The first free spark slot, or nullptr when all are in use.
Spark* FreeSpark() {
  for (Spark& s : playEffects.sparks) {
    if (s.kind == -1) return &s;
  }
  return nullptr;
}

void PlaceSpark(Spark* s, int laneIndex, float x) {
  s->kind = laneIndex;
  s->x = x;
  s->y = static_cast<float>(kEffectLineY);
}

void AddPopup(int grade, int laneIndex) {
  for (JudgePopup& p : playEffects.judgePopups) {
    if (p.grade != -1) continue;
    p.grade = grade;
    p.timer = 0;
    p.lane = laneIndex;
    return;
  }
}

// Judges a press of the lane's button at the clock `at`.
void JudgePress(int lane, float at) {
  std::int32_t distance = 0;
  int k = FindCandidate(lane, at, &distance);
  if (k < 0) return;
  int grade = GradeOfDistance(distance);
  if (grade < 0) return;
  playState.hitOffsetSum += static_cast<double>(at) - chart.notes[k].time;
  playState.hitOffsetCount++;
  RecordTimingHit(k, lane, at, grade);
  AddHitBarTick(static_cast<float>((static_cast<double>(at) - chart.notes[k].time) * 1000.0 /
                                   playState.ticksPerSecond));
  UpdateCombo(k);
  chart.notes[k].unhit = 0;
  playResult.score += kJudgeWindows[grade].points;
  playResult.gradeCount[grade]++;
  int laneIndex = lane - 1;
  AddPopup(grade, laneIndex);
  if (Spark* s = FreeSpark()) PlaceSpark(s, laneIndex, static_cast<float>(EffectX(laneIndex)));
  hitBurst[laneIndex] = 0;
}

// A long note whose span holds the clock earns the whole ticks that passed in this frame.
void JudgeHold(int lane) {
  for (int k = playState.firstLive; k <= WindowLast(); k++) {
    const Note& n = chart.notes[k];
    if (n.lane != lane) continue;
    if (static_cast<float>(n.time) < playState.playTime &&
        static_cast<double>(n.time) + n.length > static_cast<double>(playState.playTime)) {
      playResult.score += static_cast<std::int32_t>(playState.playTime) - playState.previousTick;
      int laneIndex = lane - 1;
      // The spark's scatter is drawn only for a free slot: the game's one random sequence, which
      // the result's confetti reads on, must not move for a spark that is not made.
      if (Spark* s = FreeSpark()) {
        PlaceSpark(s, laneIndex, static_cast<float>(GameRandom() % 16 + EffectX(laneIndex)));
      }
      return;
    }
  }
}

float PressClock(int button) {
  double age = 0.0;
  if (!PressAge(button, &age)) return playState.playTime;
  age = std::clamp(age, 0.0, kLongestPressAge);
  return static_cast<float>(playState.playTime - age * playState.ticksPerSecond);
}

// Presses judged at their own moments, earliest first; then the holds, at the frame's clock.
void JudgeAtPresses() {
  int order[kButtonCount] = {};
  float at[kButtonCount] = {};
  int pressed = 0;
  for (int i = 0; i < kButtonCount; i++) {
    if (!AskButton(3 + 10 * i)) continue;
    at[i] = PressClock(i);
    int slot = pressed++;
    while (slot > 0 && at[order[slot - 1]] > at[i]) {
      order[slot] = order[slot - 1];
      slot--;
    }
    order[slot] = i;
  }
  for (int p = 0; p < pressed; p++) JudgePress(order[p] + 1, at[order[p]]);
  for (int i = 0; i < kButtonCount; i++) {
    if (ButtonState[i].held >= 1) JudgeHold(i + 1);
  }
}

}  // namespace

void JudgeInput() {
  // The bot's presses have no moments of their own: they are the frame's.
  if (Options.judgeAtPress && !playOptions.autoPlay) {
    JudgeAtPresses();
    return;
  }
  for (int i = 0; i < kButtonCount; i++) {
    int lane = i + 1;
    if (AskButton(3 + 10 * i)) JudgePress(lane, playState.playTime);
    if (ButtonState[i].held >= 1) JudgeHold(lane);
  }
}
