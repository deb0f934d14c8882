// songs.h -- the song library, the select scene and the per-song ranking file.
#pragma once

#include <cstdint>
#include <string>

constexpr int kMaxSongs = 16;
constexpr int kLevelCount = 4;
constexpr int kSongTextBytes = 64;  // a title or composer: 63 bytes and the zero
// A folder name as long as Linux file systems allow one (255 bytes) and the zero.
constexpr int kFolderNameBytes = 256;
// "Musics\<folder>\<file>" for the longest folder name and the longest of the game's own file
// names within a song ("music\music.ogg").
constexpr int kSongPathBytes = kFolderNameBytes + 32;
struct SongEntry {
  char title[kSongTextBytes] = {};
  char composer[kSongTextBytes] = {};
  char folder[kFolderNameBytes] = {};
  std::int32_t bpm = 0;
  std::int32_t lengthSeconds = 0;
  std::int32_t stars[4] = {};
  std::int32_t chartOffset = 0;
  std::int32_t speed[4] = {};
  std::int32_t clearRate[4] = {};
  int creditImage = 0;  // 0 never loaded, -1 failed
};

//---------------------------------------------------------------- songfile.cpp

// Fills the title, composer, tempo, length, offset and the four level groups of e from the
// bytes of a song's Setting.txt (Shift-JIS or UTF-8, CR LF or LF). The title keeps what e held
// when the file gives none; values the file does not reach are 0.
void ReadSongSettings(const std::string& bytes, SongEntry* e);
// Stores text in a title or composer field, cut to 63 bytes on a character boundary.
void StoreSongText(const std::string& text, char (&field)[kSongTextBytes]);

//---------------------------------------------------------------- library.cpp

// Rebuilt by every scan; the valid entries are the first SongCount.
extern SongEntry SongList[kMaxSongs];
extern int SongCount;
// Counters set by the select scene; readers take them modulo SongCount and 4.
extern int CurrentSong;
extern int CurrentLevel;
// The current song's music: the preview in the select, the full music in play; -1 or 0 = none.
extern int MusicHandle;
// Folders under Musics in name order; a folder with a Setting.txt is a song (at most 16). Each
// folder left out gets one line on standard error with its name and the reason.
void ScanSongLibrary();
// Why a folder of this name cannot be a song, or nullptr when it can. The name becomes one
// component of the song's paths, so it may hold no separator and may not begin with a dot.
const char* SongFolderNameProblem(const std::string& name);
// Replaces MusicHandle with the song's intro.ogg, looping; silence when it is missing.
void StartPreview(SongEntry& e);
// The entry in use: SongList[CurrentSong mod SongCount]; nullptr when the library is empty.
SongEntry* CurrentSongEntry();
int CurrentLevelIndex();

//---------------------------------------------------------------- select.cpp

// Scene state, reset by SelectInit.
extern std::int32_t SelectTimer;
extern std::int32_t ListScroll;
extern std::int32_t LevelCursorY;
extern std::int32_t ConfirmCounter;
void SelectInit();  // scene 20, after the scan
void SelectStep();  // scene 21

//---------------------------------------------------------------- ranking.cpp

// Slots 0..2 mirror the file, slot 3 is where a new score enters.
extern std::int32_t RankingTable[4][4];
// The table after entering newScore into row level, from the file's bytes (nullptr when there
// is no file). Pure: the update procedure below is this plus the file's read and write.
void EnterRankingScore(const std::string* fileBytes, int level, std::int32_t newScore,
                       std::int32_t table[4][4]);
// The 48 bytes of the file for a table: slots 0..2 of rows 0..3, little-endian.
std::string RankingFileBytes(const std::int32_t table[4][4]);
// Reads Musics\<folder>\rankdate.rnk, enters the score, writes the file back through a
// temporary file (a folder that cannot be written keeps its old file) and leaves RankingTable.
void UpdateRanking(const SongEntry& e, int level, std::int32_t newScore);
