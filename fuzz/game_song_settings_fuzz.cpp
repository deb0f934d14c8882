// game_song_settings_fuzz.cpp -- a song folder's Setting.txt through the reader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "songs/songs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SongEntry e;
  ReadSongSettings(std::string(reinterpret_cast<const char*>(data), size), &e);
  // Texts stay terminated inside their 64 bytes.
  if (std::memchr(e.title, 0, sizeof e.title) == nullptr) __builtin_trap();
  if (std::memchr(e.composer, 0, sizeof e.composer) == nullptr) __builtin_trap();
  return 0;
}
