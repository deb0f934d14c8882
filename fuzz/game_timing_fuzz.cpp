// game_timing_fuzz.cpp -- timing file bytes: a file read whole writes back as text that reads the
// same, and a refused one leaves no plays.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "replay/timing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<TimingPlay> plays;
  std::string why;
  if (!ParseTimingFile(bytes, &plays, &why)) {
    if (!plays.empty() || why.empty()) __builtin_trap();
    return 0;
  }
  if (plays.size() > kKeptTimingPlays) __builtin_trap();
  const std::string text = TimingFileText(plays);
  std::vector<TimingPlay> again;
  if (!ParseTimingFile(text, &again, &why) || TimingFileText(again) != text) __builtin_trap();
  return 0;
}
