// soak_stats.h -- what the soak runs measure of their own process: memory, open files, images
// and sound slots, so that growth from cycle to cycle shows up.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit.h"

namespace soak {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Growth of the resident set allowed between the end of the first cycle and the last: the
// allocator's and the GL driver's caches settle in the first cycles.
constexpr long kRssSlackKb = 16 * 1024;

// KESTRUNE_SOAK_CYCLES when it holds a positive number, else `fallback`: the short count the
// test suite runs. scripts/soak.sh sets the full count.
inline int Cycles(int fallback) {
  const char* env = std::getenv("KESTRUNE_SOAK_CYCLES");
  const int n = env != nullptr ? std::atoi(env) : 0;
  return n > 0 ? n : fallback;
}

// Whether every frame is drawn to pixels: KESTRUNE_SOAK_DRAW=1, as scripts/soak.sh sets it. The
// software renderer spends about a minute on one cycle of the game's frames, so the test suite's
// game soak runs its scenes' logic, loads, sounds and handles without pixels.
inline bool DrawsPixels() {
  const char* env = std::getenv("KESTRUNE_SOAK_DRAW");
  return env != nullptr && std::string(env) == "1";
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
inline long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + key.size());
  }
  return -1;
}

inline long OpenFiles() {
  long n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// Image handles are never reused: the live ones lie below a fresh handle.
inline int LiveImages() {
  const int probe = kit::MakeScreenImage(1, 1, false);
  int live = 0;
  for (int h = 1; h < probe; ++h) live += kit::GetImageSize(h, nullptr, nullptr) ? 1 : 0;
  kit::FreeImage(probe);
  return live;
}

// Sound slots still free: copies of one sound until the table is full.
inline int FreeSoundSlots(int sound) {
  std::vector<int> copies;
  for (;;) {
    const int copy = kit::CopySound(sound);
    if (copy == -1) break;
    copies.push_back(copy);
  }
  for (int c : copies) kit::FreeSound(c);
  return static_cast<int>(copies.size());
}

}  // namespace soak
