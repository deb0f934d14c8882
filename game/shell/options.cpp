// options.cpp -- reads and writes Options.txt: the player's offsets, play keys and pad inputs,
// judgement moment, the play's hit-error bar, scroll time and the kind of rate
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell/shell.h"

PlayerOptions Options;
std::string OptionsKeptLines;
bool OptionsToSave = false;
bool OptionsReadWhole = true;

namespace {

constexpr const char* kOptionsPath = "Options.txt";
// A few short lines; a larger file is read only in part, and never rewritten.
constexpr std::size_t kOptionsFileBytes = 65536;
constexpr const char* kOptionsWhat = "the options";

constexpr const char* kAudioOffsetName = "audio_offset_ms";
constexpr const char* kVisualOffsetName = "visual_offset_ms";
constexpr const char* kKeyNames[kButtonCount] = {"key1", "key2", "key3", "key4", "key5"};
constexpr const char* kJudgeName = "judge_at";
constexpr const char* kLibraryName = "library";
constexpr const char* kHitErrorBarName = "hit_error_bar";
constexpr const char* kScrollName = "scroll_ms";
constexpr const char* kPitchName = "pitch";
constexpr const char* kPadNames[kButtonCount] = {"pad1", "pad2", "pad3", "pad4", "pad5"};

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

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string Trimmed(const std::string& text) {
  std::size_t from = 0, to = text.size();
  while (from < to && IsBlank(text[from])) from++;
  while (to > from && IsBlank(text[to - 1])) to--;
  return text.substr(from, to - from);
}

// ASCII letters in lower case; other bytes (Shift-JIS, UTF-8) as they are.
std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// The settings the file names, so that one named twice is said once and written once.
enum SettingSeen : int {
  SeenAudio,
  SeenVisual,
  SeenKey1,
  SeenJudge = SeenKey1 + kButtonCount,
  SeenLibrary,
  SeenHitErrorBar,
  SeenScroll,
  SeenPitch,
  SeenPad1,
  kSettingsSeen = SeenPad1 + kButtonCount
};

// A "padN=INPUT" line: the button's pad input, or none (and the line kept behind a '#') when
// the input is no pad's. False for a line of another name.
template <typename See, typename Refuse>
bool ParsePadLine(const std::string& name, const std::string& value, const std::string& line,
                  PlayerOptions* o, See see, Refuse refuse) {
  for (int b = 0; b < kButtonCount; ++b) {
    if (name != kPadNames[b]) continue;
    see(SeenPad1 + b, name);
    o->pads[b] = kit::PadInputFromName(value.c_str());
    if (o->pads[b] == 0) {
      refuse(line, name + "=" + value + " is not a pad input (a, dpup, leftx+, button3, axis1-, " +
                       "hat0up ...), no pad input used");
    }
    return true;
  }
  return false;
}

// Two buttons cannot share a pad input: the later button loses it, its line kept behind a '#'.
void DropSharedPads(PlayerOptions* o, std::string* kept, std::string* problems) {
  for (int b = 1; b < kButtonCount; ++b) {
    for (int a = 0; a < b && o->pads[b] != 0; ++a) {
      if (o->pads[a] != o->pads[b]) continue;
      const std::string input = kit::PadInputName(o->pads[b]);
      *kept += std::string("# ") + kPadNames[b] + "=" + input + "\n";
      AddProblem(problems, std::string(kPadNames[b]) + "=" + input + " is " + kPadNames[a] +
                               "'s too, no pad input used");
      o->pads[b] = 0;
    }
  }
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
  bool seen[kSettingsSeen] = {};
  // A setting the file names twice: the later line counts, and the file holds it once again.
  auto see = [&](int which, const std::string& name) {
    if (seen[which]) AddProblem(problems, name + " is given twice, the later line used");
    seen[which] = true;
  };
  // A refused line stays in the file behind a '#', so nothing the player wrote is lost.
  auto refuse = [&](const std::string& line, const std::string& why) {
    *kept += "# " + line + "\n";
    AddProblem(problems, why);
  };
  std::size_t start = bytes.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = Trimmed(bytes.substr(start, end - start));
    start = end + 1;
    if (line.empty()) continue;
    // The player's own notes are kept as they are.
    if (line[0] == '#') {
      *kept += line + "\n";
      continue;
    }
    const std::size_t eq = line.find('=');
    const std::string name = Lowered(Trimmed(eq == std::string::npos ? line : line.substr(0, eq)));
    const std::string value =
        eq == std::string::npos ? std::string() : Trimmed(line.substr(eq + 1));
    if (name == kAudioOffsetName || name == kVisualOffsetName) {
      const bool audio = name == kAudioOffsetName;
      see(audio ? SeenAudio : SeenVisual, name);
      int* field = audio ? &o.audioOffsetMs : &o.visualOffsetMs;
      if (!ParseOffset(value, field)) {
        *field = 0;
        refuse(line, name + "=" + value + " is not a whole number of ms from -" +
                         std::to_string(kMaxOffsetMs) + " to " + std::to_string(kMaxOffsetMs) +
                         ", 0 used");
      }
      continue;
    }
    if (name == kJudgeName) {
      see(SeenJudge, name);
      const std::string word = Lowered(value);
      if (word == "frame" || word == "press") {
        o.judgeAtPress = word == "press";
      } else {
        o.judgeAtPress = false;
        refuse(line, name + "=" + value + " is neither frame nor press, frame used");
      }
      continue;
    }
    if (name == kLibraryName) {
      see(SeenLibrary, name);
      const std::string word = Lowered(value);
      o.libraryAll = word == "all";
      if (word != "all" && word != "16")
        refuse(line, name + "=" + value + " is neither 16 nor all, 16 used");
      continue;
    }
    if (name == kHitErrorBarName) {
      see(SeenHitErrorBar, name);
      const std::string word = Lowered(value);
      o.hitErrorBar = word == "on";
      if (word != "on" && word != "off") {
        refuse(line, name + "=" + value + " is neither on nor off, off used");
      }
      continue;
    }
    if (name == kScrollName) {
      see(SeenScroll, name);
      char* after = nullptr;
      const long v = value.size() <= 8 ? std::strtol(value.c_str(), &after, 10) : -1;
      const bool whole = !value.empty() && after != nullptr && *after == '\0';
      if (whole && (v == 0 || (v >= kMinScrollMs && v <= kMaxScrollMs))) {
        o.scrollMs = static_cast<int>(v);
      } else {
        o.scrollMs = 0;
        refuse(line, name + "=" + value + " is neither 0 nor a whole number of ms from " +
                         std::to_string(kMinScrollMs) + " to " + std::to_string(kMaxScrollMs) +
                         ", 0 used");
      }
      continue;
    }
    if (name == kPitchName) {
      see(SeenPitch, name);
      const std::string word = Lowered(value);
      o.pitchKept = word == "kept";
      if (word != "kept" && word != "rate") {
        refuse(line, name + "=" + value + " is neither rate nor kept, rate used");
      }
      continue;
    }
    bool isKey = false;
    for (int b = 0; b < kButtonCount; ++b) {
      if (name != kKeyNames[b]) continue;
      isKey = true;
      see(SeenKey1 + b, name);
      const int code = kit::ScanCodeFromName(value.c_str());
      if (KeyRefusedForPlay(code)) {
        o.keys[b] = kDefaultPlayKeys[b];
        refuse(line, name + "=" + value + " is not a key a button can have, " +
                         kit::KeyNameOf(kDefaultPlayKeys[b]) + " used");
      } else {
        o.keys[b] = code;
      }
    }
    if (isKey) continue;
    if (ParsePadLine(name, value, line, &o, see, refuse)) continue;
    // Lines of another version of the game are kept as they are.
    *kept += line + "\n";
    AddProblem(problems, "unknown line \"" + line + "\" kept");
  }
  DropSharedPads(&o, kept, problems);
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
  if (o.hitErrorBar) text += std::string(kHitErrorBarName) + "=on\n";
  // Written once set, so that a file of the song's own speed reads as it always has.
  if (o.scrollMs != 0) text += std::string(kScrollName) + "=" + std::to_string(o.scrollMs) + "\n";
  if (o.pitchKept) text += std::string(kPitchName) + "=kept\n";
  // Pad inputs are written only for the buttons that have one: a keyboard player's file stays.
  for (int b = 0; b < kButtonCount; ++b) {
    const std::string pad = kit::PadInputName(o.pads[b]);
    if (!pad.empty()) text += std::string(kPadNames[b]) + "=" + pad + "\n";
  }
  return text + kept;
}

