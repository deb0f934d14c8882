// chartfile.cpp -- reads level file bytes into chart records, sorts them and applies the overlap
// rule
#include <algorithm>
#include <cstdint>

#include "play/play.h"

namespace {

constexpr int kFieldCount = 3;
constexpr std::int64_t kFieldMax = 2147483647;

// Stores the record unless its lane lies outside the format (it could never be judged).
bool KeepRecord(const std::int64_t fields[kFieldCount], Note* slot) {
  if (fields[1] > kLaneCount) return false;
  *slot = Note{};
  slot->time = static_cast<std::int32_t>(fields[0]);
  slot->lane = static_cast<std::int32_t>(fields[1]);
  slot->length = static_cast<std::int32_t>(fields[2]);
  return true;
}

}  // namespace

void ReadChartBytes(const std::string& bytes, ChartRecords* out) {
  for (Note& n : out->notes) n = Note{};
  out->lineCount = 0;
  out->hasTail = false;
  std::int64_t fields[kFieldCount] = {0, 0, 0};
  int field = 0;
  for (unsigned char c : bytes) {
    // A 0xFF byte ends the text like the end of the file.
    if (c == 0xFF) break;
    if (c == '\n') {
      if (KeepRecord(fields, &out->notes[out->lineCount])) out->lineCount++;
      fields[0] = fields[1] = fields[2] = 0;
      field = 0;
      if (out->lineCount == kMaxNotes) return;
    } else if (c == ',') {
      field++;
    } else if (c >= '0' && c <= '9' && field < kFieldCount) {
      fields[field] = std::min(fields[field] * 10 + (c - '0'), kFieldMax);
    }
  }
  out->hasTail = KeepRecord(fields, &out->notes[out->lineCount]);
}

void SortNotesByTime(Note* notes, int count) {
  std::stable_sort(notes, notes + count,
                   [](const Note& a, const Note& b) { return a.time < b.time; });
}

ChartTotals ApplyOverlapRule(Note* notes, int count) {
  // Per lane 1..5: the end and position of the last record seen in it.
  std::int64_t laneEnd[kLaneCount + 1] = {};
  int laneLast[kLaneCount + 1] = {-1, -1, -1, -1, -1, -1};
  std::int64_t total = 1;
  ChartTotals totals;
  for (int k = 0; k < count; k++) {
    Note& n = notes[k];
    if (n.lane < 1 || n.lane > kLaneCount) continue;
    int last = laneLast[n.lane];
    if (last >= 0 && n.time < laneEnd[n.lane]) {
      // The game's tail record stays unsorted and may begin before the note it cuts: such a
      // note keeps no length rather than a negative one.
      notes[last].length = std::max(n.time - notes[last].time, 0);
    }
    laneLast[n.lane] = k;
    laneEnd[n.lane] = static_cast<std::int64_t>(n.time) + n.length;
    // The length as it stands now: a later record may still cut it, the sum keeps it whole.
    total += static_cast<std::int64_t>(n.length) + 100 + (k + 95) / 50;
    totals.noteCount++;
  }
  totals.maxScore = static_cast<std::int32_t>(std::min(total, kFieldMax));
  return totals;
}
