// recovery.cpp -- the recovery file of unsaved changes, its offer at start, and the save's backup
#include <cstdint>
#include <cstdio>
#include <string>

#include "editor.h"
#include "kit.h"

namespace {

constexpr int kNameBuffer = 48;
constexpr const char* kRecoverPrefix = "Level";
constexpr const char* kRecoverSuffix = ".recover.txt";
constexpr const char* kRecoverCaption = "復旧";
constexpr const char* kRecoverQuestion =
    "前回保存されなかった譜面が %s に残っています。読み込みますか？\n"
    "（はい: 読み込む　いいえ: 削除する　キャンセル: 残しておく）";

// What this run last wrote as its recovery file; wiped with the editor's state.
struct RecoveryState {
  std::string name;   // empty: none written, or removed again
  std::string bytes;  // what it holds
};
RecoveryState recovery;

std::string NumberedName(const char* format, std::int32_t number) {
  char name[kNameBuffer] = {};
  std::snprintf(name, sizeof name, format, static_cast<int>(number));
  return name;
}

bool FileExists(const std::string& name) {
  std::int64_t time = 0;
  return kit::GetFileTime(name.c_str(), &time);
}

// The number n of "Level<n>.recover.txt", plain decimal as the editor writes it; -1 otherwise.
std::int32_t RecoveryNumber(const std::string& name) {
  const std::string prefix = kRecoverPrefix;
  const std::string suffix = kRecoverSuffix;
  if (name.size() <= prefix.size() + suffix.size()) return -1;
  if (name.compare(0, prefix.size(), prefix) != 0) return -1;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return -1;
  const std::string digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (digits.size() > 9 || (digits.size() > 1 && digits[0] == '0')) return -1;
  std::int32_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The music and config of set n, as a load takes them, for a set whose level file is missing:
// the recovered chart stands in for it, so its absence is no failure to report.
void LoadMusicAndConfig(std::int32_t n) {
  if (editorAssets.music != kNoMusic) {
    kit::StopSound(editorAssets.music);
    kit::FreeSound(editorAssets.music);
  }
  playing = false;
  NextClickTime = -1;
  editorAssets.music = kit::LoadSound(NumberedName("music%d.ogg", n).c_str(), 3);
  if (editorAssets.music == -1) kit::ShowMessageBox("音声ファイルが見つかりません", "ERROR");
  std::string config;
  CursorTime = 0;
  if (kit::ReadWholeFile(NumberedName("config%d.txt", n).c_str(), &config)) {
    ReadConfigText(config, &CursorTime, &gridSettings);
  } else {
    gridSettings = GridSettings{};
  }
  ResumeTime = CursorTime;
}

// Set n as a load makes it, then the recovered chart in place of its level file's, in the order
// it was written: the chart as it stood, unsaved against the level file.
void RestoreRecovery(std::int32_t n, const std::string& name, const std::string& bytes) {
  LoadNumber = n;
  if (FileExists(NumberedName("Level%d.txt", n))) {
    LoadChartFiles();
  } else {
    ClearSelection();
    FocusIndex = 0;
    for (EditNote& note : editChart.notes) note = EditNote{};
    editChart.count = 0;
    LoadMusicAndConfig(n);
    SaveNumber = LoadNumber;
    ChartLoaded();
  }
  ReadLevelText(bytes, &editChart);
  ClearSelection();
  FocusIndex = 0;
  ForgetEditHistory();
  // The file stays this run's recovery file until a save or a clean exit.
  recovery.name = name;
  recovery.bytes = bytes;
}

// Only the editor writes recovery files: every line is "time\t,lane\t,length" (CR LF), plain
// decimal numbers of 32 bits, a lane from 0 to 5.
bool IsWrittenLevelLine(const std::string& bytes, std::size_t begin, std::size_t end) {
  if (end > begin && bytes[end - 1] == '\r') end--;
  std::int64_t values[3] = {0, 0, 0};
  int field = 0;
  int digits = 0;
  for (std::size_t i = begin; i < end; i++) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9' && digits < 10) {
      values[field] = values[field] * 10 + (c - '0');
      digits++;
    } else if (c == '\t' && digits > 0 && i + 1 < end && bytes[i + 1] == ',') {
      continue;
    } else if (c == ',' && digits > 0 && field < 2) {
      field++;
      digits = 0;
    } else {
      return false;
    }
  }
  if (field != 2 || digits == 0) return false;
  for (std::int64_t v : values) {
    if (v > 2147483647) return false;
  }
  return values[1] < kEditLanes;
}

}  // namespace

