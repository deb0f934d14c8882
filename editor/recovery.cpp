// recovery.cpp -- the recovery file of unsaved changes, its offer at start, and the save's backup
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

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

// The largest recovery file the editor writes is far below this: 4096 notes of three 10-digit
// numbers and the few lines after them.
constexpr std::size_t kMaxRecoveryBytes = std::size_t{1} << 20;
// A save's temporary file is its target's name, this and six letters or digits.
constexpr const char* kTempMark = ".tmp";
constexpr std::size_t kTempLetters = 6;
// A temporary file this old belongs to no save still running.
constexpr std::int64_t kLeftoverNanoseconds = std::int64_t{10} * 1000000000;

// What this run last wrote as its recovery file; wiped with the editor's state.
struct RecoveryState {
  std::string name;   // empty: none written, or removed again
  std::string bytes;  // what it holds
  // Recovery files of earlier runs left for later at start: never written over by this run.
  std::vector<std::string> left;
  bool toldLeft = false;  // standard error has said so once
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

// What a recovery file holds: the chart in the level format, then (since the grid and music are
// part of the work) the set whose music was loaded and the config values, each on a line of its
// own that begins with '#'. A file of an earlier editor has only the chart.
struct RecoveredWork {
  std::string chart;        // the level lines
  bool hasMusic = false;    // a "#music" line was there
  std::int32_t music = -1;  // the set whose music was loaded; -1 none
  bool hasConfig = false;   // a "#config" line was there
  std::int32_t cursor = 0;
  GridSettings grid;
  // The tempo map: its sections' lines in the tempo file's format, or "none" for a chart without
  // one over a set that has one. Neither: the set's own map, as in files of earlier editors.
  std::string tempoLines;
  bool tempoNone = false;
  std::shared_ptr<const TempoMap> tempo;
};

constexpr const char* kMusicLine = "#music";
constexpr const char* kConfigLine = "#config";
constexpr const char* kTempoLine = "#tempo ";
constexpr const char* kNoTempo = "#tempo none";

// Strict decimal numbers of 32 bits (a minus sign allowed), one space before each; false for
// anything else.
bool ReadNumbers(const std::string& text, std::int64_t* values, int count) {
  std::size_t at = 0;
  for (int k = 0; k < count; k++) {
    if (at >= text.size() || text[at] != ' ') return false;
    at++;
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) at++;
    std::int64_t v = 0;
    int digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 11) {
      v = v * 10 + (text[at] - '0');
      at++;
      digits++;
    }
    if (digits == 0 || digits > 10) return false;
    v = negative ? -v : v;
    if (v > kLargestValue || v < -static_cast<std::int64_t>(kLargestValue) - 1) return false;
    values[k] = v;
  }
  return at == text.size();
}

bool StartsWith(const std::string& line, const char* word) {
  const std::size_t n = std::strlen(word);
  return line.compare(0, n, word) == 0;
}

// One '#' line into `work`; false when it is not one the editor writes.
bool ReadWorkLine(const std::string& line, RecoveredWork* work) {
  std::int64_t values[kConfigLines] = {};
  if (StartsWith(line, kMusicLine) && !work->hasMusic) {
    if (!ReadNumbers(line.substr(std::strlen(kMusicLine)), values, 1) || values[0] < -1) {
      return false;
    }
    work->hasMusic = true;
    work->music = static_cast<std::int32_t>(values[0]);
    return true;
  }
  if (StartsWith(line, kConfigLine) && !work->hasConfig) {
    if (!ReadNumbers(line.substr(std::strlen(kConfigLine)), values, kConfigLines)) return false;
    work->hasConfig = true;
    work->cursor = static_cast<std::int32_t>(values[0]);
    work->grid.beatsPerMeasure = static_cast<std::int32_t>(values[1]);
    work->grid.offset = static_cast<std::int32_t>(values[2]);
    work->grid.bpm = static_cast<std::int32_t>(values[3]);
    work->grid.division = static_cast<std::int32_t>(values[4]);
    work->grid.subDivision = static_cast<std::int32_t>(values[5]);
    return true;
  }
  if (line == kNoTempo) {
    if (work->tempoNone || !work->tempoLines.empty()) return false;
    work->tempoNone = true;
    return true;
  }
  if (StartsWith(line, kTempoLine) && !work->tempoNone) {
    // Checked whole, by the tempo file's own reader, once every line is in.
    work->tempoLines += line.substr(std::strlen(kTempoLine)) + "\n";
    return true;
  }
  return false;
}

