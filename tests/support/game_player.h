// game_player.h -- a player at the game's keys for the scene tests: frames of the loop and taps.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>

#include "kit.h"
#include "play/playresult.h"
#include "scenes.h"
#include "shell/shell.h"

namespace scenetest {

// A song list of one song, folder `folder`, chosen at its first level with no music playing and
// no play picture kept; the song's other fields are left for the test to fill.
inline SongEntry& ChooseOnlySong(const char* folder) {
  for (SongEntry& e : SongList) e = SongEntry{};
  SongCount = 1;
  CurrentSong = 0;
  CurrentLevel = 0;
  MusicHandle = -1;
  PlayScreenshot = 0;
  SongEntry& song = SongList[0];
  std::snprintf(song.folder, sizeof song.folder, "%s", folder);
  return song;
}

// One pass of the game's loop as the program makes it: the message step, then the frame.
inline bool Frame() { return kit::ProcessMessages() == 0 && RunFrame(); }

// `n` frames of the scene without the message step.
inline void Frames(int n) {
  for (int k = 0; k < n; ++k) ASSERT_TRUE(RunFrame());
}

// Holds `key` for `frames` frames, then runs the frame that sees its release.
inline void Tap(int key, int frames = 1) {
  kit::ScriptSetKey(key, true);
  Frames(frames);
  kit::ScriptSetKey(key, false);
  Frames(1);
}

}  // namespace scenetest
