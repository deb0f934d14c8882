// songoffset.cpp -- each song's own audio offset, added to the player's, kept in SongOffsets.txt
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit.h"
#include "play/play.h"
#include "shell/shell.h"

namespace {

constexpr const char* kSongOffsetsPath = "SongOffsets.txt";
constexpr const char* kSongOffsetsWhat = "the songs' offsets";
constexpr std::size_t kSongOffsetsFileBytes = std::size_t{1} << 20;

std::vector<SongOffsetLine> table;
std::string keptLines;  // comments and refused lines, written back after the table
bool tableRead = false;
// A file longer than its read is never written over: its rest would be lost.
bool tableWritable = true;

// A folder name that a line cannot hold: it would read back as another.
bool FitsALine(const std::string& folder) {
  return !folder.empty() && folder.find_first_of("\t\r\n") == std::string::npos;
}

void ReadTable() {
  if (tableRead) return;
  tableRead = true;
  std::string bytes;
  if (!kit::ReadFileHead(kSongOffsetsPath, kSongOffsetsFileBytes + 1, &bytes)) return;
  if (bytes.size() > kSongOffsetsFileBytes) {
    bytes.resize(kSongOffsetsFileBytes);
    bytes.resize(bytes.rfind('\n') == std::string::npos ? 0 : bytes.rfind('\n') + 1);
    tableWritable = false;
    std::fprintf(stderr,
                 "kestrune: %s: longer than 1 MB: only its start is read, never rewritten\n",
                 kSongOffsetsPath);
  }
  int bad = 0;
  table = ParseSongOffsets(bytes, &keptLines, &bad);
  if (bad > 0) {
    std::fprintf(stderr,
                 "kestrune: %s: %d line(s) are not \"ms<TAB>folder\" with ms from -%d to %d: "
                 "not used, kept behind a '#'\n",
                 kSongOffsetsPath, bad, kMaxOffsetMs, kMaxOffsetMs);
  }
}

}  // namespace

std::vector<SongOffsetLine> ParseSongOffsets(const std::string& bytes, std::string* kept,
                                             int* bad) {
  std::vector<SongOffsetLine> lines;
  kept->clear();
  *bad = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line[0] == '#') {
      *kept += line + "\n";
      continue;
    }
    const std::size_t tab = line.find('\t');
    const std::string value = line.substr(0, tab);
    char* after = nullptr;
    const long ms = std::strtol(value.c_str(), &after, 10);
    const bool whole = !value.empty() && value.size() <= 8 && *after == '\0';
    if (tab == std::string::npos || !whole || ms < -kMaxOffsetMs || ms > kMaxOffsetMs ||
        !FitsALine(line.substr(tab + 1))) {
      ++*bad;
      *kept += "# " + line + "\n";
      continue;
    }
    const std::string folder = line.substr(tab + 1);
    // A folder named twice: the later line counts.
    auto same = std::find_if(lines.begin(), lines.end(),
                             [&](const SongOffsetLine& l) { return l.folder == folder; });
    if (same != lines.end()) {
      same->ms = static_cast<int>(ms);
    } else if (lines.size() < kMaxSongOffsets) {
      lines.push_back(SongOffsetLine{folder, static_cast<int>(ms)});
    }
  }
  return lines;
}

std::string FormatSongOffsets(const std::vector<SongOffsetLine>& lines, const std::string& kept) {
  std::string text;
  for (const SongOffsetLine& l : lines) {
    if (l.ms != 0) text += std::to_string(l.ms) + "\t" + l.folder + "\n";
  }
  return text + kept;
}

int SongOffsetMs(const char* folder) {
  ReadTable();
  for (const SongOffsetLine& l : table) {
    if (l.folder == folder) return l.ms;
  }
  return 0;
}

bool SetSongOffsetMs(const char* folder, int ms) {
  ReadTable();
  if (!FitsALine(folder)) return false;
  for (SongOffsetLine& l : table) {
    if (l.folder != folder) continue;
    l.ms = ms;
    return true;
  }
  if (table.size() >= kMaxSongOffsets) return false;
  table.push_back(SongOffsetLine{folder, ms});
  return true;
}

bool SaveSongOffsets() {
  ReadTable();
  if (!tableWritable) {
    ReportFailedSave(kSongOffsetsPath, kSongOffsetsWhat,
                     "longer than 1 MB, it is never rewritten: shorten it by hand");
    return false;
  }
  return SaveFile(kSongOffsetsPath, kit::ToCrLf(FormatSongOffsets(table, keptLines)),
                  kSongOffsetsWhat);
}

void ForgetSongOffsets() {
  table.clear();
  keptLines.clear();
  tableRead = false;
  tableWritable = true;
}
