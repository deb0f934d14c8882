// settings.cpp -- reads and writes Setting.txt: the window mode and the sound volume.
#include <cstdint>
#include <cstdio>
#include <string>

#include "shell/shell.h"

GameSettings Settings;

namespace {

constexpr const char* kSettingsPath = "Setting.txt";
// Two short lines; the rest of a larger file is never read.
constexpr std::size_t kSettingsFileBytes = 65536;
constexpr const char* kSettingsWhat = "the window mode and volume";

// The two comments in Shift-JIS: "//0:ウィンドウ　1:フルスクリーン" and "//音量0~255".
constexpr const char* kModeComment =
    "//0:\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x81\x40"
    "1:\x83\x74\x83\x8b\x83\x58\x83\x4e\x83\x8a\x81\x5b\x83\x93";
constexpr const char* kVolumeComment =
    "//\x89\xb9\x97\xca"
    "0~255";

}  // namespace

void ParseSettings(const std::string& bytes, GameSettings* out) {
  std::size_t pos = 0;
  // A byte 255 ends the file like its real end does. A CR LF pair reads as its LF, so that a file
  // reads the same whichever line ends it was saved with (a blank first line included).
  auto next = [&]() -> int {
    if (pos < bytes.size() && bytes[pos] == '\r' && pos + 1 < bytes.size() &&
        bytes[pos + 1] == '\n')
      pos++;
    if (pos >= bytes.size()) return -1;
    const int c = static_cast<unsigned char>(bytes[pos++]);
    return c == 255 ? -1 : c;
  };
  const int first = next();
  out->windowed = first == '0' ? 1 : 0;
  int c = next();
  while (c != -1 && c != '\n') c = next();
  if (c == '\n') {
    std::int64_t volume = 0;
    bool overflowed = false;
    c = next();
    while (c >= '0' && c <= '9') {
      // A run too long for 32 bits counts as overflowed and ends as 0.
      if (!overflowed) {
        volume = volume * 10 + (c - '0');
        if (volume > kLargestValue) overflowed = true;
      }
      c = next();
    }
    out->volume = overflowed ? 0 : static_cast<std::int32_t>(volume);
  }
  if (out->volume < 0) out->volume = 0;
}

std::string FormatSettings(const GameSettings& s) {
  char text[128] = {};
  std::snprintf(text, sizeof text, "%d\t%s\n%d\t%s", s.windowed == 1 ? 0 : 1, kModeComment,
                static_cast<int>(s.volume), kVolumeComment);
  return text;
}

std::string DefaultSettingsText() {
  GameSettings defaults;
  return FormatSettings(defaults);
}

void ReadSettings() {
  std::string bytes;
  if (kit::ReadFileHead(kSettingsPath, kSettingsFileBytes, &bytes)) {
    ParseSettings(bytes, &Settings);
    return;
  }
  // No file (or none readable): the defaults stand and a default file is made for the user.
  Settings.windowed = 1;
  SaveFile(kSettingsPath, kit::ToCrLf(DefaultSettingsText()), kSettingsWhat);
}

bool WriteSettings() {
  return SaveFile(kSettingsPath, kit::ToCrLf(FormatSettings(Settings)), kSettingsWhat);
}
