// bot.cpp -- the bot that presses every note at its best moment: the auto mod's player and the
// song tool's check
#include <algorithm>

#include "play/play.h"

void PlanBot(Bot* bot) {
  for (BotLane& lane : bot->lanes) lane = BotLane{};
  const int last = std::min(chart.lineCount, kMaxNotes - 1);
  for (int k = 0; k <= last; k++) {
    const Note& n = chart.notes[k];
    if (n.lane < 1 || n.lane > kLaneCount || n.time == kSpareTime) continue;
    BotLane& lane = bot->lanes[n.lane - 1];
    lane.targets[lane.count++] = k;
  }
  // One press for notes of one lane at one time, as a player has one finger on each key.
  for (BotLane& lane : bot->lanes) {
    std::int32_t* first = lane.targets;
    std::stable_sort(first, first + lane.count,
                     [](int a, int b) { return chart.notes[a].time < chart.notes[b].time; });
    lane.count = static_cast<std::int32_t>(
        std::unique(first, first + lane.count,
                    [](int a, int b) { return chart.notes[a].time == chart.notes[b].time; }) -
        first);
  }
}

namespace {

// Whether a press now (clock t, next frame's clock t + step) is the best the note can get.
bool PressDue(float t, double step, std::int32_t noteTime) {
  return static_cast<double>(t) + step / 2.0 >= static_cast<double>(noteTime);
}

// The key of one lane for the frame judged at clock t; the chart position it presses, or -1.
bool LaneKey(BotLane& lane, float t, double step, int* pressed) {
  *pressed = -1;
  // Notes already out of every judgement window are given up.
  while (lane.next < lane.count &&
         t - static_cast<float>(chart.notes[lane.targets[lane.next]].time) >= 15.0f) {
    lane.next++;
  }
  const bool hasNext = lane.next < lane.count;
  const std::int32_t nextTime = hasNext ? chart.notes[lane.targets[lane.next]].time : 0;
  if (hasNext && PressDue(t, step, nextTime)) {
    // A press needs the key up in the frame before: release now, press in the next frame.
    if (lane.down) {
      lane.holdUntil = -1.0f;
      return false;
    }
    const int k = lane.targets[lane.next++];
    *pressed = k;
    const Note& n = chart.notes[k];
    lane.holdUntil = n.length > 0 ? static_cast<float>(n.time + n.length) : -1.0f;
    return true;
  }
  if (lane.holdUntil > t) {
    // Let go one frame early when the next note falls due in the next frame.
    const bool nextDue = hasNext && PressDue(static_cast<float>(t + step), step, nextTime);
    return !nextDue;
  }
  lane.holdUntil = -1.0f;
  return false;
}

}  // namespace

void BotKeys(Bot* bot, float t, double step, bool down[kLaneCount], int pressed[kLaneCount]) {
  for (int i = 0; i < kLaneCount; i++) {
    BotLane& lane = bot->lanes[i];
    down[i] = LaneKey(lane, t, step, &pressed[i]);
    lane.down = down[i];
  }
}
