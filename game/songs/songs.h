// songs.h -- the song library scan, the song settings file and the select scene. The song table
// the scan fills, and the choice made in it, are the shell's: the load and the result read them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/shell.h"

//---------------------------------------------------------------- songfile.cpp

// Fills the title, composer, tempo, length, offset and the four level groups of e from the
// bytes of a song's Setting.txt (Shift-JIS or UTF-8, CR LF or LF). The title keeps what e held
// when the file gives none; values the file does not reach are 0.
void ReadSongSettings(const std::string& bytes, SongEntry* e);
// Stores text in a title or composer field, cut to 63 bytes on a character boundary.
void StoreSongText(const std::string& text, char (&field)[kSongTextBytes]);

//---------------------------------------------------------------- library.cpp

// A song's credit plate as the select draws it: a larger picture is scaled down to fit, and one
// more than four times as large on a side is not shown (so sixteen credits take at most a few
// megabytes however their files were made).
constexpr int kCreditWidth = 400;
constexpr int kCreditHeight = 68;

// Folders under Musics in name order; a folder with a Setting.txt is a song (at most 16). Each
// folder left out gets one line on standard error with its name and the reason.
void ScanSongLibrary();
// The folders under Musics the last scan left out, each named on standard error.
extern int SongFoldersLeftOut;
// Hands the credit pictures the next scan will load to the kit to decode on another core, so that
// entering the select does not wait for them (the scan still loads each as it finds it).
void PreloadSongCredits();
// Why a folder of this name cannot be a song, or nullptr when it can. The name becomes one
// component of the song's paths, so it may hold no separator and may not begin with a dot.
const char* SongFolderNameProblem(const std::string& name);
// Replaces MusicHandle with the song's intro.ogg, looping; silence when it is missing.
void StartPreview(SongEntry& e);

//---------------------------------------------------------------- select.cpp

// The select's state, reset by the set-up.
struct SelectState {
  std::int32_t frame = 0;       // starts at SongCount, not at 0
  std::int32_t ListScroll = 0;  // tenths of an entry; brought one step toward 0 every frame
  std::int32_t LevelCursorY = 0;
  // 0 browsing; 1 the question; 2 and more the flash and hand-over; -1 one frame after "no".
  std::int32_t ConfirmCounter = 0;
  float LightPos[2] = {512, 384};  // the wandering light
  float LightTarget[2] = {0, 0};   // the point it drifts toward
  bool tabWasDown = true;          // a Tab already down on entry opens nothing
};
extern SelectState selectState;
void SelectInit();  // scene 20: the scan, then the set-up
// The width the guide of rebound keys may take, left of the Tab help.
int KeyGuideRoom();
void SelectStep();  // scene 21

//---------------------------------------------------------------- libraryscan.cpp
// The whole library (the option library=all): every song folder under Musics and one level of
// packs below it, kept in a cache so that only changed songs are read again.

// One song of the whole library, as the scan reads it and the cache keeps it.
struct LibrarySong {
  std::string folder;  // under Musics: "song", or "pack\song" for a song in a pack
  std::string pack;    // the pack's folder name; empty for a song directly under Musics
  std::string title;   // the bytes a SongEntry keeps (Shift-JIS or UTF-8)
  std::string composer;
  std::int32_t bpm = 0;
  std::int32_t lengthSeconds = 0;
  std::int32_t chartOffset = 0;
  std::int32_t stars[kLevelCount] = {};
  std::int32_t speed[kLevelCount] = {};
  std::int32_t clearRate[kLevelCount] = {};
  std::int32_t noteCount[kLevelCount] = {};
  std::int32_t bestScore[kLevelCount] = {};
  std::int32_t playCount[kLevelCount] = {};
  std::int64_t lastPlayed = 0;  // seconds since 1970 (UTC) of the latest play; 0 never played
  std::int64_t added = 0;       // seconds since 1970 when the library first found the song
  std::int64_t folderTime = 0;  // the folder's modification time, nanoseconds
  std::int64_t filesStamp = 0;  // the song's files' names and modification times, combined
  bool hasCredit = false;       // it holds a credit.png
};
// Folders under Musics and one level below; a song's path must fit a SongEntry's folder.
constexpr std::size_t kLongestLibraryFolder = kFolderNameBytes - 1;
struct LibraryScanResult {
  std::vector<LibrarySong> songs;     // in folder-name order, a pack's songs in the pack's place
  std::vector<std::string> problems;  // "Musics/NAME: why it is not listed", one a folder
  int readAgain = 0;                  // songs read from their own files, not the cache
  bool cacheWritten = false;
  bool stopped = false;  // asked to stop before every folder was looked at
};
// The stamp of a song folder as it is on disk now; false when the folder is gone.
bool StampLibrarySong(const std::string& folder, std::int64_t* folderTime,
                      std::int64_t* filesStamp);
// Reads a song folder: settings, note counts, best scores and plays; false with the reason
// when it cannot be listed.
bool ReadLibrarySong(const std::string& folder, const std::string& pack, LibrarySong* song,
                     std::string* problem);
// Lists the library on disk: songs whose stamps match `cached` are taken from it, the others
// read again; `done` counts the folders looked at out of `total`. Once `stop` is set it ends early
// and the cache keeps the songs looked at so far.
LibraryScanResult ScanWholeLibrary(const std::vector<LibrarySong>& cached, std::atomic<int>* done,
                                   std::atomic<int>* total,
                                   const std::atomic<bool>* stop = nullptr);
