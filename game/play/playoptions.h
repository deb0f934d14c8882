// playoptions.h -- how the next play is played: its rate; set before or during the play's intro,
// read by the play and by the result (which keeps a play that is not as written out of the
// song's own ranking).
#pragma once

#include <cstdint>

// Rates in hundredths: 0.50 to 2.00 in steps of 0.05; 1.00 plays the music as it is.
constexpr int kMinRatePercent = 50;
constexpr int kMaxRatePercent = 200;
constexpr int kRateStepPercent = 5;
constexpr int kPlainRatePercent = 100;

struct PlayOptions {
  std::int32_t ratePercent = kPlainRatePercent;
};
// Kept from play to play for the program's run.
extern PlayOptions playOptions;

// Whether a play with these options is the level as written (it may then enter rankdate.rnk).
bool PlaysAsWritten(const PlayOptions& options);
// The rate moved by `steps` steps of 0.05, held within 0.50..2.00.
std::int32_t SteppedRate(std::int32_t ratePercent, int steps);
// The playback rate in samples a second of a music of `ownRate` at the rate (ownRate at 1.00).
int PlaybackRate(int ownRate, std::int32_t ratePercent);
// "x0.85" for a rate, into text (16 bytes are enough).
void FormatRate(std::int32_t ratePercent, char* text, int size);

// The play's intro keys (none of them a play key): Left/Right the rate. BeginIntroKeys takes the
// keys already down as not pressed; TakeIntroKeys runs each frame of the intro, before the music.
void BeginIntroKeys();
void TakeIntroKeys();
// The play's marks beside the gauge (the rate when it is not 1.00); nothing at the defaults.
void DrawPlayMarks();
