// level.cpp -- reads level file bytes into chart records, sorts them, applies the overlap rule
// and writes level text
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "chart.h"

namespace {

constexpr std::int64_t kFieldMax = kLargestValue;

// Stores the record unless its lane lies outside the format (it could never be judged).
bool KeepRecord(const std::int64_t fields[kChartFields], Note* slot) {
  if (fields[1] > kChartLanes) return false;
  *slot = Note{};
  slot->time = static_cast<std::int32_t>(fields[0]);
  slot->lane = static_cast<std::int32_t>(fields[1]);
  slot->length = static_cast<std::int32_t>(fields[2]);
  return true;
}

}  // namespace

void BeginChartScan(ChartScan* scan, ChartRecords* out) {
  *scan = ChartScan{};
  for (Note& n : out->notes) n = Note{};
  out->lineCount = 0;
  out->hasTail = false;
}

bool ScanChartPiece(const char* piece, std::size_t size, ChartScan* scan, ChartRecords* out) {
  for (std::size_t i = 0; i < size && !scan->ended; ++i) {
    const unsigned char c = static_cast<unsigned char>(piece[i]);
    // A 0xFF byte ends the text like the end of the file.
    if (c == 0xFF) {
      scan->ended = true;
    } else if (c == '\n') {
      // Every line feed counts toward the limit, a dropped record's too.
      if (KeepRecord(scan->fields, &out->notes[out->lineCount])) out->lineCount++;
      scan->lines++;
      scan->fields[0] = scan->fields[1] = scan->fields[2] = 0;
      scan->field = 0;
      scan->full = scan->lines == kMaxNotes;
      scan->ended = scan->full;
    } else if (c == ',') {
      scan->field++;
    } else if (c >= '0' && c <= '9' && scan->field < kChartFields) {
      std::int64_t& value = scan->fields[scan->field];
      value = std::min(value * 10 + (c - '0'), kFieldMax);
    }
  }
  return !scan->ended;
}

void EndChartScan(const ChartScan& scan, ChartRecords* out) {
  // A full chart has no room for the text after its last line feed.
  if (!scan.full) out->hasTail = KeepRecord(scan.fields, &out->notes[out->lineCount]);
}

void ReadChartBytes(const std::string& bytes, ChartRecords* out) {
  ChartScan scan;
  BeginChartScan(&scan, out);
  ScanChartPiece(bytes.data(), bytes.size(), &scan, out);
  EndChartScan(scan, out);
}

void SortNotesByTime(Note* notes, int count) {
  std::stable_sort(notes, notes + count,
                   [](const Note& a, const Note& b) { return a.time < b.time; });
}

ChartTotals ApplyOverlapRule(Note* notes, int count, OverlapCuts* cuts) {
  if (cuts != nullptr) cuts->count = 0;
  // Per lane 1..5: the end and position of the last record seen in it.
  std::int64_t laneEnd[kChartLanes + 1] = {};
  int laneLast[kChartLanes + 1] = {-1, -1, -1, -1, -1, -1};
  std::int64_t total = 1;
  ChartTotals totals;
  for (int k = 0; k < count; k++) {
    Note& n = notes[k];
    if (n.lane < 1 || n.lane > kChartLanes) continue;
    int last = laneLast[n.lane];
    if (last >= 0 && n.time < laneEnd[n.lane]) {
      // The game's tail record stays unsorted and may begin before the note it cuts: such a
      // note keeps no length rather than a negative one.
      const std::int32_t before = notes[last].length;
      notes[last].length = std::max(n.time - notes[last].time, 0);
      if (cuts != nullptr && notes[last].length != before && cuts->count < kMaxNotes) {
        cuts->cuts[cuts->count++] = OverlapCut{last, k, before, notes[last].length};
      }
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

void AppendLevelLine(std::string* text, std::int32_t time, std::int32_t lane, std::int32_t length) {
  char line[64] = {};
  std::snprintf(line, sizeof line, "%d\t,%d\t,%d\n", time, lane, length);
  *text += line;
}

std::string FormatLevelText(const Note* notes, int count) {
  std::string text;
  for (int i = 0; i < count; i++)
    AppendLevelLine(&text, notes[i].time, notes[i].lane, notes[i].length);
  return text;
}
