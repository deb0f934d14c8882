// placeholder.cpp -- stands in for the song library until it lands.
#include "songs/songs.h"

SongEntry SongList[kMaxSongs];
int SongCount = 0;
int CurrentSong = 0;
int CurrentLevel = 0;
int MusicHandle = -1;
std::int32_t RankingTable[4][4] = {};
void ScanSongLibrary() {}
void StartPreview(SongEntry&) {}
SongEntry* CurrentSongEntry() { return nullptr; }
int CurrentLevelIndex() { return 0; }
void SelectInit() {}
void SelectStep() {}
void UpdateRanking(const SongEntry&, int, std::int32_t) {}
