// rate.cpp -- R: the music played at 100, 75, 50 or 25 % of its speed (pitch falls with it)
#include <cstdint>

#include "editor.h"
#include "kit.h"

namespace {

constexpr int kRatePercents[] = {100, 75, 50, 25};
constexpr int kRates = static_cast<int>(sizeof kRatePercents / sizeof kRatePercents[0]);

int rateIndex = 0;  // 100 % at start and after every reset

}  // namespace

int PlaybackRatePercent() { return kRatePercents[rateIndex]; }

void ApplyPlaybackRate() {
  const int music = editorAssets.music;
  if (music == kNoMusic || music == 0) return;
  const int own = kit::GetSoundRate(music);
  if (own <= 0) return;
  kit::SetSoundRate(music,
                    static_cast<int>(static_cast<std::int64_t>(own) * PlaybackRatePercent() / 100));
}

void RunRateKey() {
  if (!Pressed(editorInput.keys[kit::KeyR]) || CtrlHeld() || AltHeld()) return;
  rateIndex = (rateIndex + (ShiftHeld() ? kRates - 1 : 1)) % kRates;
  ApplyPlaybackRate();
}

void DrawPlaybackRate() {
  // At the full rate nothing is drawn: the screen is as it always was.
  if (PlaybackRatePercent() == 100) return;
  kit::DrawFormatText(kRateReadoutX, kCursorReadout.y1 + kTextInset, kit::Colour(255, 224, 96),
                      kit::kDefaultFont, "%d%%", PlaybackRatePercent());
}

void ResetPlaybackRate() { rateIndex = 0; }
