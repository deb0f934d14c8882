// recordtext.cpp -- reading the words of the play records' text lines
#include "replay/recordtext.h"

#include <charconv>

namespace recordtext {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    std::size_t end = line.find(' ', at);
    if (end == std::string_view::npos) end = line.size();
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

bool ReadInt(std::string_view s, std::int64_t low, std::int64_t high, std::int64_t* out) {
  std::int64_t v = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (error != std::errc{} || end != s.data() + s.size() || v < low || v > high) return false;
  *out = v;
  return true;
}

}  // namespace recordtext
