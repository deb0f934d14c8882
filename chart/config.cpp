// config.cpp -- the editor's config text: six numbered lines read and written
#include <algorithm>
#include <cstdio>

#include "chart.h"

std::string FormatConfigText(const std::int32_t (&values)[kConfigLines]) {
  char text[128] = {};
  std::snprintf(text, sizeof text, "%d\n%d\n%d\n%d\n%d\n%d\n", values[0], values[1], values[2],
                values[3], values[4], values[5]);
  return text;
}

int ReadConfigText(const std::string& bytes, std::int32_t* const (&targets)[kConfigLines]) {
  int line = 0;
  std::int64_t value = 0;
  bool negative = false;
  for (unsigned char c : bytes) {
    // Unlike the level reader, a 0xFF byte is no end mark here: it is skipped like any other.
    if (line >= kConfigLines) break;
    if (c == '\n') {
      *targets[line] = static_cast<std::int32_t>(negative ? -value : value);
      line++;
      value = 0;
      negative = false;
    } else if (c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      // Digits beyond the 32-bit range hold at its limit.
      value = std::min(value * 10 + (c - '0'), std::int64_t{kLargestValue});
    }
  }
  return line;
}
