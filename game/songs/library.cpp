// library.cpp -- finds the songs under Musics and plays the current song's preview
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kit.h"
#include "shell/shell.h"
#include "songs/songs.h"

namespace {

constexpr std::size_t kLongestFolderName = kFolderNameBytes - 1;
constexpr const char* kNoSettings = "it holds no readable Setting.txt";
constexpr const char* kLibraryFull = "the library already holds 16 songs";
// Seventeen short lines; the rest of a larger Setting.txt is never read.
constexpr std::size_t kSongSettingsBytes = 65536;

bool HoldsSound(int handle) { return handle != -1 && handle != 0; }

// One line on standard error naming a folder under Musics that is not a song, and why. Control
// bytes are written as \xNN so that a name cannot break the line.
void ReportSkippedFolder(const std::string& name, const char* reason) {
  std::string shown;
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8] = {};
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown.push_back(c);
    }
  }
  std::fprintf(stderr, "Kestrune: song folder \"Musics/%s\" skipped: %s\n", shown.c_str(), reason);
  ++SongFoldersLeftOut;
}

// Whether the folder holds a settings file, without reading it.
bool HasSettingsFile(const char* path) {
  std::FILE* file = kit::OpenFile(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

}  // namespace

int SongFoldersLeftOut = 0;

const char* SongFolderNameProblem(const std::string& name) {
  if (name.empty()) return "it has no name";
  // This also keeps "." and ".." out of every path the game builds.
  if (name[0] == '.') return "its name begins with a dot";
  // The game's paths take a backslash for a separator, so such a name would name other folders.
  if (name.find('\\') != std::string::npos)
    return "its name holds a backslash, which the game's paths take as a folder separator; "
           "rename the folder without it";
  if (name.find('/') != std::string::npos) return "its name holds a slash";
  if (name.size() > kLongestFolderName) return "its name is longer than 255 bytes";
  return nullptr;
}

void ScanSongLibrary() {
  SongCount = 0;
  SongFoldersLeftOut = 0;
  for (const kit::DirEntry& entry : kit::ListFolder("Musics")) {
    if (!entry.isDir) continue;
    const char* problem = SongFolderNameProblem(entry.name);
    if (problem != nullptr) {
      ReportSkippedFolder(entry.name, problem);
      continue;
    }

    // The name is one whole component: it holds no separator and is not "." or "..".
    char path[kSongPathBytes] = {};
    std::snprintf(path, sizeof path, "Musics\\%s\\Setting.txt", entry.name.c_str());
    if (SongCount >= kMaxSongs) {
      ReportSkippedFolder(entry.name, HasSettingsFile(path) ? kLibraryFull : kNoSettings);
      continue;
    }
    std::string bytes;
    if (!kit::ReadFileHead(path, kSongSettingsBytes, &bytes)) {
      ReportSkippedFolder(entry.name, kNoSettings);
      continue;
    }

    SongEntry& e = SongList[SongCount];
    std::memcpy(e.folder, entry.name.c_str(), entry.name.size() + 1);
    StoreSongText(entry.name, e.title);
    if (e.creditImage != 0) kit::FreeImage(e.creditImage);
    std::snprintf(path, sizeof path, "Musics\\%s\\credit.png", e.folder);
    e.creditImage = kit::LoadImageFitted(path, kCreditWidth, kCreditHeight);
    ReadSongSettings(bytes, &e);
    ++SongCount;
  }
}

void PreloadSongCredits() {
  // The whole library takes its credits in around the cursor instead.
  if (LibraryMode()) return;
  std::vector<std::string> paths;
  for (const kit::DirEntry& entry : kit::ListFolder("Musics")) {
    if (paths.size() >= static_cast<std::size_t>(kMaxSongs)) break;
    if (!entry.isDir || SongFolderNameProblem(entry.name) != nullptr) continue;
    char path[kSongPathBytes] = {};
    std::snprintf(path, sizeof path, "Musics\\%s\\Setting.txt", entry.name.c_str());
    if (!HasSettingsFile(path)) continue;
    std::snprintf(path, sizeof path, "Musics\\%s\\credit.png", entry.name.c_str());
    paths.push_back(path);
  }
  std::vector<const char*> names;
  for (const std::string& path : paths) names.push_back(path.c_str());
  kit::PreloadImagesFitted(names.data(), static_cast<int>(names.size()), kCreditWidth,
                           kCreditHeight);
}

void StartPreview(SongEntry& e) {
  char path[kSongPathBytes] = {};
  std::snprintf(path, sizeof path, "Musics\\%s\\intro.ogg", e.folder);
  if (HoldsSound(MusicHandle)) {
    kit::StopSound(MusicHandle);
    kit::FreeSound(MusicHandle);
  }
  // Off the select's frames: a preview's file may take its time to open.
  MusicHandle = kit::LoadSoundInBackground(path, 3);
  kit::SetSoundVolume(MusicHandle, Settings.volume);
  if (MusicHandle != -1) kit::PlaySound(MusicHandle, kit::PlayLoop, true);
}
