// playoptions.cpp -- the options of the next play: the rate, the mods, their intro keys and marks
#include "play/playoptions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit.h"
#include "play/play.h"
#include "shell/constants.h"
#include "shell/shell.h"

PlayOptions playOptions;

namespace {

char introKeysBefore[kit::kKeyCount] = {};
// The loaded chart's own lanes, from which every change of a lane mod starts again.
std::int32_t chartLanes[kMaxNotes] = {};
// The auto mod's player and its button counts.
Bot playBot;
ButtonHold botButtons[kButtonCount];
std::uint32_t seedCount = 0;
// The song's offset line is shown this long after a change.
constexpr int kOffsetShownFrames = 120;
std::int32_t offsetShownUntil = -1;  // the play frame it goes at
bool songOffsetChanged = false;      // in this intro: the file is written as the music starts

// Beside the gauge, under the key legend and above the SCORE label (its capitals' top at 576).
constexpr int kMarksLeft = 858;
constexpr int kMarksTop = 462;
constexpr int kMarksPitch = 22;
constexpr int kMarksBottom = 574;
// More marks than fit there close up in smaller letters from just under the legend (its last
// cap ends at 448).
constexpr int kCloseMarksTop = 452;
constexpr int kCloseMarksSize = 13;
// The offset's two lines, the scroll, the rate and its kind.
constexpr int kMostMarks = 5 + kModLines;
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

// The select's small face, made here when the select has not made it yet.
int MarksFont() {
  if (Assets.font18 == -1) Assets.font18 = kit::CreateFont(kGameFontFace, 18, 2, 1, true);
  return Assets.font18;
}

int CloseMarksFont() {
  if (Assets.font14 == -1) {
    Assets.font14 = kit::CreateFont(kGameFontFace, kCloseMarksSize, 1, 1, true);
  }
  return Assets.font14;
}

// The lines of marks shown now, top first; returns how many.
int CollectMarks(char lines[kMostMarks][kModLineBytes]) {
  int count = 0;
  if (playState.frame < offsetShownUntil) {
    const int total = Options.audioOffsetMs + playOptions.songOffsetMs;
    std::snprintf(lines[count++], kModLineBytes, "OFFSET %+d ms", playOptions.songOffsetMs);
    std::snprintf(lines[count++], kModLineBytes, "(ALL %+d ms)", total);
  }
  if (Options.scrollMs != 0) {
    std::snprintf(lines[count++], kModLineBytes, "SCROLL %d ms", Options.scrollMs);
  }
  if (playOptions.ratePercent != kPlainRatePercent) {
    char rate[16] = {};
    FormatRate(playOptions.ratePercent, rate, sizeof rate);
    std::snprintf(lines[count++], kModLineBytes, "速さ %s", rate);
  }
  if (Options.pitchKept) std::snprintf(lines[count++], kModLineBytes, "PITCH KEPT");
  char mods[kModLines][kModLineBytes] = {};
  const int modCount = DescribeMods(playOptions, true, mods);
  for (int i = 0; i < modCount && count < kMostMarks; i++) {
    std::memcpy(lines[count++], mods[i], kModLineBytes);
  }
  return count;
}

}  // namespace

bool PlaysAsWritten(const PlayOptions& options) {
  return options.ratePercent == kPlainRatePercent && !HasMods(options) && !options.practice;
}

bool HasMods(const PlayOptions& options) {
  return options.mirror || options.random || options.noFail || options.autoPlay;
}

void RandomLanes(std::uint32_t seed, int lanes[kModLanes]) {
  for (int i = 0; i < kModLanes; i++) lanes[i] = i + 1;
  // Fisher-Yates on a generator of its own: the game's one random sequence must not move.
  std::uint32_t x = seed * 2654435761u + 0x9E3779B9u;
  for (int i = kModLanes - 1; i > 0; i--) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    std::swap(lanes[i], lanes[x % static_cast<std::uint32_t>(i + 1)]);
  }
}

int ModdedLane(const PlayOptions& options, int lane) {
  if (lane < 1 || lane > kModLanes) return lane;
  if (options.mirror) return kModLanes + 1 - lane;
  if (options.random) {
    int lanes[kModLanes] = {};
    RandomLanes(options.randomSeed, lanes);
    return lanes[lane - 1];
  }
  return lane;
}