// Only the editor writes recovery files: every chart line is "time\t,lane\t,length" (CR LF),
// plain decimal numbers of 32 bits, a lane from 0 to 5.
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

// The work a recovery file's bytes hold; false with why when they are not what the editor writes.
bool ReadRecoveryText(const std::string& bytes, RecoveredWork* work, std::string* why) {
  if (bytes.empty()) {
    *why = "it is empty";
    return false;
  }
  if (bytes.size() > kMaxRecoveryBytes) {
    *why = "it is larger than any chart the editor writes (over " +
           std::to_string(kMaxRecoveryBytes) + " bytes)";
    return false;
  }
  if (bytes.back() != '\n') {
    *why = "its last line is cut off";
    return false;
  }
  std::size_t start = 0;
  std::size_t chartEnd = bytes.size();
  for (int line = 1; start < bytes.size(); line++) {
    const std::size_t end = bytes.find('\n', start);
    bool ok = false;
    if (bytes[start] == '#') {
      if (chartEnd == bytes.size()) chartEnd = start;
      std::string text = bytes.substr(start, end - start);
      if (!text.empty() && text.back() == '\r') text.pop_back();
      ok = ReadWorkLine(text, work);
    } else {
      // Chart lines come before the '#' lines.
      ok = chartEnd == bytes.size() && IsWrittenLevelLine(bytes, start, end);
    }
    if (!ok) {
      *why = "line " + std::to_string(line) + " is not a line the editor writes";
      return false;
    }
    start = end + 1;
  }
  work->chart = bytes.substr(0, chartEnd);
  if (!work->tempoLines.empty()) {
    auto map = std::make_shared<TempoMap>();
    std::string tempoWhy;
    if (!ReadTempoText(work->tempoLines, map.get(), &tempoWhy)) {
      *why = "its tempo lines are damaged (" + tempoWhy + ")";
      return false;
    }
    work->tempo = map;
  }
  return true;
}

// The text of the recovery file: the chart, the music's set and the config values.
std::string RecoveryText() {
  std::string text = FormatLevelText(editChart);
  text += std::string(kMusicLine) + " " + std::to_string(editorAssets.musicSet) + "\n";
  const GridSettings& g = gridSettings;
  text += std::string(kConfigLine);
  for (std::int32_t v :
       {CursorTime, g.beatsPerMeasure, g.offset, g.bpm, g.division, g.subDivision}) {
    text += " " + std::to_string(v);
  }
  text += "\n";
  if (g.tempo) {
    const std::string lines = FormatTempoText(*g.tempo);
    for (std::size_t at = 0; at < lines.size();) {
      std::size_t end = lines.find('\n', at);
      if (end == std::string::npos) end = lines.size();
      std::string line = lines.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      text += kTempoLine + line + "\n";
      at = end + 1;
    }
  } else if (FileExists(TempoFileName(SaveNumber))) {
    // Without this the recovered chart would take the set's map.
    text += std::string(kNoTempo) + "\n";
  }
  return kit::ToCrLf(text);
}

