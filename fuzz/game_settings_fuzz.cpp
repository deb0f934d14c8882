// game_settings_fuzz.cpp -- the game's Setting.txt: parse, write, parse again gives the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GameSettings first;
  ParseSettings(std::string(reinterpret_cast<const char*>(data), size), &first);
  if (first.volume < 0) __builtin_trap();
  GameSettings second;
  second.volume = -5;
  ParseSettings(FormatSettings(first), &second);
  if (second.volume != first.volume || second.windowed != first.windowed) __builtin_trap();
  return 0;
}
