// replay.h -- a play's replay: every press and release of the five buttons with its moment, the
// clock the play step read in each frame and the options that judged it, recorded as the play
// runs, kept per song and level beside the timing (the best 10 and the last 20), and played back
// through the play's own step as a driver of its input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart.h"
#include "shell/shell.h"

// A play longer than 32 minutes, or with more presses and releases than this, is not kept.
constexpr int kMaxReplayFrames = 60 * 60 * 32;
constexpr int kMaxReplayKeys = 1 << 16;
// A replay file longer than this is refused as damaged (a 32-minute play takes about 600 KB).
constexpr std::size_t kMaxReplayFileBytes = 4u << 20;
constexpr int kKeptBestReplays = 10;
constexpr int kKeptLastReplays = 20;
constexpr int kLargestReplaySerial = 999999;

enum ReplayKeyKind : std::int8_t {
  kReplayPress = 0,    // the button went down in this frame
  kReplayRelease = 1,  // up again
  kReplayHeldIn = 2,   // down when the play began, held over from the select: no press
};
struct ReplayKey {
  std::int32_t frame = 0;  // the play frame whose step saw it
  std::int8_t button = 0;  // 0..4
  std::int8_t kind = kReplayPress;
  bool hasAge = false;  // a press: whether its key had a moment of its own
  // A press: seconds from the key's down moment to the frame's reading of the clock.
  double age = 0.0;
};

// What judged the play beside its presses.
struct ReplayOptions {
  std::int32_t audioOffsetMs = 0;
  std::int32_t songOffsetMs = 0;
  std::int32_t visualOffsetMs = 0;
  bool judgeAtPress = false;
  std::int32_t scrollMs = 0;
  std::int32_t ratePercent = 100;
  bool mirror = false;
  bool random = false;
  std::uint32_t randomSeed = 0;
  bool noFail = false;
  bool autoPlay = false;
};
// The level as it was played: its file's bytes (FNV-1a 64) and what the song gave it.
struct ReplayChart {
  std::uint64_t hash = 0;
  std::int64_t bytes = 0;
  std::int32_t chartOffset = 0;
  std::int32_t speed = 0;
  std::int32_t musicRate = 0;
};
struct ReplayResult {
  std::int32_t score = 0;
  std::int32_t gradeCount[4] = {};
  std::int32_t missCount = 0;
  std::int32_t maxCombo = 0;
};

struct Replay {
  char folder[kFolderNameBytes] = {};
  std::int32_t level = 0;  // 0..3
  ReplayChart chart;
  ReplayOptions options;
  ReplayResult result;
  std::int32_t endFrame = 0;  // the frame in which the music was found ended
  // The clock: the music's position in sample frames read in each frame from clockFrom (the
  // first frame the music did not wait) to endFrame; earlier frames read no clock.
  std::int32_t clockFrom = 0;
  std::int32_t clockCount = 0;
  std::int32_t clock[kMaxReplayFrames] = {};
  std::int32_t keyCount = 0;
  ReplayKey keys[kMaxReplayKeys];
};

//---------------------------------------------------------------- replay.cpp

// The play being recorded: begun by the load of a play (not a practice, a test play or a watched
// replay), filled by the play step, kept by the result.
struct ReplayRecording {
  bool on = false;
  bool lost = false;  // too long or too many keys: not kept
  bool ended = false;
  bool wasDown[kButtonCount] = {};
  Replay replay;
};
extern ReplayRecording replayRecording;

// The replay being watched, and the player's own options, put back when the watch ends.
struct ReplayWatch {
  bool on = false;
  std::int32_t nextKey = 0;
  bool down[kButtonCount] = {};
  ButtonHold buttons[kButtonCount];
  bool pressHasAge[kButtonCount] = {};
  double pressAge[kButtonCount] = {};
  PlayerOptions playerOptions;
  bool playerOptionsKept = false;
  Replay replay;
};
extern ReplayWatch replayWatch;

