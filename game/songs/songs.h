// songs.h -- the song library scan, the song settings file and the select scene. The song table
// the scan fills, and the choice made in it, are the shell's: the load and the result read them.
#pragma once

#include <cstdint>
#include <string>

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
