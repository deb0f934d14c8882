// load.cpp -- resets the play, reads the chosen level into the chart and starts the song's sounds
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "play/play.h"
#include "shell/shell.h"
#include "songs/songs.h"

Chart chart;

JudgePopup judgePopups[kMaxPopups];
Spark sparks[kMaxSparks];
std::int32_t hitBurst[kLaneCount] = {100, 100, 100, 100, 100};

float playTime = 0.0f;
std::int32_t previousTick = 0;
std::int32_t playFrame = 0;
std::int32_t musicWaiting = 1;
std::int32_t playSpeed = 1;
std::int32_t playClearRate = 0;
std::int32_t firstLive = 0;
std::int32_t horizonEnd = 0;
std::int32_t combo = 0;
std::int32_t comboFlash = 0;
double comboScale = 0.0;
std::int32_t toneVolume[kLaneCount] = {};

std::int32_t score = 0;
std::int32_t gradeCount[4] = {};
std::int32_t missCount = 0;
std::int32_t maxCombo = 0;
int PlayScreenshot = 0;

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

void ResetPlayState(std::int32_t speed, std::int32_t clearRate) {
  for (JudgePopup& p : judgePopups) p = JudgePopup{};
  for (Spark& s : sparks) s = Spark{};
  combo = 0;
  comboFlash = 0;
  comboScale = 0.0;
  playFrame = 0;
  firstLive = 0;
  horizonEnd = 0;
  score = 0;
  playTime = 0.0f;
  previousTick = 0;
  // A speed of 0 would put the horizon and the pass limit at infinity.
  playSpeed = speed == 0 ? 1 : speed;
  playClearRate = clearRate;
  chart.maxScore = 0;
  chart.noteCount = 0;
  for (std::int32_t& g : gradeCount) g = 0;
  missCount = 0;
  maxCombo = 0;
  musicWaiting = 1;
}

bool LoadChartFile(const char* path, std::int32_t offset) {
  for (Note& n : chart.notes) n = Note{};
  chart.lineCount = 0;
  std::FILE* file = kit::OpenFile(path, "rb");
  if (file == nullptr) return false;
  std::string bytes;
  char buffer[4096] = {};
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  std::fclose(file);

  ReadChartBytes(bytes, &readRecords);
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
  ChartTotals totals = ApplyOverlapRule(chart.notes, std::min(chart.lineCount + 1, kMaxNotes));
  chart.maxScore = totals.maxScore;
  chart.noteCount = totals.noteCount;
  return true;
}

void PlayLoadStep() {
  for (JudgePopup& p : judgePopups) p = JudgePopup{};
  for (Spark& s : sparks) s = Spark{};
  combo = 0;
  kit::SetCameraScreenCentre(384.0f, 128.0f);
  DrawPaperSheet();

  SongEntry* song = CurrentSongEntry();
  int level = CurrentLevelIndex();
  ResetPlayState(song != nullptr ? song->speed[level] : 1,
                 song != nullptr ? song->clearRate[level] : 0);

  // The paper sheet stays on screen while the files load.
  kit::Present();
  kit::ProcessMessages();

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
    std::snprintf(path, sizeof path, "Musics\\%s\\music.ogg", song->folder);
    MusicHandle = kit::LoadSound(path, 3);
    if (MusicHandle == -1) {
      std::snprintf(path, sizeof path, "Musics\\%s\\music\\music.ogg", song->folder);
      MusicHandle = kit::LoadSound(path, 3);
    }
    kit::SetSoundVolume(MusicHandle, Settings.volume);
    for (int i = 0; i < kLaneCount; i++) {
      toneVolume[i] = 0;
      // Silent from the first sample: the play raises the volume at a press.
      kit::SetSoundVolume(LaneSounds[i], 0);
      kit::PlaySound(LaneSounds[i], kit::PlayLoop, true);
      kit::SetSoundVolume(LaneSounds[i], 0);
    }
    if (MusicHandle != -1) SceneCode = ScenePlay;
  }
  DrawPaperSheet();
}