// Set n as a load reads it from disk (its level file, when there is one, and its config), which
// is what the work stays unsaved against; then the recovered chart, and the music and grid it
// was made with, when the file says them.
void RestoreRecovery(std::int32_t n, const std::string& name, const std::string& bytes,
                     const RecoveredWork& work) {
  ClearSelection();
  FocusIndex = 0;
  CursorTime = 0;
  ResumeTime = 0;
  LoadMusicOfSet(work.hasMusic ? work.music : n);
  ReadLevelOfSet(n);
  if (!ReadConfigOfSet(n)) gridSettings = GridSettings{};
  ReadTempoOfSet(n);
  LoadNumber = n;
  SaveNumber = n;
  ChartLoaded();
  ReadLevelText(work.chart, &editChart);
  if (work.hasConfig) {
    CursorTime = work.cursor;
    ResumeTime = work.cursor;
    std::shared_ptr<const TempoMap> map = gridSettings.tempo;
    gridSettings = work.grid;
    gridSettings.tempo = map;
  }
  // The map the work was made with; a file without one keeps the set's own.
  if (work.tempo) gridSettings.tempo = work.tempo;
  if (work.tempoNone) gridSettings.tempo = nullptr;
  ClearSelection();
  FocusIndex = 0;
  ForgetEditHistory();
  // The file stays this run's recovery file until a save or a clean exit.
  recovery.name = name;
  recovery.bytes = bytes;
}

bool IsLeft(const std::string& name) {
  return std::find(recovery.left.begin(), recovery.left.end(), name) != recovery.left.end();
}

// A save's temporary file: the target's name, ".tmp" and six letters or digits.
bool IsRecoveryTemp(const std::string& name) {
  const std::size_t mark = name.rfind(kTempMark);
  if (mark == std::string::npos || name.size() != mark + std::strlen(kTempMark) + kTempLetters) {
    return false;
  }
  if (RecoveryNumber(name.substr(0, mark)) < 0) return false;
  for (std::size_t i = mark + std::strlen(kTempMark); i < name.size(); i++) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
      return false;
    }
  }
  return true;
}

// What a recovery write killed midway left behind. One written this moment may be another
// editor's save in progress: only those older than any save takes are removed.
void RemoveLeftoverTemps() {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  for (const kit::DirEntry& entry : kit::ListFolder(".")) {
    if (entry.isDir || !IsRecoveryTemp(entry.name)) continue;
    std::int64_t writtenAt = 0;
    if (!kit::GetFileTime(entry.name.c_str(), &writtenAt)) continue;
    if (now - writtenAt < kLeftoverNanoseconds) continue;
    if (kit::RemoveFile(entry.name.c_str())) {
      std::fprintf(stderr, "KestruneScoreMaker: removed %s, left by a recovery write cut short\n",
                   entry.name.c_str());
    }
  }
}

}  // namespace

std::string RecoveryFileName(std::int32_t number) {
  return NumberedName("Level%d.recover.txt", number);
}

