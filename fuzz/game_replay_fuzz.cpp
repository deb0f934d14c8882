// game_replay_fuzz.cpp -- replay file bytes: a file read whole writes back as text that reads the
// same, and a refused one says why and leaves no keys or clock.
#include <cstddef>
#include <cstdint>
#include <string>

#include "replay/replay.h"

namespace {

// A replay holds a whole play's clock and keys: kept apart from the stack.
Replay first;
Replay again;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  if (!ParseReplay(bytes, &first, &why)) {
    if (why.empty() || first.keyCount != 0 || first.clockCount != 0) __builtin_trap();
    return 0;
  }
  if (first.keyCount > kMaxReplayKeys || first.clockCount > kMaxReplayFrames ||
      first.clockCount != first.endFrame - first.clockFrom + 1)
    __builtin_trap();
  const std::string text = ReplayFileText(first);
  if (!ParseReplay(text, &again, &why) || ReplayFileText(again) != text) __builtin_trap();
  return 0;
}