std::string RecoveryFileName(std::int32_t number) {
  return NumberedName("Level%d.recover.txt", number);
}

bool WriteRecoveryFile() {
  const std::string name = RecoveryFileName(SaveNumber);
  const std::string bytes = kit::ToCrLf(FormatLevelText(editChart));
  if (name == recovery.name && bytes == recovery.bytes && FileExists(name)) return true;
  if (!kit::WriteFileAtomic(name.c_str(), bytes)) {
    std::fprintf(stderr, "KestruneScoreMaker: cannot write the recovery file %s\n", name.c_str());
    return false;
  }
  // One recovery file a run: the one of an earlier save number goes.
  if (!recovery.name.empty() && recovery.name != name) kit::RemoveFile(recovery.name.c_str());
  recovery.name = name;
  recovery.bytes = bytes;
  return true;
}

void RemoveRecoveryFile() {
  if (recovery.name.empty()) return;
  kit::RemoveFile(recovery.name.c_str());
  recovery = RecoveryState{};
}

bool CheckRecoveryText(const std::string& bytes, std::string* why) {
  if (bytes.empty()) {
    *why = "it is empty";
    return false;
  }
  if (bytes.back() != '\n') {
    *why = "its last line is cut off";
    return false;
  }
  std::size_t start = 0;
  for (int line = 1; start < bytes.size(); line++) {
    const std::size_t end = bytes.find('\n', start);
    if (!IsWrittenLevelLine(bytes, start, end)) {
      *why = "line " + std::to_string(line) + " is not a line the editor writes";
      return false;
    }
    start = end + 1;
  }
  return true;
}

void OfferRecovery() {
  for (const kit::DirEntry& entry : kit::ListFolder(".")) {
    const std::int32_t n = RecoveryNumber(entry.name);
    if (entry.isDir || n < 0) continue;
    const std::string level = NumberedName("Level%d.txt", n);
    std::int64_t recoveredAt = 0;
    std::int64_t savedAt = 0;
    if (!kit::GetFileTime(entry.name.c_str(), &recoveredAt)) continue;
    // The level file was saved after the recovery file was written: nothing is lost.
    if (kit::GetFileTime(level.c_str(), &savedAt) && savedAt >= recoveredAt) continue;
    std::string bytes;
    std::string why;
    if (!kit::ReadWholeFile(entry.name.c_str(), &bytes)) {
      why = "it cannot be read";
    } else {
      CheckRecoveryText(bytes, &why);
    }
    if (!why.empty()) {
      std::fprintf(stderr, "KestruneScoreMaker: %s is not offered: %s\n", entry.name.c_str(),
                   why.c_str());
      continue;
    }
    char question[512] = {};
    std::snprintf(question, sizeof question, kRecoverQuestion, entry.name.c_str());
    const kit::Answer answer = kit::AskYesNoCancel(question, kRecoverCaption);
    if (answer == kit::AnswerNo) kit::RemoveFile(entry.name.c_str());
    if (answer != kit::AnswerYes) continue;
    RestoreRecovery(n, entry.name, bytes);
    // The chart holds one set; other recovery files wait for another start.
    return;
  }
}

bool BackUpLevelFile(const char* name, const std::string& newBytes) {
  if (!FileExists(name)) return true;
  std::string old;
  const std::string backup = std::string(name) + ".bak";
  if (kit::ReadWholeFile(name, &old)) {
    // Saving the same chart again keeps the backup of the version before it.
    if (old == newBytes) return true;
    if (kit::WriteFileAtomic(backup.c_str(), old)) return true;
  }
  std::fprintf(stderr, "KestruneScoreMaker: cannot keep %s as %s\n", name, backup.c_str());
  return false;
}

void ResetRecoveryState() { recovery = RecoveryState{}; }
