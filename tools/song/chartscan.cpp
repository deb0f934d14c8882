// chartscan.cpp -- walks a level file line by line as the game's tokeniser reads it, keeping
// what each line holds that the game skips, clamps or drops
#include <algorithm>

#include "song.h"

namespace songtool {
namespace {

constexpr int kFieldCount = 3;
// Raw values stop growing here: enough to tell "too large" without overflowing.
constexpr std::int64_t kRawCeiling = std::int64_t{1} << 40;

bool IsBinary(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F;
}

// A byte the game skips that a reader of the file may take for part of a number.
bool IsOdd(unsigned char c) {
  if (c >= '0' && c <= '9') return false;
  if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '-') return false;
  return !IsBinary(c);
}

void TakeByte(unsigned char c, LineScan* line, int* field) {
  if (c == ',') {
    (*field)++;
    line->fields++;
  } else if (c >= '0' && c <= '9') {
    if (*field < kFieldCount) {
      std::int64_t& v = line->raw[*field];
      v = std::min(v * 10 + (c - '0'), kRawCeiling);
      line->hasDigits[*field] = true;
    } else {
      line->extraDigits = true;
    }
  } else if (c == '-') {
    line->minus = true;
  } else if (IsBinary(c)) {
    line->binary++;
  } else if (IsOdd(c) && line->odd.size() < 16) {
    line->odd.push_back(static_cast<char>(c));
  }
}

// The lane the game keeps: its clamped value must be 0..5.
bool Kept(const LineScan& line) { return std::min(line.raw[1], kLargestRaw) <= kPlayLanes; }

bool HasContent(const LineScan& line) {
  return line.fields > 1 || line.hasDigits[0] || line.hasDigits[1] || line.hasDigits[2] ||
         line.extraDigits;
}

}  // namespace

void ScanChartText(const std::string& bytes, ChartScan* out) {
  *out = ChartScan{};
  LineScan line;
  line.line = 1;
  int field = 0;
  std::size_t i = 0;
  for (; i < bytes.size(); i++) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0xFF) {
      out->stopLine = line.line;
      break;
    }
    if (c != '\n') {
      TakeByte(c, &line, &field);
      continue;
    }
    line.terminated = true;
    line.kept = Kept(line);
    line.blank = !HasContent(line) && !line.minus && line.odd.empty() && line.binary == 0;
    if (line.kept) out->keptCount++;
    out->lines.push_back(line);
    int next = line.line + 1;
    line = LineScan{};
    line.line = next;
    field = 0;
    if (next - 1 == kMaxRecords) {
      // The game stops reading at this line feed, dropped lines counted: count what it leaves.
      std::size_t rest = i + 1;
      if (rest < bytes.size()) {
        out->firstUnreadLine = next;
        out->unreadLines = static_cast<int>(std::count(bytes.begin() + rest, bytes.end(), '\n'));
        if (bytes.back() != '\n') out->unreadLines++;
      }
      return;
    }
  }
  // The text after the last line feed is the tail record, when it holds anything.
  if (HasContent(line) || line.minus || !line.odd.empty() || line.binary > 0) {
    line.kept = Kept(line);
    out->lines.push_back(line);
    if (line.kept && HasContent(line)) {
      out->keptCount++;
      out->hasTail = true;
      out->tailLine = line.line;
    }
  }
  if (out->stopLine > 0) {
    std::size_t rest = std::min(i + 1, bytes.size());
    int after = static_cast<int>(std::count(bytes.begin() + rest, bytes.end(), '\n'));
    out->unreadLines = after;
    out->firstUnreadLine = after > 0 ? out->stopLine + 1 : 0;
  }
}

}  // namespace songtool
