// kit_ogg_fuzz.cpp -- arbitrary bytes as an Ogg Vorbis file through the sound loader and mixer.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The initialiser of a static runs once, so the scripted driver is chosen and the kit started on
  // the first input only.
  static bool started = [] {
    kit::UseScriptedDriver(kit::ScriptedOptions{});
    return kit::Init();
  }();
  (void)started;
  // The process id keeps fuzzers running side by side from overwriting each other's file.
  static const std::string path = "/tmp/kit_ogg_fuzz_" + std::to_string(getpid()) + ".ogg";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  int sound = kit::LoadSound(path.c_str(), 3);
  if (sound != -1) {
    kit::PlaySound(sound, kit::PlayOnce, true);
    std::vector<float> out(2 * 2048);
    kit::RenderAudio(out.data(), 2048);
    kit::GetSoundPosition(sound);
  }
  // Reached with -1 as well, when the load failed.
  kit::FreeSound(sound);
  return 0;
}
