// tempo.cpp -- the tempo map file: sections of tempo and measure read, checked and written
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "chart.h"

bool SameTempoMap(const TempoMap& a, const TempoMap& b) {
  if (a.sections.size() != b.sections.size()) return false;
  for (std::size_t i = 0; i < a.sections.size(); i++) {
    const TempoSection& x = a.sections[i];
    const TempoSection& y = b.sections[i];
    if (x.tick != y.tick || x.bpm != y.bpm || x.beatsPerMeasure != y.beatsPerMeasure) return false;
  }
  return true;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A whole field of digits, '-' allowed first when `sign`; false for anything else or beyond
// the 32-bit range.
bool ReadInteger(std::string_view field, bool sign, std::int64_t lo, std::int64_t hi,
                 std::int32_t* out) {
  std::size_t at = 0;
  if (sign && !field.empty() && field[0] == '-') at = 1;
  if (at >= field.size() || field.size() - at > 10) return false;
  for (std::size_t i = at; i < field.size(); i++) {
    if (!IsDigit(field[i])) return false;
  }
  std::int64_t v = 0;
  for (std::size_t i = at; i < field.size(); i++) v = v * 10 + (field[i] - '0');
  if (at == 1) v = -v;
  if (v < lo || v > hi) return false;
  *out = static_cast<std::int32_t>(v);
  return true;
}

// Digits with at most one '.' between digits: no sign, no exponent, nothing else.
bool ReadTempo(std::string_view field, double* out) {
  if (field.empty() || field.size() > 32) return false;
  int dots = 0;
  for (std::size_t i = 0; i < field.size(); i++) {
    if (field[i] == '.') {
      if (i == 0 || i + 1 == field.size()) return false;
      dots++;
    } else if (!IsDigit(field[i])) {
      return false;
    }
  }
  if (dots > 1) return false;
  double v = 0;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
  if (ec != std::errc() || end != field.data() + field.size()) return false;
  if (!(v > 0.0) || v > kMaxTempoBpm) return false;
  *out = v;
  return true;
}

// One line without its line end; false with the reason.
bool ReadTempoLine(std::string_view line, TempoSection* out, const char** why) {
  const std::size_t a = line.find(',');
  const std::size_t b = a == std::string_view::npos ? a : line.find(',', a + 1);
  if (b == std::string_view::npos || line.find(',', b + 1) != std::string_view::npos) {
    *why = "not three fields tick,bpm,beats_per_measure";
    return false;
  }
  if (!ReadInteger(line.substr(0, a), true, -std::int64_t{kLargestValue}, kLargestValue,
                   &out->tick)) {
    *why = "the tick is not a whole number of ticks";
    return false;
  }
  if (!ReadTempo(line.substr(a + 1, b - a - 1), &out->bpm)) {
    *why = "the tempo is not a number above 0 and up to 100000";
    return false;
  }
  if (!ReadInteger(line.substr(b + 1), false, 1, kMaxTempoBeats, &out->beatsPerMeasure)) {
    *why = "the beats per measure are not a whole number from 1 to 1000";
    return false;
  }
  return true;
}

}  // namespace

bool ReadTempoText(const std::string& bytes, TempoMap* map, std::string* why) {
  map->sections.clear();
  auto fail = [&](int line, const char* reason) {
    map->sections.clear();
    char text[160] = {};
    if (line > 0) {
      std::snprintf(text, sizeof text, "line %d: %s", line, reason);
    } else {
      std::snprintf(text, sizeof text, "%s", reason);
    }
    *why = text;
    return false;
  };
  if (bytes.size() > kMaxTempoFileBytes) return fail(0, "larger than 1 MiB");
  std::string_view rest(bytes);
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  int line = 0;
  while (!rest.empty()) {
    line++;
    std::size_t end = rest.find('\n');
    std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (text.empty()) return fail(line, "an empty line");
    if (map->sections.size() >= static_cast<std::size_t>(kMaxTempoSections))
      return fail(line, "more than 4096 sections");
    TempoSection section;
    const char* reason = "";
    if (!ReadTempoLine(text, &section, &reason)) return fail(line, reason);
    if (!map->sections.empty() && section.tick <= map->sections.back().tick) {
      return fail(line, "the tick is not later than the line before");
    }
    map->sections.push_back(section);
  }
  if (map->sections.empty()) return fail(0, "no tempo line");
  return true;
}

std::string FormatTempoText(const TempoMap& map) {
  std::string text;
  for (const TempoSection& s : map.sections) {
    char bpm[64] = {};
    // Shortest round trip in plain notation: 120, 174.5, never an exponent.
    const auto [end, ec] =
        std::to_chars(bpm, bpm + sizeof bpm - 1, s.bpm, std::chars_format::fixed);
    if (ec != std::errc()) std::snprintf(bpm, sizeof bpm, "%.6f", s.bpm);
    char line[128] = {};
    std::snprintf(line, sizeof line, "%d,%s,%d\r\n", s.tick, bpm, s.beatsPerMeasure);
    text += line;
  }
  return text;
}

int TempoSectionAt(const TempoMap& map, double t) {
  int lo = 0;
  int hi = static_cast<int>(map.sections.size());  // the answer lies in lo..hi - 1
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    if (static_cast<double>(map.sections[mid].tick) <= t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

double TempoBeatTicks(double bpm) { return 6000.0 / bpm; }

std::int64_t NearestTick(double t) {
  const double r = std::floor(t + 0.5);
  if (!(r > -9.0e18)) return static_cast<std::int64_t>(-9.0e18);
  if (r > 9.0e18) return static_cast<std::int64_t>(9.0e18);
  return static_cast<std::int64_t>(r);
}

std::int64_t TempoBeatTick(const TempoSection& section, double beats) {
  return NearestTick(static_cast<double>(section.tick) + beats * TempoBeatTicks(section.bpm));
}
