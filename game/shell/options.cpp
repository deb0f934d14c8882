// options.cpp -- reads and writes Options.txt: the player's offsets, play keys and judgement moment
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/shell.h"

PlayerOptions Options;
std::string OptionsKeptLines;
bool OptionsToSave = false;

namespace {

constexpr const char* kOptionsPath = "Options.txt";
// A few short lines; the rest of a larger file is never read.
constexpr std::size_t kOptionsFileBytes = 65536;

constexpr const char* kAudioOffsetName = "audio_offset_ms";
constexpr const char* kVisualOffsetName = "visual_offset_ms";
constexpr const char* kKeyNames[kButtonCount] = {"key1", "key2", "key3", "key4", "key5"};
constexpr const char* kJudgeName = "judge_at";
constexpr const char* kLibraryName = "library";

// Whole milliseconds with an optional sign, within the offset bounds.
bool ParseOffset(const std::string& value, int* out) {
  if (value.empty() || value.size() > 8) return false;
  char* end = nullptr;
  const long v = std::strtol(value.c_str(), &end, 10);
  if (*end != '\0' || v < -kMaxOffsetMs || v > kMaxOffsetMs) return false;
  *out = static_cast<int>(v);
  return true;
}

void AddProblem(std::string* problems, const std::string& what) {
  if (!problems->empty()) *problems += "; ";
  *problems += what;
}

}  // namespace

bool KeyRefusedForPlay(int scanCode) {
  return scanCode <= 0 || scanCode >= kit::kKeyCount || scanCode == kit::KeyEscape ||
         scanCode == kit::KeyF12 || scanCode == kit::KeyTab || kit::KeyNameOf(scanCode) == nullptr;
}

PlayerOptions ParseOptions(const std::string& bytes, std::string* kept, std::string* problems) {
  PlayerOptions o;
  kept->clear();
  problems->clear();
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    const std::string name = eq == std::string::npos ? line : line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    if (name == kAudioOffsetName || name == kVisualOffsetName) {
      int* field = name == kAudioOffsetName ? &o.audioOffsetMs : &o.visualOffsetMs;
      if (!ParseOffset(value, field)) {
        *field = 0;
        AddProblem(problems, name + "=" + value + " is not a whole number of ms from -" +
                                 std::to_string(kMaxOffsetMs) + " to " +
                                 std::to_string(kMaxOffsetMs) + ", 0 used");
      }
      continue;
    }
    if (name == kJudgeName) {
      if (value == "frame" || value == "press") {
        o.judgeAtPress = value == "press";
      } else {
        o.judgeAtPress = false;
        AddProblem(problems, name + "=" + value + " is neither frame nor press, frame used");
      }
      continue;
    }
    if (name == kLibraryName) {
      o.libraryAll = value == "all";
      if (value != "all" && value != "16")
        AddProblem(problems, name + "=" + value + " is neither 16 nor all, 16 used");
      continue;
    }
    bool isKey = false;
    for (int b = 0; b < kButtonCount; ++b) {
      if (name != kKeyNames[b]) continue;
      isKey = true;
      const int code = kit::ScanCodeFromName(value.c_str());
      if (KeyRefusedForPlay(code)) {
        o.keys[b] = kDefaultPlayKeys[b];
        AddProblem(problems, name + "=" + value + " is not a key a button can have, " +
                                 kit::KeyNameOf(kDefaultPlayKeys[b]) + " used");
      } else {
        o.keys[b] = code;
      }
    }
    if (isKey) continue;
    // Lines of another version of the game are kept as they are.
    *kept += line + "\n";
    AddProblem(problems, "unknown line \"" + line + "\" kept");
  }
  for (int a = 0; a < kButtonCount; ++a) {
    for (int b = a + 1; b < kButtonCount; ++b) {
      if (o.keys[a] != o.keys[b]) continue;
      AddProblem(problems, std::string("two buttons on ") + kit::KeyNameOf(o.keys[a]) +
                               ", the keys D F J K L used");
      for (int k = 0; k < kButtonCount; ++k) o.keys[k] = kDefaultPlayKeys[k];
      return o;
    }
  }
  return o;
}

std::string FormatOptions(const PlayerOptions& o, const std::string& kept) {
  std::string text;
  text += std::string(kAudioOffsetName) + "=" + std::to_string(o.audioOffsetMs) + "\n";
  text += std::string(kVisualOffsetName) + "=" + std::to_string(o.visualOffsetMs) + "\n";
  for (int b = 0; b < kButtonCount; ++b) {
    const char* key = kit::KeyNameOf(o.keys[b]);
    text +=
        std::string(kKeyNames[b]) + "=" + (key ? key : kit::KeyNameOf(kDefaultPlayKeys[b])) + "\n";
  }
  text += std::string(kJudgeName) + "=" + (o.judgeAtPress ? "press" : "frame") + "\n";
  // Written only when set, so that the file of a player who never chose it stays as it was.
  if (o.libraryAll) text += std::string(kLibraryName) + "=all\n";
  return text + kept;
}

void ReadOptions() {
  std::string bytes;
  // No file: the defaults, and no file until the player changes something.
  if (!kit::ReadFileHead(kOptionsPath, kOptionsFileBytes, &bytes)) return;
  std::string problems;
  Options = ParseOptions(bytes, &OptionsKeptLines, &problems);
  OptionsToSave = true;
  if (!problems.empty()) std::fprintf(stderr, "kestrune: %s: %s\n", kOptionsPath, problems.c_str());
}

void WriteOptions() {
  if (!OptionsToSave) return;
  kit::WriteFileAtomic(kOptionsPath, kit::ToCrLf(FormatOptions(Options, OptionsKeptLines)));
}

const char* PlayKeyName(int button) {
  const char* name = kit::KeyNameOf(Options.keys[button]);
  return name ? name : "?";
}
