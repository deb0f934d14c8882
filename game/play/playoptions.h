// playoptions.h -- how the next play is played: its rate and mods; set before or during the play's
// intro, read by the play and by the result (which keeps a play that is not as written out of the
// song's own ranking).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
  // The song's own audio offset in ms, added to the player's: read by each load, changed by the
  // intro's keys.
  std::int32_t songOffsetMs = 0;
  // A practice play (set by the practice set-up): only the records from sectionStart to before
  // sectionEnd (ticks), from countInTicks (at 100 a second) before the start, looped or not.
  bool practice = false;
  std::int32_t sectionStart = 0;
  std::int32_t sectionEnd = 0;
  bool sectionLoop = false;
  std::int32_t countInTicks = 0;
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
// The auto mod's bot from the first note again, for a practice section that starts again.
void RestartBot();
// The rate moved by `steps` steps of 0.05, held within 0.50..2.00.
std::int32_t SteppedRate(std::int32_t ratePercent, int steps);
// The playback rate in samples a second of a music of `ownRate` at the rate (ownRate at 1.00).
int PlaybackRate(int ownRate, std::int32_t ratePercent);
// "x0.85" for a rate, into text (16 bytes are enough).
void FormatRate(std::int32_t ratePercent, char* text, int size);

// The speed the lane is drawn at, in the level's speed units: the level's own, or with a scroll
// time set (Options.scrollMs) the speed that takes a note from the horizon to the line in that
// time at this play's rate.
float LaneSpeed();
constexpr int kScrollStepMs = 50;
// The scroll time moved by `steps` steps (Up: shorter, faster), from the song's own speed when 0.
int SteppedScrollMs(int scrollMs, int steps, double ownSpeedMs);

//---------------------------------------------------------------- songoffset.cpp

// Each song's own offset, kept in SongOffsets.txt in the data folder: "ms<TAB>folder" a line,
// CR LF, only songs whose offset is not 0; '#' lines and refused lines (behind "# ") are kept.
struct SongOffsetLine {
  std::string folder;
  int ms = 0;
};
constexpr std::size_t kMaxSongOffsets = 8192;
// The lines a file's bytes give; comments and refused lines go to kept, *bad counts the refused.
std::vector<SongOffsetLine> ParseSongOffsets(const std::string& bytes, std::string* kept, int* bad);
std::string FormatSongOffsets(const std::vector<SongOffsetLine>& lines, const std::string& kept);
// The folder's offset (0 when none); the file is read on the first call.
int SongOffsetMs(const char* folder);
// Sets it in the table; false for a folder name a line cannot hold (a tab or a line end).
bool SetSongOffsetMs(const char* folder, int ms);
// Writes the file; false when that failed (said on standard error and on screen).
bool SaveSongOffsets();
// Forgets the table read, so the next call reads the file again (a new data folder, tests).
void ForgetSongOffsets();

// A practice play's part of the load and of each play frame (game/practice/practiceplay.cpp).
void PreparePracticePlay();
void StepPracticePlay();

// The play's intro keys (none of them a play key): Left/Right the rate, Up/Down the scroll time
// (kept in Options.txt), Minus/Equals the song's offset 1 ms (Shift: 5 ms), F1 mirror, F2
// random, F3 no-fail, F4 auto. BeginIntroKeys takes the
// keys already down as not pressed; TakeIntroKeys runs each frame of the intro, before the music.
void BeginIntroKeys();
void TakeIntroKeys();
// The play's marks beside the gauge (the rate when it is not 1.00, the mods); nothing at the
// defaults.
void DrawPlayMarks();