void ReadOptions() {
  std::string bytes;
  OptionsReadWhole = true;
  // No file: the defaults, and no file until the player changes something.
  if (!kit::ReadFileHead(kOptionsPath, kOptionsFileBytes + 1, &bytes)) return;
  std::string problems;
  if (bytes.size() > kOptionsFileBytes) {
    // Only the whole lines of the head count, and the file is never written over: its rest
    // would be lost.
    bytes.resize(kOptionsFileBytes);
    bytes.resize(bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1);
    OptionsReadWhole = false;
    AddProblem(&problems, "longer than " + std::to_string(kOptionsFileBytes / 1024) +
                              " KB: only its start is read, and it is never rewritten");
  }
  std::string parseProblems;
  Options = ParseOptions(bytes, &OptionsKeptLines, &parseProblems);
  if (!parseProblems.empty()) AddProblem(&problems, parseProblems);
  OptionsToSave = OptionsReadWhole;
  if (!problems.empty()) {
    std::fprintf(stderr, "kestrune: %s: %s\n", kOptionsPath, problems.c_str());
    ShowOptionsProblems(problems);
  }
}

bool WriteOptions() {
  if (!OptionsToSave) return true;
  if (!OptionsReadWhole) {
    ReportFailedSave(kOptionsPath, kOptionsWhat,
                     "longer than 64 KB, it is never rewritten: shorten it by hand");
    return false;
  }
  return SaveFile(kOptionsPath, kit::ToCrLf(FormatOptions(Options, OptionsKeptLines)),
                  kOptionsWhat);
}

const char* PlayKeyName(int button) {
  const char* name = kit::KeyNameOf(Options.keys[button]);
  return name ? name : "?";
}

std::string PlayPadName(int button) { return kit::PadInputName(Options.pads[button]); }

bool IsPlayKeyBound(int scanCode) {
  for (int b = 0; b < kButtonCount; ++b) {
    if (Options.keys[b] == scanCode) return true;
  }
  return false;
}
