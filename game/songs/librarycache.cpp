// librarycache.cpp -- the library's cache file: every song's settings, note counts, scores, plays
// and stamps, one line a song, checked whole before anything of it is used
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit.h"
#include "songs/songs.h"

namespace {

constexpr const char* kCacheMagic = "KestruneSongLibrary";
// Ten thousand songs take about two megabytes; a cache past this is no cache of ours.
constexpr std::size_t kLargestCache = std::size_t{256} << 20;
// Text fields, then the numbers: 4 scalars, 6 groups of one a level, 4 more scalars, the credit.
constexpr int kTextFields = 4;
constexpr int kNumberFields = 3 + 6 * kLevelCount + 4 + 1;

std::uint64_t Fnv(const char* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (std::size_t k = 0; k < size; ++k)
    hash = (hash ^ static_cast<unsigned char>(data[k])) * 1099511628211ULL;
  return hash;
}

// Tabs, line ends and every other control byte, and the escape itself, as %XX.
void AddText(std::string* line, const std::string& text) {
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || byte == '%') {
      char escaped[4] = {};
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      *line += escaped;
    } else {
      line->push_back(c);
    }
  }
  line->push_back('\t');
}

bool HexDigit(char c, int* v) {
  if (c >= '0' && c <= '9')
    *v = c - '0';
  else if (c >= 'A' && c <= 'F')
    *v = c - 'A' + 10;
  else
    return false;
  return true;
}

bool ReadText(const std::string& field, std::string* out) {
  out->clear();
  for (std::size_t k = 0; k < field.size(); ++k) {
    if (field[k] != '%') {
      out->push_back(field[k]);
      continue;
    }
    int high = 0, low = 0;
    if (k + 2 >= field.size() || !HexDigit(field[k + 1], &high) || !HexDigit(field[k + 2], &low))
      return false;
    out->push_back(static_cast<char>(high * 16 + low));
    k += 2;
  }
  return true;
}

