// timing.h -- the timing of a play: each judged press, each long note's release and each miss,
// recorded as the play judges them and kept per song and level beside the ranking (last 50 plays).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart.h"

struct SongEntry;

enum TimingKind : std::int8_t { kTimingHit = 0, kTimingRelease = 1, kTimingMiss = 2 };

// One moment of a play. distanceMs is late positive: a hit's press from its note, a release from
// its long note's end; a miss has none.
struct TimingEvent {
  std::int32_t note = 0;  // the record's place in the loaded chart
  std::int8_t lane = 0;   // 1..5
  std::int8_t kind = kTimingHit;
  std::int8_t grade = -1;  // 0..3 for a hit, else -1
  double songMs = 0.0;     // the note's moment in the song (its end for a release)
  double distanceMs = 0.0;
};

// A note gives at most two moments: its hit and its release, or its miss.
constexpr int kMaxTimingEvents = 2 * kMaxNotes;
// The plays a timing file keeps, newest last.
constexpr int kKeptTimingPlays = 50;
// A timing file longer than this is refused as damaged (50 plays of a full chart take ~20 MB).
constexpr std::size_t kMaxTimingFileBytes = 32u << 20;

// The play being recorded: reset by the chart load, filled by the judge and the play step.
struct PlayTiming {
  TimingEvent events[kMaxTimingEvents];
  std::int32_t count = 0;
  std::int32_t heldLong[kChartLanes] = {-1, -1, -1, -1, -1};  // per lane: the long note held
};
extern PlayTiming playTiming;

// One play as a timing file keeps it.
struct TimingPlay {
  std::int32_t score = 0;
  std::int32_t audioOffsetMs = 0;
  bool judgeAtPress = false;
  std::vector<TimingEvent> events;
};

//---------------------------------------------------------------- timing.cpp

void ResetPlayTiming();
// A press judged at `at` ticks that hit record `note` with `grade` (ms at the play's tick rate).
void RecordTimingHit(int note, int lane, double at, int grade);
// Each long note whose button is up again at playTime (ticks) is released now.
void RecordTimingReleases(const bool down[kChartLanes], double playTime);
// The end of the play (the result's set-up, once the last frame is judged): long notes still held
// are released at the play's last clock, then every note never hit is a miss.
void FinishPlayTiming();
// The play just recorded, with its score and the options that judged it.
TimingPlay CurrentTimingPlay(std::int32_t score);

// The file's text for plays, oldest first.
std::string TimingFileText(const std::vector<TimingPlay>& plays);
// The plays of a file's bytes; false (with why) when any part of it is damaged.
bool ParseTimingFile(const std::string& bytes, std::vector<TimingPlay>* plays, std::string* why);
// The plays kept after adding `play` to `plays`: the last kKeptTimingPlays.
void AddTimingPlay(std::vector<TimingPlay>* plays, TimingPlay play);
// Musics\<folder>\timing<level+1>.txt read, the play added and the file written whole (a failed
// write is said and leaves the old file). A damaged file is named on standard error and kept as
// timing<level+1>.txt.damaged; the new file then starts with this play.
void SavePlayTiming(const SongEntry& e, int level, const TimingPlay& play);