void RememberChartLanes() {
  for (int k = 0; k < kMaxNotes; k++) chartLanes[k] = chart.notes[k].lane;
}

void ApplyLaneMods() {
  for (int k = 0; k < kMaxNotes; k++) chart.notes[k].lane = ModdedLane(playOptions, chartLanes[k]);
}

std::uint32_t FreshRandomSeed() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::uint64_t x = static_cast<std::uint64_t>(now) + 0x9E3779B97F4A7C15ull * ++seedCount;
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return static_cast<std::uint32_t>(x % kRandomSeeds);
}

int DescribeMods(const PlayOptions& options, bool brief, char lines[kModLines][kModLineBytes]) {
  int count = 0;
  if (options.mirror)
    std::snprintf(lines[count++], kModLineBytes, brief ? "MIRROR" : "ミラー MIRROR");
  if (options.random) {
    int lanes[kModLanes] = {};
    RandomLanes(options.randomSeed, lanes);
    const unsigned seed = options.randomSeed % kRandomSeeds;
    if (brief) {
      std::snprintf(lines[count++], kModLineBytes, "RANDOM %d%d%d%d%d", lanes[0], lanes[1],
                    lanes[2], lanes[3], lanes[4]);
      std::snprintf(lines[count++], kModLineBytes, "SEED %05u", seed);
    } else {
      std::snprintf(lines[count++], kModLineBytes, "ランダム %d%d%d%d%d #%05u", lanes[0], lanes[1],
                    lanes[2], lanes[3], lanes[4], seed);
    }
  }
  if (options.noFail) {
    std::snprintf(lines[count++], kModLineBytes, brief ? "NO FAIL" : "ノーフェイル NO FAIL");
  }
  if (options.autoPlay)
    std::snprintf(lines[count++], kModLineBytes, brief ? "AUTO" : "オート AUTO");
  return count;
}