bool ReadNumber(const std::string& field, std::int64_t* out) {
  if (field.empty() || field.size() > 20) return false;
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(field.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    if (tab == std::string::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

void PutNumber(std::string* line, std::int64_t v, bool last) {
  *line += std::to_string(v);
  line->push_back(last ? '\n' : '\t');
}

bool SongFromLine(const std::string& line, LibrarySong* s) {
  const std::vector<std::string> f = SplitTabs(line);
  if (f.size() != static_cast<std::size_t>(kTextFields + kNumberFields)) return false;
  if (!ReadText(f[0], &s->folder) || !ReadText(f[1], &s->pack) || !ReadText(f[2], &s->title) ||
      !ReadText(f[3], &s->composer))
    return false;
  if (s->folder.empty() || s->folder.size() > kLongestLibraryFolder) return false;
  std::int64_t v[kNumberFields] = {};
  for (int k = 0; k < kNumberFields; ++k)
    if (!ReadNumber(f[kTextFields + k], &v[k])) return false;
  int at = 0;
  auto small = [&v, &at](std::int32_t* field) {
    const std::int64_t x = v[at++];
    if (x < INT32_MIN || x > INT32_MAX) return false;
    *field = static_cast<std::int32_t>(x);
    return true;
  };
  bool ok = small(&s->bpm) && small(&s->lengthSeconds) && small(&s->chartOffset);
  for (std::int32_t* group :
       {s->stars, s->speed, s->clearRate, s->noteCount, s->bestScore, s->playCount})
    for (int r = 0; r < kLevelCount; ++r) ok = ok && small(&group[r]);
  s->lastPlayed = v[at++];
  s->added = v[at++];
  s->folderTime = v[at++];
  s->filesStamp = v[at++];
  const std::int64_t credit = v[at++];
  s->hasCredit = credit == 1;
  return ok && (credit == 0 || credit == 1);
}

}  // namespace

std::string FormatLibraryCache(const std::vector<LibrarySong>& songs) {
  std::string text = std::string(kCacheMagic) + "\t" + std::to_string(kLibraryCacheVersion) + "\n";
  for (const LibrarySong& s : songs) {
    std::string line;
    AddText(&line, s.folder);
    AddText(&line, s.pack);
    AddText(&line, s.title);
    AddText(&line, s.composer);
    for (std::int32_t v : {s.bpm, s.lengthSeconds, s.chartOffset}) PutNumber(&line, v, false);
    for (const std::int32_t* group :
         {s.stars, s.speed, s.clearRate, s.noteCount, s.bestScore, s.playCount})
      for (int r = 0; r < kLevelCount; ++r) PutNumber(&line, group[r], false);
    for (std::int64_t v : {s.lastPlayed, s.added, s.folderTime, s.filesStamp})
      PutNumber(&line, v, false);
    PutNumber(&line, s.hasCredit ? 1 : 0, true);
    text += line;
  }
  char end[64] = {};
  std::snprintf(end, sizeof end, "end\t%zu\t%016" PRIx64 "\n", songs.size(),
                Fnv(text.data(), text.size()));
  return text + end;
}

bool ParseLibraryCache(const std::string& bytes, std::vector<LibrarySong>* songs,
                       std::string* problem) {
  songs->clear();
  problem->clear();
  const std::size_t firstEnd = bytes.find('\n');
  const std::vector<std::string> head =
      SplitTabs(bytes.substr(0, firstEnd == std::string::npos ? 0 : firstEnd));
  if (firstEnd == std::string::npos || head.size() != 2 || head[0] != kCacheMagic) {
    *problem = "it is not a song library cache of this game";
    return false;
  }
  std::int64_t version = 0;
  if (!ReadNumber(head[1], &version) || version < 1) {
    *problem = "it is damaged";
    return false;
  }
  if (version > kLibraryCacheVersion) {
    *problem = "a newer version of the game wrote it";
    return false;
  }
  // The last line holds the count and a checksum of everything before it.
  const std::size_t lastStart =
      bytes.size() >= 2 ? bytes.rfind('\n', bytes.size() - 2) : std::string::npos;
  if (bytes.empty() || bytes.back() != '\n' || lastStart == std::string::npos ||
      lastStart < firstEnd) {
    *problem = "it is damaged (cut short)";
    return false;
  }
  const std::vector<std::string> end =
      SplitTabs(bytes.substr(lastStart + 1, bytes.size() - lastStart - 2));
  char sum[32] = {};
  std::snprintf(sum, sizeof sum, "%016" PRIx64, Fnv(bytes.data(), lastStart + 1));
  std::int64_t count = 0;
  if (end.size() != 3 || end[0] != "end" || !ReadNumber(end[1], &count) || end[2] != sum) {
    *problem = "it is damaged (its checksum does not match)";
    return false;
  }
  std::size_t start = firstEnd + 1;
  while (start <= lastStart) {
    const std::size_t lineEnd = bytes.find('\n', start);
    LibrarySong song;
    if (!SongFromLine(bytes.substr(start, lineEnd - start), &song)) {
      songs->clear();
      *problem = "it is damaged (a line does not read)";
      return false;
    }
    songs->push_back(std::move(song));
    start = lineEnd + 1;
  }
  if (static_cast<std::int64_t>(songs->size()) != count) {
    songs->clear();
    *problem = "it is damaged (songs are missing)";
    return false;
  }
  return true;
}

bool ReadLibraryCache(std::vector<LibrarySong>* songs, std::string* problem) {
  songs->clear();
  problem->clear();
  std::string bytes;
  if (!kit::ReadFileHead(kLibraryCachePath, kLargestCache, &bytes)) return false;
  return ParseLibraryCache(bytes, songs, problem);
}

bool WriteLibraryCache(const std::vector<LibrarySong>& songs) {
  return kit::WriteFileAtomic(kLibraryCachePath, FormatLibraryCache(songs));
}