// The scan on a worker thread, so that the select keeps its frames; the cache is written from
// there when anything changed.
void StartLibraryScan(std::vector<LibrarySong> cached);
bool LibraryScanRunning();
// The finished scan, once; false while it runs or when none was started.
bool TakeLibraryScan(LibraryScanResult* out);
void LibraryScanProgress(int* done, int* total);
// Asks a scan under way to stop where it is, keeping what it read in the cache, and waits for it
// (the end of the run).
void StopLibraryScan();
// Escapes control bytes as \xNN, so that a folder's name cannot break a line of text.
std::string ShownFolderName(const std::string& name);

//---------------------------------------------------------------- librarycache.cpp

constexpr const char* kLibraryCachePath = "SongLibrary.cache";
constexpr int kLibraryCacheVersion = 1;
std::string FormatLibraryCache(const std::vector<LibrarySong>& songs);
// The songs of a cache's bytes; false, with why, for a damaged, foreign or newer cache (nothing
// of such a cache is used).
bool ParseLibraryCache(const std::string& bytes, std::vector<LibrarySong>* songs,
                       std::string* problem);
// false when the cache is missing (`problem` empty) or cannot be used (`problem` says why).
bool ReadLibraryCache(std::vector<LibrarySong>* songs, std::string* problem);
bool WriteLibraryCache(const std::vector<LibrarySong>& songs);

//---------------------------------------------------------------- librarysort.cpp

enum LibraryOrder : int {
  OrderFolder,  // the folders' name order, as the first 16 are listed
  OrderTitle,
  OrderComposer,
  OrderTempo,
  OrderLength,
  OrderStars,  // of the level chosen
  OrderBestScore,
  OrderLastPlayed,
  OrderAdded,
  OrderFavourites,  // favourites first, then the folders' order
  kLibraryOrders,
};
const char* LibraryOrderName(int order);
// Title, composer and pack in one lower-case UTF-8 text for type-to-search.
std::string LibrarySearchKey(const LibrarySong& song);
// Lower-case ASCII, full-width Latin as ASCII, katakana as hiragana: the text as it is compared.
std::string FoldForSearch(const std::string& utf8);
// The songs whose keys hold the folded search, as indices into songs, in the order; `level` is
// the level index the stars order reads; `favourite[i]` marks song i.
std::vector<int> LibraryView(const std::vector<LibrarySong>& songs,
                             const std::vector<std::string>& keys, const std::string& search,
                             int order, int level, const std::vector<bool>& favourite);
// The position in `view` of the next song whose pack differs from the song at `at`, wrapping
// (the first song of the next group); `at` when every song is in the same group.
int NextPackStart(const std::vector<LibrarySong>& songs, const std::vector<int>& view, int at);

//---------------------------------------------------------------- libraryfiles.cpp

// The favourites, one song folder a line ("pack/song"), in the data folder.
constexpr const char* kFavouritesPath = "Favourites.txt";
std::vector<std::string> ReadFavourites();
bool WriteFavourites(const std::vector<std::string>& folders);
// Each play of a song, one line a play, in plays.txt beside its rankdate.rnk:
// "2027-01-04T22:50:00Z level=2 score=12345".
constexpr const char* kPlaysFileName = "plays.txt";
// Adds one play at `when` (seconds since 1970) to the song's file.
bool RecordPlay(const std::string& folder, int level, std::int32_t score, std::int64_t when);
// The play counts of each level and the latest play's moment from a plays file's bytes.
void ReadPlays(const std::string& bytes, std::int32_t (&counts)[kLevelCount],
               std::int64_t* lastPlayed);
// "2027-01-04" of a moment (UTC).
std::string PlayDate(std::int64_t when);

//---------------------------------------------------------------- libraryselect.cpp

// The select's part for the whole library: the songs in view, the cursor, search, order and the
// credit pictures around the cursor. With library=16 none of it runs.
bool LibraryMode();
// The select's set-up: the library from memory or the cache, and a scan on the worker.
void EnterLibrary();
// Lets go of the library read this run, so that the next entry reads the cache afresh.
void ForgetLibrary();
// Credit pictures held or asked for, at most the songs around the cursor.
int LibraryCreditsHeld();
// Songs in the view (after the search), and in the whole library.
int LibraryViewCount();
int LibrarySongTotal();
// The title and composer of the view's song `index` (any integer, wrapped).
const LibrarySong& LibraryViewSong(long long index);
// The cursor in the view; SongList[0] holds the song under it.
long long LibraryCursor();
// Moves the cursor by `by` songs (wrapping), as D and F do.
void MoveLibraryCursor(int by);
// Every frame: takes a finished scan in, loads the credits around the cursor, reads the
// library's own keys. `browsing` is false during the intro and the question.
void LibraryStep(bool browsing);
// Whether the search takes the keyboard (the play buttons then do nothing here).
bool LibraryTyping();
void StopLibraryTyping();  // the select is left: the keyboard is the game's again
// The current song's credit: a handle, 0 while it loads (a plate is drawn), -1 when none.
int LibraryCredit();
// The lines the library adds: order, search, progress, the corner line of folders not listed.
void DrawLibraryLines();
// The plays of the current song's level r, for its row ("" when never played).
std::string LibraryPlaysText(int r);
// "2027-01-04" of the current song's latest play ("" when never played).
std::string LibraryLastPlayed();
// Whether the song (one of LibraryViewSong's) is a favourite.
bool LibraryFavourite(const LibrarySong& song);
