// recordtext.h -- reading the words of the play records' text lines (timing and replays), each
// number checked against its range
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace recordtext {

// The words of a line, split at spaces (runs of spaces give no empty words).
std::vector<std::string_view> Words(std::string_view line);
// A whole decimal integer from low to high, nothing else in s.
bool ReadInt(std::string_view s, std::int64_t low, std::int64_t high, std::int64_t* out);

}  // namespace recordtext
