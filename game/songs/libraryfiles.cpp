// libraryfiles.cpp -- the library's own files: the favourites in the data folder and each song's
// plays beside its ranking
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "kit.h"
#include "songs/songs.h"

namespace {

constexpr std::size_t kFavouritesBytes = std::size_t{16} << 20;
// Years of daily play stay far below this; a larger file is read no further.
constexpr std::size_t kPlaysFileBytes = std::size_t{4} << 20;

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// "2027-01-04T22:50:00Z" as seconds since 1970; false for anything else.
bool ReadMoment(const std::string& text, std::int64_t* when) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char zone = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &zone) !=
          7 ||
      zone != 'Z' || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
    return false;
  std::tm t = {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  *when = static_cast<std::int64_t>(timegm(&t));
  return true;
}

std::string Moment(std::int64_t when, const char* format) {
  const std::time_t t = static_cast<std::time_t>(when);
  std::tm parts = {};
  gmtime_r(&t, &parts);
  char text[32] = {};
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

}  // namespace

std::vector<std::string> ReadFavourites() {
  std::string bytes;
  if (!kit::ReadFileHead(kFavouritesPath, kFavouritesBytes, &bytes)) return {};
  std::vector<std::string> folders;
  for (std::string line : Lines(bytes)) {
    // Written with the slash of the system's paths; kept with the game's own separator.
    for (char& c : line)
      if (c == '/') c = '\\';
    folders.push_back(line);
  }
  return folders;
}

bool WriteFavourites(const std::vector<std::string>& folders) {
  std::string text;
  for (std::string folder : folders) {
    for (char& c : folder)
      if (c == '\\') c = '/';
    text += folder + "\n";
  }
  return kit::WriteFileAtomic(kFavouritesPath, text);
}

void ReadPlays(const std::string& bytes, std::int32_t (&counts)[kLevelCount],
               std::int64_t* lastPlayed) {
  for (std::int32_t& c : counts) c = 0;
  *lastPlayed = 0;
  for (const std::string& line : Lines(bytes)) {
    const std::size_t space = line.find(' ');
    std::int64_t when = 0;
    int level = 0;
    // A line that does not read is passed over; the others still count.
    if (space == std::string::npos || !ReadMoment(line.substr(0, space), &when) ||
        std::sscanf(line.c_str() + space, " level=%d", &level) != 1 || level < 1 ||
        level > kLevelCount)
      continue;
    if (counts[level - 1] < INT32_MAX) ++counts[level - 1];
    if (when > *lastPlayed) *lastPlayed = when;
  }
}

bool RecordPlay(const std::string& folder, int level, std::int32_t score, std::int64_t when) {
  const std::string path = "Musics\\" + folder + "\\" + kPlaysFileName;
  std::string bytes;
  kit::ReadFileHead(path.c_str(), kPlaysFileBytes, &bytes);
  if (!bytes.empty() && bytes.back() != '\n') bytes += "\n";
  bytes += Moment(when, "%Y-%m-%dT%H:%M:%SZ") + " level=" + std::to_string(level + 1) +
           " score=" + std::to_string(score) + "\n";
  return kit::WriteFileAtomic(path.c_str(), bytes);
}

std::string PlayDate(std::int64_t when) { return Moment(when, "%Y-%m-%d"); }
