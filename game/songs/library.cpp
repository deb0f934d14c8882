// library.cpp -- finds the songs under Musics and plays the current song's preview
#include <cstdio>
#include <cstring>

#include "kit.h"
#include "shell/shell.h"
#include "songs/songs.h"

SongEntry SongList[kMaxSongs];
int SongCount = 0;
int CurrentSong = 0;
int CurrentLevel = 0;
int MusicHandle = -1;

namespace {

constexpr int kPathBytes = 260;
constexpr std::size_t kFolderNameBytes = 63;
// Seventeen short lines; the rest of a larger Setting.txt is never read.
constexpr std::size_t kSongSettingsBytes = 65536;

bool HoldsSound(int handle) { return handle != -1 && handle != 0; }

}  // namespace

void ScanSongLibrary() {
  SongCount = 0;
  for (const kit::DirEntry& entry : kit::ListFolder("Musics")) {
    if (SongCount >= kMaxSongs) break;
    if (!entry.isDir || entry.name.empty() || entry.name[0] == '.') continue;
    // Every path of the song is built from the folder name, so a name that does not fit the
    // entry's field could not be played.
    if (entry.name.size() > kFolderNameBytes) continue;

    char path[kPathBytes] = {};
    std::snprintf(path, sizeof path, "Musics\\%s\\Setting.txt", entry.name.c_str());
    std::string bytes;
    if (!kit::ReadFileHead(path, kSongSettingsBytes, &bytes)) continue;

    SongEntry& e = SongList[SongCount];
    std::memcpy(e.folder, entry.name.c_str(), entry.name.size() + 1);
    std::memcpy(e.title, entry.name.c_str(), entry.name.size() + 1);
    if (e.creditImage != 0) kit::FreeImage(e.creditImage);
    std::snprintf(path, sizeof path, "Musics\\%s\\credit.png", e.folder);
    e.creditImage = kit::LoadImage(path);
    ReadSongSettings(bytes, &e);
    ++SongCount;
  }
}

void StartPreview(SongEntry& e) {
  char path[kPathBytes] = {};
  std::snprintf(path, sizeof path, "Musics\\%s\\intro.ogg", e.folder);
  if (HoldsSound(MusicHandle)) {
    kit::StopSound(MusicHandle);
    kit::FreeSound(MusicHandle);
  }
  MusicHandle = kit::LoadSound(path, 3);
  kit::SetSoundVolume(MusicHandle, Settings.volume);
  if (MusicHandle != -1) kit::PlaySound(MusicHandle, kit::PlayLoop, true);
}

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
