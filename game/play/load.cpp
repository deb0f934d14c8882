// load.cpp -- resets the play, reads the chosen level into the chart and starts the song's sounds
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "play/play.h"
#include "replay/replay.h"
#include "replay/timing.h"
#include "shell/shell.h"

Chart chart;

PlayEffects playEffects;
std::int32_t hitBurst[kLaneCount] = {100, 100, 100, 100, 100};
PlayState playState;

namespace {

// The reader's working copy; static so that loading allocates no records.
ChartRecords readRecords;

std::int32_t AddOffset(std::int32_t time, std::int32_t offset) {
  std::int64_t shifted = static_cast<std::int64_t>(time) + offset;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(shifted, -kLargestValue - 1, kSpareTime));
}

void DrawPaperSheet() {
  kit::DrawImageStretched(0, 0, kScreenWidth, kScreenHeight, BurnFrames[31], true);
}

}  // namespace

void SetPlayOffsets(int musicRate) {
  const int rate = musicRate > 0 ? musicRate : 44100;
  // In hundredths, exact: at 1.00 every figure is the one of the music's own rate.
  const double percent = playOptions.ratePercent;
  playState.ticksPerSecond = static_cast<double>(rate) * percent / (100.0 * kTickFrames);
  // The song's own offset adds to the player's.
  const int audioMs = Options.audioOffsetMs + playOptions.songOffsetMs;
  playState.audioOffsetTicks =
      static_cast<float>(audioMs * (rate * percent) / (1000.0 * kTickFrames * 100.0));
  playState.visualOffsetTicks = static_cast<float>(Options.visualOffsetMs * (rate * percent) /
                                                   (1000.0 * kTickFrames * 100.0));
}

void ResetPlayState(std::int32_t speed, std::int32_t clearRate) {
  chart = Chart{};
  playEffects = PlayEffects{};
  // A speed of 0 would put the horizon and the pass limit at infinity.
  playState = PlayState{.playSpeed = speed == 0 ? 1 : speed, .playClearRate = clearRate};
  playResult = PlayResult{};
  ResetPlayTiming();
  StopReplayRecording();
  hitErrorBar = HitErrorBar{};
}

bool LoadChartFile(const char* path, std::int32_t offset, OverlapCuts* cuts) {
  for (Note& n : chart.notes) n = Note{};
  chart.lineCount = 0;
  // Read only as far as the chart goes: the file's size costs neither memory nor time.
  ChartScan scan;
  BeginChartScan(&scan, &readRecords);
  const bool opened =
      kit::ReadFilePieces(path, kMaxChartFileBytes, [&scan](const char* piece, std::size_t size) {
        return ScanChartPiece(piece, size, &scan, &readRecords);
      });
  if (!opened) return false;
  EndChartScan(scan, &readRecords);
  int count = readRecords.lineCount + (readRecords.hasTail ? 1 : 0);
  for (int k = 0; k < count; k++) {
    chart.notes[k].time = AddOffset(readRecords.notes[k].time, offset);
    chart.notes[k].lane = readRecords.notes[k].lane;
    chart.notes[k].length = readRecords.notes[k].length;
  }
  chart.lineCount = readRecords.lineCount;
  // The tail record stays unsorted behind the counted ones.
  SortNotesByTime(chart.notes, chart.lineCount);
  // Positions 0..lineCount: the tail slot takes part (a spare record there adds nothing).
  ChartTotals totals =
      ApplyOverlapRule(chart.notes, std::min(chart.lineCount + 1, kMaxNotes), cuts);
  chart.maxScore = totals.maxScore;
  chart.noteCount = totals.noteCount;
  return true;
}

void PlayInit() {
  kit::SetCameraScreenCentre(384.0f, 128.0f);
  DrawPaperSheet();

  const SongEntry* song = CurrentSongEntry();
  int level = CurrentLevelIndex();
  ResetPlayState(song != nullptr ? song->speed[level] : 1,
                 song != nullptr ? song->clearRate[level] : 0);

  // The paper sheet stays on screen while the files load.
  kit::PresentNow();
  // Caps lettered for rebound keys are made now rather than in the first frame of the song.
  ButtonCapsImage();

  if (MusicHandle != -1 && MusicHandle != 0) {
    kit::StopSound(MusicHandle);
    kit::FreeSound(MusicHandle);
    MusicHandle = 0;
  }

  SceneCode = SceneNoticeInit;
  char path[kSongPathBytes] = {};
  if (song != nullptr) {
    std::snprintf(path, sizeof path, "Musics\\%s\\level%d.txt", song->folder, level + 1);
  }
  if (song != nullptr && LoadChartFile(path, song->chartOffset)) {
    RememberChartLanes();
    // A watched replay keeps the seed it was played with.
    if (playOptions.random && !WatchingReplay()) playOptions.randomSeed = FreshRandomSeed();
    ApplyLaneMods();
    std::snprintf(path, sizeof path, "Musics\\%s\\music.ogg", song->folder);
    MusicHandle = kit::LoadSound(path, 3);
    if (MusicHandle == -1) {
      std::snprintf(path, sizeof path, "Musics\\%s\\music\\music.ogg", song->folder);
      MusicHandle = kit::LoadSound(path, 3);
    }
    kit::SetSoundVolume(MusicHandle, Settings.volume);
    if (!WatchingReplay()) playOptions.songOffsetMs = SongOffsetMs(song->folder);
    const int ownRate = kit::GetSoundRate(MusicHandle);
    if (playOptions.ratePercent != kPlainRatePercent) {
      kit::SetSoundRate(MusicHandle, PlaybackRate(ownRate, playOptions.ratePercent));
    }
    kit::SetSoundPitchKept(MusicHandle, Options.pitchKept);
    SetPlayOffsets(ownRate);
    BeginIntroKeys();
    if (playOptions.practice && MusicHandle != -1) PreparePracticePlay();
    // A play as the player plays it is recorded; a practice or a watched replay is not.
    if (!playOptions.practice && !WatchingReplay()) {
      std::snprintf(path, sizeof path, "Musics\\%s\\level%d.txt", song->folder, level + 1);
      BeginReplayRecording(path, *song, level, ownRate);
    }
    // The reset above set every toneVolume to 0.
    for (int i = 0; i < kLaneCount; i++) {
      // Silent from the first sample: the play raises the volume at a press.
      kit::SetSoundVolume(LaneSounds[i], 0);
      kit::PlaySound(LaneSounds[i], kit::PlayLoop, true);
      kit::SetSoundVolume(LaneSounds[i], 0);
    }
    if (MusicHandle != -1) SceneCode = ScenePlay;
  }
  DrawPaperSheet();
}