// Starts recording the play just loaded: `path` is its level file (hashed), `musicRate` its
// music's own rate.
void BeginReplayRecording(const char* path, const SongEntry& song, int level, int musicRate);
void StopReplayRecording();
bool WatchingReplay();
// The play step's reading of the clock for this frame: the replay's while watching, else the
// music's (recorded with the frame's buttons when recording).
float TakePlayClock();
// The watched replay's buttons for this frame, in place of the player's keys.
void TakeReplayButtons();
// Whether the music has ended: while watching, at the replay's end frame.
bool PlayMusicEnded();
// A press's age: seconds from its key's down moment to the frame's reading of the clock; false
// when the key has none (the press is then at the frame).
bool PressAge(int button, double* age);
// Starts watching: the replay's options in place of the player's and the play's, then the load.
void StartWatchingReplay();
// The player's options back, the watch over (nothing when none runs).
void StopWatchingReplay();
// Whether Escape belongs to the watch, its result or the replay list now (back) rather than ending
// the game.
bool ReplayTakesEscape();
// A watched play's step beyond the play's own: Escape leaves it for the replay list.
void StepWatchedPlay();

//---------------------------------------------------------------- replayfile.cpp

// FNV-1a 64 of bytes, going on from `hash` (start with kFnvStart).
constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ull;
std::uint64_t Fnv1a64(const char* bytes, std::size_t size, std::uint64_t hash);
// The level file's stamp: its hash and size as the game reads it; false when it cannot be read.
bool StampLevelFile(const char* path, std::uint64_t* hash, std::int64_t* bytes);
// The file's text of a replay.
std::string ReplayFileText(const Replay& replay);
// A file's bytes into *replay; false (with why, and the replay emptied) when any part is damaged
// or beyond what a play can hold.
bool ParseReplay(const std::string& bytes, Replay* replay, std::string* why);
// Why the replay cannot be played on the song as it is now (empty when it can): the level file or
// the song's offset or speed changed since, or the music's rate.
std::string ReplayChartProblem(const Replay& replay, const SongEntry& song);
// The replay files of a level in the song's folder: "replay<level+1>-<serial>.txt".
struct ReplayFileName {
  std::string name;
  std::int32_t serial = 0;
};
std::vector<ReplayFileName> ListReplayFiles(const SongEntry& song, int level);
std::string ReplayPath(const SongEntry& song, const std::string& name);
// Of replays given by serial and score (damaged ones not given), those to remove so that the best
// kKeptBestReplays (the earlier first among equal scores) and the last kKeptLastReplays stay.
struct ReplayScore {
  std::int32_t serial = 0;
  std::int32_t score = 0;
};
std::vector<std::int32_t> ReplaysToPrune(const std::vector<ReplayScore>& replays);
// Writes the recorded play as the level's next replay file, whole or not at all (a failure is said
// as for the scores), then removes those beyond the best and the last.
void SaveRecordedReplay(const SongEntry& song, int level);

//---------------------------------------------------------------- replaylist.cpp

// The replay list of the chosen level, opened with R on the select.
constexpr int kMaxListedReplays = 64;
struct ReplayListEntry {
  std::string name;
  std::int32_t serial = 0;
  bool readable = false;
  std::string problem;  // why it cannot be watched: damaged, or the chart changed
  ReplayOptions options;
  ReplayResult result;
  std::int64_t writtenNs = 0;
  bool best = false;  // the level's best kept score
};
struct ReplayList {
  std::int32_t frame = 0;
  std::int32_t row = 0;
  char keysBefore[kit::kKeyCount] = {};
  std::vector<ReplayListEntry> entries;  // newest first
  std::string line;                      // what the last Enter could not do
  bool watched = false;                  // a replay was watched from the list
};
extern ReplayList replayList;
void ReplaysInit();  // scene 26
void ReplaysStep();  // scene 27
