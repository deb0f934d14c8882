// replay.cpp -- records a play's input and clock as its step reads them, and drives a watched
// replay's input and clock into the same step
#include "replay/replay.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "kit.h"
#include "play/play.h"
#include "shell/shell.h"

ReplayRecording replayRecording;
ReplayWatch replayWatch;

namespace {

void AddKey(Replay& r, int frame, int button, ReplayKeyKind kind, bool hasAge, double age) {
  if (r.keyCount >= kMaxReplayKeys) {
    replayRecording.lost = true;
    return;
  }
  r.keys[r.keyCount++] = ReplayKey{.frame = frame,
                                   .button = static_cast<std::int8_t>(button),
                                   .kind = kind,
                                   .hasAge = hasAge,
                                   .age = hasAge ? age : 0.0};
}

// The frame's buttons as the play step sees them, and the music's position it read.
void RecordFrame(long musicFrames) {
  ReplayRecording& rec = replayRecording;
  Replay& r = rec.replay;
  const std::int32_t frame = playState.frame;
  if (rec.lost || rec.ended) return;
  if (frame < 0 || frame >= kMaxReplayFrames) {
    rec.lost = true;
    return;
  }
  for (int b = 0; b < kButtonCount; b++) {
    const std::int32_t held = ButtonState[b].held;
    const bool down = held >= 1;
    if (held == 1) {
      double age = 0.0;
      const bool hasAge = PressAge(b, &age);
      AddKey(r, frame, b, kReplayPress, hasAge, age);
    } else if (down && !rec.wasDown[b]) {
      AddKey(r, frame, b, kReplayHeldIn, false, 0.0);
    } else if (!down && rec.wasDown[b]) {
      AddKey(r, frame, b, kReplayRelease, false, 0.0);
    }
    rec.wasDown[b] = down;
  }
  if (playState.musicWaiting != 0) return;
  if (r.clockCount == 0) r.clockFrom = frame;
  if (frame - r.clockFrom != r.clockCount || musicFrames < -1 || musicFrames > INT32_MAX) {
    rec.lost = true;
    return;
  }
  r.clock[r.clockCount++] = static_cast<std::int32_t>(musicFrames);
}

float WatchedClock() {
  const Replay& r = replayWatch.replay;
  // Press ages are kept whole, so the moment of the reading itself is not needed.
  playState.clockMoment = 0.0;
  const std::int32_t i = playState.frame - r.clockFrom;
  if (r.clockCount == 0 || i < 0) return -1.0f;
  const std::int32_t frames = r.clock[std::min(i, r.clockCount - 1)];
  return static_cast<float>(static_cast<double>(frames) / kTickFrames);
}

// The play's rate and mods as they were before the watch, put back with the player's options.
PlayOptions keptPlayOptions;

}  // namespace

void BeginReplayRecording(const char* path, const SongEntry& song, int level, int musicRate) {
  ReplayRecording& rec = replayRecording;
  rec.on = true;
  rec.lost = false;
  rec.ended = false;
  for (bool& d : rec.wasDown) d = false;
  Replay& r = rec.replay;
  std::snprintf(r.folder, sizeof r.folder, "%s", song.folder);
  r.level = level & 3;
  r.chart.chartOffset = song.chartOffset;
  r.chart.speed = song.speed[level & 3];
  r.chart.musicRate = musicRate;
  r.endFrame = 0;
  r.clockFrom = 0;
  r.clockCount = 0;
  r.keyCount = 0;
  if (!StampLevelFile(path, &r.chart.hash, &r.chart.bytes)) rec.lost = true;
}

void StopReplayRecording() { replayRecording.on = false; }

bool WatchingReplay() { return replayWatch.on; }

float TakePlayClock() {
  if (replayWatch.on) return WatchedClock();
  long musicFrames = -1;
  const float clock = SamplePlayClock(&musicFrames);
  if (replayRecording.on) RecordFrame(musicFrames);
  return clock;
}

void TakeReplayButtons() {
  ReplayWatch& w = replayWatch;
  const Replay& r = w.replay;
  for (bool& a : w.pressHasAge) a = false;
  while (w.nextKey < r.keyCount && r.keys[w.nextKey].frame <= playState.frame) {
    const ReplayKey& k = r.keys[w.nextKey++];
    if (k.frame < playState.frame) continue;
    const int b = k.button;
    if (k.kind == kReplayPress) {
      w.down[b] = true;
      w.pressHasAge[b] = k.hasAge;
      w.pressAge[b] = k.age;
    } else if (k.kind == kReplayRelease) {
      w.down[b] = false;
    } else {
      // Held over from before the play: down, but no press.
      w.down[b] = true;
      w.buttons[b].held = std::max(w.buttons[b].held, 1);
    }
  }
  UpdateButtons(w.buttons, w.down);
  for (int b = 0; b < kButtonCount; b++) ButtonState[b] = w.buttons[b];
}

bool PlayMusicEnded() {
  if (replayWatch.on) return playState.frame >= replayWatch.replay.endFrame;
  const bool ended = kit::IsSoundPlaying(MusicHandle) == 0;
  ReplayRecording& rec = replayRecording;
  if (ended && rec.on && !rec.ended) {
    rec.ended = true;
    rec.replay.endFrame = playState.frame;
  }
  return ended;
}

bool PressAge(int button, double* age) {
  if (replayWatch.on) {
    *age = replayWatch.pressAge[button];
    return replayWatch.pressHasAge[button];
  }
  const double down = ButtonDownMoment(button);
  if (down < 0.0) return false;
  *age = playState.clockMoment - down;
  return true;
}

void StartWatchingReplay() {
  ReplayWatch& w = replayWatch;
  if (!w.playerOptionsKept) {
    w.playerOptions = Options;
    keptPlayOptions = playOptions;
    w.playerOptionsKept = true;
  }
  const ReplayOptions& o = w.replay.options;
  Options.audioOffsetMs = o.audioOffsetMs;
  Options.visualOffsetMs = o.visualOffsetMs;
  Options.judgeAtPress = o.judgeAtPress;
  Options.scrollMs = o.scrollMs;
  playOptions = PlayOptions{};
  playOptions.ratePercent = o.ratePercent;
  playOptions.mirror = o.mirror;
  playOptions.random = o.random;
  playOptions.randomSeed = o.randomSeed;
  playOptions.noFail = o.noFail;
  playOptions.autoPlay = o.autoPlay;
  playOptions.songOffsetMs = o.songOffsetMs;
  w.on = true;
  w.nextKey = 0;
  for (int b = 0; b < kButtonCount; b++) {
    w.down[b] = false;
    w.buttons[b] = ButtonHold{};
    w.pressHasAge[b] = false;
    w.pressAge[b] = 0.0;
  }
  SceneCode = ScenePlayLoad;
}

void StopWatchingReplay() {
  ReplayWatch& w = replayWatch;
  w.on = false;
  if (!w.playerOptionsKept) return;
  Options = w.playerOptions;
  playOptions = keptPlayOptions;
  w.playerOptionsKept = false;
}

bool ReplayTakesEscape() {
  return SceneCode == SceneReplays ||
         ((SceneCode == ScenePlay || SceneCode == SceneResult) && replayWatch.on);
}

void StepWatchedPlay() {
  if (SceneCode != ScenePlay || kit::CheckKey(kit::KeyEscape) != 1) return;
  EndPlay();
  FreePlayScreenshot();
  SceneCode = SceneReplaysInit;
}