void TakeBotButtons() {
  bool down[kButtonCount] = {};
  if (playState.frame == kIntroFrames) {
    // The lanes are settled once the music starts.
    PlanBot(&playBot);
    for (ButtonHold& b : botButtons) b = ButtonHold{};
  }
  if (playState.frame > kIntroFrames) {
    // The clock this frame judges at, and the clock's ticks in a frame.
    const float t = SamplePlayClock() - playState.audioOffsetTicks;
    int pressed[kButtonCount] = {};
    BotKeys(&playBot, t, playState.ticksPerSecond / 60.0, down, pressed);
  }
  UpdateButtons(botButtons, down);
  for (int b = 0; b < kButtonCount; b++) ButtonState[b] = botButtons[b];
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

float LaneSpeed() {
  if (Options.scrollMs == 0) return static_cast<float>(playState.playSpeed);
  const double ticks = Options.scrollMs / 1000.0 * playState.ticksPerSecond;
  return static_cast<float>(HorizonTicks(1.0) / ticks);
}

int SteppedScrollMs(int scrollMs, int steps, double ownSpeedMs) {
  const int from = scrollMs != 0
                       ? scrollMs
                       : static_cast<int>(std::lround(ownSpeedMs / kScrollStepMs)) * kScrollStepMs;
  return std::clamp(from + steps * kScrollStepMs, kMinScrollMs, kMaxScrollMs);
}

void BeginIntroKeys() {
  kit::GetKeyStates(introKeysBefore);
  offsetShownUntil = -1;
  songOffsetChanged = false;
}

void TakeIntroKeys() {
  char now[kit::kKeyCount] = {};
  kit::GetKeyStates(now);
  // The rate is the music's from its first sample: it changes only while the music waits.
  const int steps =
      (IntroEdge(now, kit::KeyRight) ? 1 : 0) - (IntroEdge(now, kit::KeyLeft) ? 1 : 0);
  // A practice play takes its rate and mods from its set-up.
  const bool waiting = playState.musicWaiting != 0 && !playOptions.practice;
  if (steps != 0 && waiting) {
    playOptions.ratePercent = SteppedRate(playOptions.ratePercent, steps);
    const int ownRate = kit::GetSoundRate(MusicHandle);
    kit::SetSoundRate(MusicHandle, PlaybackRate(ownRate, playOptions.ratePercent));
    SetPlayOffsets(ownRate);
  }
  // The kind of rate, a player option: P keeps the pitch or lets it follow the rate again.
  if (waiting && IntroEdge(now, kit::KeyP)) {
    Options.pitchKept = !Options.pitchKept;
    OptionsToSave = true;
    kit::SetSoundPitchKept(MusicHandle, Options.pitchKept);
  }
  // The scroll time: Up shorter (faster), Down longer, Home the song's own speed again.
  const int scrollSteps =
      (IntroEdge(now, kit::KeyDown) ? 1 : 0) - (IntroEdge(now, kit::KeyUp) ? 1 : 0);
  if (scrollSteps != 0) {
    const double ownMs = HorizonTicks(playState.playSpeed) / playState.ticksPerSecond * 1000.0;
    Options.scrollMs = SteppedScrollMs(Options.scrollMs, scrollSteps, ownMs);
    OptionsToSave = true;
  }
  if (IntroEdge(now, kit::KeyHome) && Options.scrollMs != 0) {
    Options.scrollMs = 0;
    OptionsToSave = true;
  }
  // The song's own offset: Minus earlier, Equals later, 1 ms a press (Shift: 5 ms).
  const bool coarse = now[kit::KeyLShift] != 0 || now[kit::KeyRShift] != 0;
  const int offsetSteps =
      (IntroEdge(now, kit::KeyEquals) ? 1 : 0) - (IntroEdge(now, kit::KeyMinus) ? 1 : 0);
  const SongEntry* song = CurrentSongEntry();
  if (offsetSteps != 0 && waiting && song != nullptr) {
    const int ms = std::clamp(playOptions.songOffsetMs + offsetSteps * (coarse ? 5 : 1),
                              -kMaxOffsetMs, kMaxOffsetMs);
    if (SetSongOffsetMs(song->folder, ms)) {
      playOptions.songOffsetMs = ms;
      songOffsetChanged = true;
      SetPlayOffsets(kit::GetSoundRate(MusicHandle));
    }
    offsetShownUntil = playState.frame + kOffsetShownFrames;
  }
  // Kept as the music starts, once for all the intro's changes.
  if (playState.frame == kIntroFrames && songOffsetChanged) {
    songOffsetChanged = false;
    SaveSongOffsets();
  }
  PlayOptions& o = playOptions;
  // Mirror and random each take the other's place; the lanes move at once.
  if (waiting && IntroEdge(now, kit::KeyF1)) {
    o.mirror = !o.mirror;
    o.random = o.random && !o.mirror;
    ApplyLaneMods();
  }
  if (waiting && IntroEdge(now, kit::KeyF2)) {
    o.random = !o.random;
    o.mirror = o.mirror && !o.random;
    if (o.random) o.randomSeed = FreshRandomSeed();
    ApplyLaneMods();
  }
  if (waiting && IntroEdge(now, kit::KeyF3)) o.noFail = !o.noFail;
  if (waiting && IntroEdge(now, kit::KeyF4)) o.autoPlay = !o.autoPlay;
  std::copy(now, now + kit::kKeyCount, introKeysBefore);
}

void DrawPlayMarks() {
  char lines[kMostMarks][kModLineBytes] = {};
  const int count = CollectMarks(lines);
  if (count == 0) return;
  int top = kMarksTop, pitch = kMarksPitch, font = MarksFont();
  if (kMarksTop + count * kMarksPitch > kMarksBottom) {
    top = kCloseMarksTop;
    pitch = (kMarksBottom - kCloseMarksTop) / count;
    font = CloseMarksFont();
  }
  for (int i = 0; i < count; i++)
    kit::DrawText(kMarksLeft, top + i * pitch, lines[i], kMarkColour, font);
}

void RestartBot() {
  if (!playOptions.autoPlay) return;
  PlanBot(&playBot);
  for (ButtonHold& b : botButtons) b = ButtonHold{};
}