bool WriteRecoveryFile() {
  const std::string name = RecoveryFileName(SaveNumber);
  if (IsLeft(name)) {
    if (!recovery.toldLeft) {
      std::fprintf(stderr,
                   "KestruneScoreMaker: %s holds the unsaved work of an earlier run, left for "
                   "later; this run's changes are not written over it\n",
                   name.c_str());
    }
    recovery.toldLeft = true;
    return false;
  }
  const std::string bytes = RecoveryText();
  if (name == recovery.name && bytes == recovery.bytes && FileExists(name)) return true;
  if (!kit::WriteFileAtomic(name.c_str(), bytes)) {
    std::fprintf(stderr, "KestruneScoreMaker: cannot write the recovery file %s: %s\n",
                 name.c_str(), WhyNotWritten(name.c_str(), bytes.size()).en.c_str());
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
  recovery.name.clear();
  recovery.bytes.clear();
}

bool CheckRecoveryText(const std::string& bytes, std::string* why) {
  RecoveredWork work;
  return ReadRecoveryText(bytes, &work, why);
}

void OfferRecovery() {
  RemoveLeftoverTemps();
  // Every recovery file with work that may be lost, in name order.
  struct Offer {
    std::string name;
    std::int32_t n = 0;
    std::string bytes;
    RecoveredWork work;
  };
  std::vector<Offer> offers;
  for (const kit::DirEntry& entry : kit::ListFolder(".")) {
    const std::int32_t n = RecoveryNumber(entry.name);
    if (entry.isDir || n < 0) continue;
    const std::string level = NumberedName("Level%d.txt", n);
    std::int64_t recoveredAt = 0;
    std::int64_t savedAt = 0;
    if (!kit::GetFileTime(entry.name.c_str(), &recoveredAt)) continue;
    // The level file was saved after the recovery file was written: nothing is lost.
    if (kit::GetFileTime(level.c_str(), &savedAt) && savedAt >= recoveredAt) continue;
    Offer offer;
    offer.name = entry.name;
    offer.n = n;
    std::string why;
    // One byte more than the largest file it can be tells a larger one, whatever its size.
    if (!kit::ReadFileHead(entry.name.c_str(), kMaxRecoveryBytes + 1, &offer.bytes)) {
      why = "it cannot be read";
    } else {
      ReadRecoveryText(offer.bytes, &offer.work, &why);
    }
    if (!why.empty()) {
      std::fprintf(stderr, "KestruneScoreMaker: %s is not offered: %s\n", entry.name.c_str(),
                   why.c_str());
      continue;
    }
    offers.push_back(std::move(offer));
  }
  bool restored = false;
  for (const Offer& offer : offers) {
    // The chart holds one set; other recovery files wait for another start.
    if (restored) {
      recovery.left.push_back(offer.name);
      continue;
    }
    char question[512] = {};
    std::snprintf(question, sizeof question, kRecoverQuestion, offer.name.c_str());
    // A run that nobody answers (a script without an answer) leaves the file as it is.
    const kit::Answer answer = kit::AskYesNoCancel(question, kRecoverCaption, kit::AnswerCancel);
    if (answer == kit::AnswerNo) {
      kit::RemoveFile(offer.name.c_str());
    } else if (answer == kit::AnswerYes) {
      RestoreRecovery(offer.n, offer.name, offer.bytes, offer.work);
      restored = true;
    } else {
      recovery.left.push_back(offer.name);
    }
  }
}

bool BackUpLevelFile(const char* name, const std::string& newBytes, std::string* why) {
  if (!FileExists(name)) return true;
  std::string old;
  const std::string backup = std::string(name) + ".bak";
  std::string ja;
  std::string en;
  // A file larger than the readers look at is not copied: its size says so without a read, and
  // one byte more than they look at tells a file that grew since.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(kit::ResolvePath(name), error);
  const bool largeOnDisk = !error && size > kMaxChartFileBytes;
  const bool read = !largeOnDisk && kit::ReadFileHead(name, kMaxChartFileBytes + 1, &old);
  if (largeOnDisk || old.size() > kMaxChartFileBytes) {
    ja = std::string(name) + " が大きすぎます（" + std::to_string(kMaxChartFileBytes >> 20) +
         " MiB を超えています）";
    en = "it is larger than any level file the programs read (over " +
         std::to_string(kMaxChartFileBytes >> 20) + " MiB)";
  } else if (!read) {
    ja = std::string(name) + " を読めません";
    en = "it cannot be read";
  } else if (old == newBytes) {
    // Saving the same chart again keeps the backup of the version before it.
    return true;
  } else if (kit::WriteFileAtomic(backup.c_str(), old)) {
    return true;
  } else {
    const WriteProblem problem = WhyNotWritten(backup.c_str(), old.size());
    ja = problem.ja;
    en = problem.en;
  }
  std::fprintf(stderr, "KestruneScoreMaker: cannot keep %s as %s: %s\n", name, backup.c_str(),
               en.c_str());
  if (why) *why = ja;
  return false;
}

void ResetRecoveryState() { recovery = RecoveryState{}; }
