// songs.h -- the song library, the select scene and the per-song ranking file.
#pragma once

#include <cstdint>
#include <string>

constexpr int kMaxSongs = 16;
struct SongEntry {
  char title[64] = {};
  char composer[64] = {};
  char folder[64] = {};
  std::int32_t bpm = 0;
  std::int32_t lengthSeconds = 0;
  std::int32_t stars[4] = {};
  std::int32_t chartOffset = 0;
  std::int32_t speed[4] = {};
  std::int32_t clearRate[4] = {};
  int creditImage = 0;  // 0 never loaded, -1 failed
};

//---------------------------------------------------------------- library.cpp

// Rebuilt by every scan; the valid entries are the first SongCount.
extern SongEntry SongList[kMaxSongs];
extern int SongCount;
// Counters set by the select scene; readers take them modulo SongCount and 4.
extern int CurrentSong;
extern int CurrentLevel;
// The current song's music: the preview in the select, the full music in play; -1 or 0 = none.
extern int MusicHandle;
void ScanSongLibrary();
void StartPreview(SongEntry& e);
// The entry in use: SongList[CurrentSong mod SongCount]; nullptr when the library is empty.
SongEntry* CurrentSongEntry();
int CurrentLevelIndex();

//---------------------------------------------------------------- select.cpp

void SelectInit();  // scene 20, after the scan
void SelectStep();  // scene 21

//---------------------------------------------------------------- ranking.cpp

// Slots 0..2 mirror the file, slot 3 is where a new score enters.
extern std::int32_t RankingTable[4][4];
void UpdateRanking(const SongEntry& e, int level, std::int32_t newScore);
