// game_songs_folder_names_test.cpp -- a song pack whose folder names hold path syntax, played
// from the select to the result: everything the game reads and writes stays in its own folder
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "kit.h"
#include "play/play.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/game_player.h"
#include "support/ogg_fixture.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Frames;
using scenetest::ReadFile;
using scenetest::Tap;
using scenetest::WriteFile;

std::string SettingsFile(const char* title) {
  return std::string("Title=") + title +
         "\r\nComposer=c\r\nBPM=120\r\nTime=1\r\nOffset=0\r\nS=10\r\nR=3\r\nC=7000\r\n";
}

// A playable song: its settings, one note in level 1 and half a second of music at `music`.
void WriteSong(const fs::path& folder, const char* title, const char* music = "music.ogg") {
  WriteFile(folder / "Setting.txt", SettingsFile(title));
  WriteFile(folder / "level1.txt", "100\t,1\t,0\t\r\n");
  WriteFile(folder / music, OggTone(440.0f, 0.5f));
}

// Every file under `top` but those under `skip`, with its bytes.
std::map<std::string, std::string> FilesUnder(const fs::path& top, const fs::path& skip) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files[it->path().string()] = ReadFile(it->path());
  }
  return files;
}

// The files made, changed or removed between two listings, one name a line.
std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::string changed;
  for (const auto& [name, bytes] : after) {
    auto old = before.find(name);
    if (old == before.end())
      changed += "made " + name + "\n";
    else if (old->second != bytes)
      changed += "changed " + name + "\n";
  }
  for (const auto& [name, bytes] : before)
    if (after.count(name) == 0) changed += "removed " + name + "\n";
  return changed;
}

class SongFolderNames : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScriptedKit("folder-names"));
    Assets = AssetTable{};
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    for (int& sound : LaneSounds) sound = -1;
    for (SongEntry& e : SongList) e = SongEntry{};
    SongCount = 0;
    CurrentSong = 0;
    CurrentLevel = 0;
    MusicHandle = -1;
    TitleScreenshot = 0;
    PlayScreenshot = 0;
    // The game runs in root/game; root/outside is a song beside it that no name may reach.
    game = root / "game";
    fs::create_directories(game / "Musics");
    fs::current_path(game);
  }
  void TearDown() override {
    for (SongEntry& e : SongList) e = SongEntry{};
    SongCount = 0;
    MusicHandle = -1;
    Assets = AssetTable{};
    StopScriptedKit();
  }

  // Opens the select, confirms its first song's first level and plays it to the result.
  void PlayFirstSong() {
    SceneCode = SceneSelectInit;
    Frames(1);
    ASSERT_GT(SongCount, 0);
    while (selectState.frame < 120) Frames(1);
    Tap(kit::KeyL);
    Tap(kit::KeyL);
    int frames = 0;
    while (SceneCode != SceneResult && frames < 3000) {
      Frames(1);
      ++frames;
    }
    ASSERT_EQ(SceneCode, SceneResult);
    Frames(2);
  }

  fs::path game;
};

TEST_F(SongFolderNames, APackWithATraversalNameReadsAndWritesOnlyInsideTheGameFolder) {
  WriteSong(root / "outside", "OUTSIDE");
  fs::create_directories(game / "Musics" / "a");
  fs::create_directories(game / "Musics" / "a\\..\\..\\..\\outside");
  // Walks back into the game's own folder: another name for the real song.
  fs::create_directories(game / "Musics" / "b");
  fs::create_directories(game / "Musics" / "b\\..\\real");
  WriteSong(game / "Musics" / "real", "REAL");
  const std::map<std::string, std::string> before = FilesUnder(root, game);

  ASSERT_NO_FATAL_FAILURE(PlayFirstSong());

  EXPECT_EQ(Differences(before, FilesUnder(root, game)), "");
  for (int k = 0; k < SongCount; ++k) {
    EXPECT_STRNE(SongList[k].title, "OUTSIDE") << "slot " << k;
    EXPECT_STREQ(SongList[k].folder, "real") << "slot " << k;
  }
  EXPECT_EQ(ReadFile(game / "Musics" / "real" / "rankdate.rnk").size(), 48u);
}

TEST_F(SongFolderNames, ASongInAFolderWithTheLongestNamePlaysAndKeepsItsRanking) {
  // 85 Japanese characters, 255 bytes; the music in its subfolder makes the longest path.
  std::string name;
  for (int k = 0; k < 85; ++k) name += "\xE6\x9B\xB2";
  WriteSong(game / "Musics" / name, "LONG", "music/music.ogg");

  ASSERT_NO_FATAL_FAILURE(PlayFirstSong());

  EXPECT_EQ(std::string(SongList[0].folder), name);
  EXPECT_EQ(ReadFile(game / "Musics" / name / "rankdate.rnk").size(), 48u);
}

}  // namespace
