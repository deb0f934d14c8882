// songtable.cpp -- the song table that the select scene's scan fills, the song and level chosen
// in it, and the current song's music, which the select, the load and the result share.
#include "shell/shell.h"

SongEntry SongList[kMaxSongs];
int SongCount = 0;
int CurrentSong = 0;
int CurrentLevel = 0;
int MusicHandle = -1;

SongEntry* CurrentSongEntry() {
  if (SongCount <= 0) return nullptr;
  int index = CurrentSong % SongCount;
  if (index < 0) index += SongCount;
  return &SongList[index];
}

int CurrentLevelIndex() {
  int index = CurrentLevel % kLevelCount;
  return index < 0 ? index + kLevelCount : index;
}
