// testplay.cpp -- a chart played from a given tick in the real play, for the chart editor's test
// play: no title, no select, no result; the stop tick and a summary on standard output.
#include "testplay/testplay.h"

#include <cstdint>
#include <cstdio>

#include "play/play.h"
#include "shell/shell.h"

namespace {

// The notes before the start are out of the play: neither judged nor counted.
void LeaveOutNotesBefore(std::int32_t start) {
  for (int k = 0; k <= chart.lineCount && k < kMaxNotes; k++) {
    Note& n = chart.notes[k];
    if (n.time < start) {
      n.live = 0;
      n.unhit = 0;
    }
  }
}

// Play notes from the start up to the stop that were never hit.
int MissedNotes(std::int32_t start, std::int32_t stop) {
  int missed = 0;
  for (int k = 0; k < chart.lineCount && k < kMaxNotes; k++) {
    const Note& n = chart.notes[k];
    if (n.lane >= 1 && n.lane <= kLaneCount && n.time >= start && n.time <= stop && n.unhit) {
      missed++;
    }
  }
  return missed;
}

bool StartTestPlay(const TestPlayRequest& request) {
  ResetPlayState(request.speed, 0);
  if (!LoadChartFile(request.level.c_str(), 0)) {
    std::fprintf(stderr, "kestrune: --test-play: cannot read the level file %s\n",
                 request.level.c_str());
    return false;
  }
  MusicHandle = kit::LoadSound(request.music.c_str(), 3);
  if (MusicHandle == -1) {
    std::fprintf(stderr, "kestrune: --test-play: cannot read the music %s\n",
                 request.music.c_str());
    MusicHandle = 0;
    return false;
  }
  kit::SetSoundVolume(MusicHandle, Settings.volume);
  SetPlayOffsets(kit::GetSoundRate(MusicHandle));
  for (int i = 0; i < kLaneCount; i++) {
    kit::SetSoundVolume(LaneSounds[i], 0);
    kit::PlaySound(LaneSounds[i], kit::PlayLoop, true);
    kit::SetSoundVolume(LaneSounds[i], 0);
  }
  LeaveOutNotesBefore(request.startTick);
  // From the end of the music or beyond there is nothing to play (the kit would start the sound
  // over from its beginning): the play stops where it starts.
  const long from = static_cast<long>(request.startTick) * kTickFrames;
  const long length = kit::GetSoundLength(MusicHandle);
  if (length >= 0 && from >= length) return true;
  // No intro: the music runs from the start tick in the first frame, and so does the clock.
  kit::SetSoundPosition(MusicHandle, from);
  kit::PlaySound(MusicHandle, kit::PlayOnce, false);
  playState.musicWaiting = 0;
  playState.frame = kIntroFrames + 1;
  playState.playTime = static_cast<float>(request.startTick);
  SceneCode = ScenePlay;
  return true;
}

}  // namespace

int TestPlayMain(const TestPlayRequest& request) {
  Settings.volume = 64;
  ReadSettings();
  ReadOptions();
  if (!StartKit()) return 1;
  Boot();
  if (!StartTestPlay(request)) {
    kit::Shutdown();
    return 2;
  }
  std::int32_t stop = request.startTick;
  // Escape stops; the end of the music ends the play as it always does.
  while (kit::ProcessMessages() == 0 && kit::ClearScreen() == 0 && PollButtons() == 0 &&
         kit::CheckKey(kit::KeyEscape) == 0 && SceneCode == ScenePlay) {
    PlayStep();
    if (playState.playTime > static_cast<float>(stop)) {
      stop = static_cast<std::int32_t>(playState.playTime);
    }
    if (kit::Present() != 0) break;
  }
  for (int sound : LaneSounds) kit::StopSound(sound);
  if (MusicHandle > 0) kit::StopSound(MusicHandle);
  const PlayResult& r = playResult;
  std::printf("test-play stop=%d score=%d grades=%d/%d/%d/%d miss=%d max_combo=%d\n", stop, r.score,
              r.gradeCount[0], r.gradeCount[1], r.gradeCount[2], r.gradeCount[3],
              MissedNotes(request.startTick, stop), r.maxCombo);
  std::fflush(stdout);
  // A test play changes no file of the player's.
  kit::Shutdown();
  return 0;
}
