// playoptions.cpp -- the options of the next play: the rate, its intro keys and its marks
#include "play/playoptions.h"

#include <algorithm>
#include <cstdio>

#include "kit.h"
#include "play/play.h"
#include "shell/shell.h"

PlayOptions playOptions;

namespace {

char introKeysBefore[kit::kKeyCount] = {};

// Beside the gauge, under the key legend.
constexpr int kMarksLeft = 858;
constexpr int kMarksTop = 468;
const unsigned kMarkColour = kit::Colour(236, 200, 110);

// A key that a play button has is the button's, never an intro key.
bool IsPlayKey(int key) {
  for (int b = 0; b < kButtonCount; b++) {
    if (Options.keys[b] == key) return true;
  }
  return false;
}

bool IntroEdge(const char now[kit::kKeyCount], int key) {
  return now[key] != 0 && introKeysBefore[key] == 0 && !IsPlayKey(key);
}

}  // namespace

bool PlaysAsWritten(const PlayOptions& options) {
  return options.ratePercent == kPlainRatePercent;
}

std::int32_t SteppedRate(std::int32_t ratePercent, int steps) {
  return std::clamp(ratePercent + steps * kRateStepPercent, kMinRatePercent, kMaxRatePercent);
}

int PlaybackRate(int ownRate, std::int32_t ratePercent) {
  if (ratePercent == kPlainRatePercent || ownRate <= 0) return ownRate;
  // Rounded to the nearest whole rate: the play clock is the music's own frames, so a rate a
  // fraction off plays a hair slower or faster but never drifts from the notes.
  return static_cast<int>((static_cast<long long>(ownRate) * ratePercent + 50) / 100);
}

void FormatRate(std::int32_t ratePercent, char* text, int size) {
  const int rate = std::clamp(ratePercent, kMinRatePercent, kMaxRatePercent);
  std::snprintf(text, size, "x%d.%02d", rate / 100, rate % 100);
}

void BeginIntroKeys() { kit::GetKeyStates(introKeysBefore); }

void TakeIntroKeys() {
  char now[kit::kKeyCount] = {};
  kit::GetKeyStates(now);
  // The rate is the music's from its first sample: it changes only while the music waits.
  const int steps = (IntroEdge(now, kit::KeyRight) ? 1 : 0) - (IntroEdge(now, kit::KeyLeft) ? 1 : 0);
  if (steps != 0 && playState.musicWaiting != 0) {
    playOptions.ratePercent = SteppedRate(playOptions.ratePercent, steps);
    const int ownRate = kit::GetSoundRate(MusicHandle);
    kit::SetSoundRate(MusicHandle, PlaybackRate(ownRate, playOptions.ratePercent));
    SetPlayOffsets(ownRate);
  }
  std::copy(now, now + kit::kKeyCount, introKeysBefore);
}

void DrawPlayMarks() {
  if (playOptions.ratePercent == kPlainRatePercent) return;
  char text[32] = {};
  char rate[16] = {};
  FormatRate(playOptions.ratePercent, rate, sizeof rate);
  std::snprintf(text, sizeof text, "速さ %s", rate);
  kit::DrawText(kMarksLeft, kMarksTop, text, kMarkColour, Assets.font24);
}
