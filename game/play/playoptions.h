// playoptions.h -- how the next play is played: its rate and mods; set before or during the play's
// intro, read by the play and by the result (which keeps a play that is not as written out of the
// song's own ranking).
#pragma once

#include <cstdint>

// Rates in hundredths: 0.50 to 2.00 in steps of 0.05; 1.00 plays the music as it is.
constexpr int kMinRatePercent = 50;
constexpr int kMaxRatePercent = 200;
constexpr int kRateStepPercent = 5;
constexpr int kPlainRatePercent = 100;

constexpr int kModLanes = 5;
constexpr std::uint32_t kRandomSeeds = 100000;  // seeds 0..99999, short enough to show
struct PlayOptions {
  std::int32_t ratePercent = kPlainRatePercent;
  bool mirror = false;    // lanes 1-5 become 5-1
  bool random = false;    // the lanes shuffled by randomSeed, a new seed each play
  bool noFail = false;    // the verdict is never failed
  bool autoPlay = false;  // the bot plays, the player watches
  std::uint32_t randomSeed = 0;
};
// Kept from play to play for the program's run.
extern PlayOptions playOptions;

// Whether a play with these options is the level as written (it may then enter rankdate.rnk).
bool PlaysAsWritten(const PlayOptions& options);
// Whether any mod is on: such a play enters no ranking at all.
bool HasMods(const PlayOptions& options);
// The lane each play lane 1..5 moves to under random with this seed: lanes[i] for lane i + 1.
void RandomLanes(std::uint32_t seed, int lanes[kModLanes]);
// The lane a note of play lane 1..5 is played in under the options (bar lines, lane 0, stay).
int ModdedLane(const PlayOptions& options, int lane);
// Remembers the loaded chart's lanes and moves its notes to the options' lanes; called by the
// load and again whenever a lane mod changes in the intro.
void RememberChartLanes();
void ApplyLaneMods();
// A seed for this play's random lanes, different from play to play.
std::uint32_t FreshRandomSeed();
// The mods as shown, one a line; returns how many lines. Brief: the play's narrow column
// ("MIRROR", "RANDOM 31524" and "SEED 01234", "NO FAIL", "AUTO"); else the result's, with the
// Japanese names ("ランダム 31524 #01234").
constexpr int kModLines = 5;
constexpr int kModLineBytes = 64;
int DescribeMods(const PlayOptions& options, bool brief, char lines[kModLines][kModLineBytes]);
// The auto mod's keys for this frame of the play, in place of the player's; the player's own
// presses then count for nothing.
void TakeBotButtons();
// The rate moved by `steps` steps of 0.05, held within 0.50..2.00.
std::int32_t SteppedRate(std::int32_t ratePercent, int steps);
// The playback rate in samples a second of a music of `ownRate` at the rate (ownRate at 1.00).
int PlaybackRate(int ownRate, std::int32_t ratePercent);
// "x0.85" for a rate, into text (16 bytes are enough).
void FormatRate(std::int32_t ratePercent, char* text, int size);

// The play's intro keys (none of them a play key): Left/Right the rate, F1 mirror, F2 random,
// F3 no-fail, F4 auto. BeginIntroKeys takes the
// keys already down as not pressed; TakeIntroKeys runs each frame of the intro, before the music.
void BeginIntroKeys();
void TakeIntroKeys();
// The play's marks beside the gauge (the rate when it is not 1.00, the mods); nothing at the
// defaults.
void DrawPlayMarks();
