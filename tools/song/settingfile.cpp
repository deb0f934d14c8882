// settingfile.cpp -- writes a song's Setting.txt and changes single values in one, keeping every
// other byte of the file as it was
#include <algorithm>
#include <cstring>

#include "kit.h"
#include "song.h"

namespace songtool {
namespace {

// Finds, writes and replaces the values of a Setting.txt, which are known by their position in the
// file and not by their labels. One function records the byte range of each value, and the setter
// swaps just that range or appends missing lines. Five song values come first, then speed, star
// and clear for each level, so the index arithmetic, the labels and the writing order have to
// change together.
constexpr int kLeadingValues = 5;  // title, composer, tempo, length, offset
const char* const kLevelLabels[3] = {"Speed", "Star", "Clear"};

bool IsValidUtf8(const std::string& s) {
  // The kit's reading of text decides how the game shows it: what comes back unchanged is UTF-8.
  return kit::ToUtf8(s) == s;
}

std::string Label(int index) {
  static const char* const kLeading[kLeadingValues] = {"Title", "Composer", "BPM", "Time",
                                                       "Offset"};
  if (index < kLeadingValues) return kLeading[index];
  // Index 9 is 4 past the leading values: group 1 and remainder 1 give Star2.
  int group = (index - kLeadingValues) / 3;
  return std::string(kLevelLabels[(index - kLeadingValues) % 3]) + std::to_string(group + 1);
}

}  // namespace

// Levels count from 1: level 1 has its speed at 5, and level 4 has its clear rate at 16, the last
// of the 17 values.
int SpeedIndex(int level) { return kLeadingValues + (level - 1) * 3; }
int StarIndex(int level) { return kLeadingValues + (level - 1) * 3 + 1; }
int ClearIndex(int level) { return kLeadingValues + (level - 1) * 3 + 2; }

std::vector<SettingValueSpot> FindSettingValues(const std::string& bytes, int* stopLine) {
  std::vector<SettingValueSpot> spots;
  *stopLine = 0;
  std::size_t pos = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int line = 1;
  while (static_cast<int>(spots.size()) < kSettingValues) {
    // Everything up to the next "=" is label, blank lines and comments.
    while (pos < bytes.size() && bytes[pos] != '=' && bytes[pos] != '\xFF') {
      if (bytes[pos] == '\n') line++;
      pos++;
    }
    if (pos >= bytes.size() || bytes[pos] == '\xFF') break;
    SettingValueSpot spot;
    spot.line = line;
    // Only the first = on a line separates, so Title=A=B holds A=B.
    spot.begin = ++pos;
    while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\xFF') pos++;
    spot.end = pos;
    // The CR stays outside the value, so replacing the value keeps the line end.
    if (spot.end > spot.begin && bytes[spot.end - 1] == '\r') spot.end--;
    spots.push_back(spot);
    if (pos < bytes.size() && bytes[pos] == '\n') {
      line++;
      pos++;
    }
  }
  // Searches the whole file, so stopLine can be set even when all values were found before that
  // byte.
  std::size_t stop = bytes.find('\xFF');
  if (stop != std::string::npos) {
    *stopLine = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + stop, '\n'));
  }
  return spots;
}

bool FitsShiftJis(const std::string& utf8) {
  std::string sjis = kit::ToCp932(utf8);
  return kit::ToUtf8(sjis) == utf8;
}

std::string TextValueProblem(const std::string& utf8, bool fileIsUtf8) {
  if (!IsValidUtf8(utf8)) return "is not valid UTF-8 text";
  for (unsigned char c : utf8) {
    if (c < 0x20 || c == 0x7F) return "holds a line break, tab or other control character";
  }
  // The limit counts bytes in the file's encoding: 25 full-width kana take 75 bytes in UTF-8 and
  // are refused, but 50 in Shift-JIS and pass.
  std::size_t bytes = fileIsUtf8 ? utf8.size() : kit::ToCp932(utf8).size();
  if (bytes > static_cast<std::size_t>(kSongTextBytes)) {
    return "is " + std::to_string(bytes) + " bytes in " + (fileIsUtf8 ? "UTF-8" : "Shift-JIS") +
           "; the game keeps only " + std::to_string(kSongTextBytes) + " bytes";
  }
  return "";
}

// Both texts share one encoding, so a single one that does not fit Shift-JIS puts the two of them
// in UTF-8.
std::string FormatSettingFile(const SongValues& v, bool* utf8) {
  *utf8 = !FitsShiftJis(v.title) || !FitsShiftJis(v.composer);
  auto text = [&](const std::string& s) { return *utf8 ? s : kit::ToCp932(s); };
  std::string out;
  auto line = [&out](const std::string& label, const std::string& value) {
    out += label + "=" + value + "\r\n";
  };
  line("Title", text(v.title));
  line("Composer", text(v.composer));
  line("BPM", std::to_string(v.bpm));
  line("Time", std::to_string(v.lengthSeconds));
  line("Offset", std::to_string(v.chartOffset));
  for (int l = 0; l < kLevels; l++) {
    line(Label(SpeedIndex(l + 1)), std::to_string(v.speed[l]));
    line(Label(StarIndex(l + 1)), std::to_string(v.stars[l]));
    line(Label(ClearIndex(l + 1)), std::to_string(v.clearRate[l]));
  }
  return out;
}

bool SetSettingValue(const std::string& bytes, int index, std::int32_t value, std::string* out,
                     std::string* error) {
  int stopLine = 0;
  std::vector<SettingValueSpot> spots = FindSettingValues(bytes, &stopLine);
  if (index < static_cast<int>(spots.size())) {
    const SettingValueSpot& s = spots[index];
    *out = bytes.substr(0, s.begin) + std::to_string(value) + bytes.substr(s.end);
    return true;
  }
  if (stopLine > 0) {
    *error = "holds the byte 0xFF on line " + std::to_string(stopLine) +
             ", where the game stops reading; remove it first";
    return false;
  }
  // Missing level values can be filled with defaults, but a title or tempo cannot, so a file short
  // of these five is refused.
  if (static_cast<int>(spots.size()) < kLeadingValues) {
    *error = "does not hold the title, composer, tempo, length and offset lines";
    return false;
  }
  // Levels the file leaves out are added unmade (no stars) with the usual speed and clear rate.
  *out = bytes;
  // Without this the first added label would join an unfinished last line and become part of its
  // value.
  if (!out->empty() && out->back() != '\n') *out += "\r\n";
  // Fills every position up to index, since a skipped line would shift the later values: with 8
  // values present, index 12 adds Speed2=100, Star2=0, Clear2=7000, Speed3=100 and then Star3 with
  // the new value.
  for (int i = static_cast<int>(spots.size()); i <= index; i++) {
    std::int32_t fill = (i - kLeadingValues) % 3 == 0   ? kDefaultSpeed
                        : (i - kLeadingValues) % 3 == 2 ? kDefaultClear
                                                        : 0;
    *out += Label(i) + "=" + std::to_string(i == index ? value : fill) + "\r\n";
  }
  return true;
}

}  // namespace songtool
