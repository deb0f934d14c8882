// rate.cpp -- R: the music played at 100, 75, 50 or 25 % of its speed, its pitch kept
#include <cstdint>

#include "editor.h"
#include "kit.h"

namespace {

constexpr int kRatePercents[] = {100, 75, 50, 25};
constexpr int kRates = static_cast<int>(sizeof kRatePercents / sizeof kRatePercents[0]);

int rateIndex = 0;  // 100 % at start and after every reset
// The small face under the rate, made at its first showing.
constexpr const char* kKindFace = "\x82\x6c\x82\x72 \x96\xbe\x92\xa9";
constexpr int kKindSize = 11;
int kindFont = kit::kDefaultFont;
bool kindFontMade = false;

}  // namespace

int PlaybackRatePercent() { return kRatePercents[rateIndex]; }

void ApplyPlaybackRate() {
  const int music = editorAssets.music;
  if (music == kNoMusic || music == 0) return;
  const int own = kit::GetSoundRate(music);
  if (own <= 0) return;
  // Time-stretched, so that a slowed passage still sounds in its key; the cursor follows the
  // music's own frames all the same.
  kit::SetSoundPitchKept(music, true);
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
  const unsigned colour = kit::Colour(255, 224, 96);
  kit::DrawFormatText(kRateReadoutX, kCursorReadout.y1 + kTextInset, colour, kit::kDefaultFont,
                      "%d%%", PlaybackRatePercent());
  // Which kind of rate: the pitch is kept.
  if (!kindFontMade) {
    kindFont = kit::CreateFont(kKindFace, kKindSize, 1, 0, true);
    kindFontMade = true;
  }
  kit::DrawText(kRateReadoutX, kCursorReadout.y1 + kRateKindY, "音程維持", colour, kindFont);
}

void ResetPlaybackRate() { rateIndex = 0; }
