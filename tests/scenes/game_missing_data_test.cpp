// game_missing_data_test.cpp -- the whole game on the scripted driver with its data missing or
// empty: an empty Date folder, an empty Musics folder, and songs whose files are absent, hold
// nothing, or are pipes or folders instead of files. Every scene the player can reach runs, and
// the settings and ranking still get written where they are files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "play/play.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::ReadFile;
using scenetest::ReleaseAllKeys;
using scenetest::TapRhythm;
using scenetest::WriteFile;

constexpr int kMaxFrames = 6000;
// Frames the select may run before the player gives up with F12 (an unplayable library).
constexpr int kSelectPatience = 150;

// The scene a code belongs to, as a word for the visit log.
const char* SceneName(int code) {
  switch (code) {
    case SceneTitleInit:
    case SceneTitle:
      return "Title";
    case SceneSelectInit:
    case SceneSelect:
      return "Select";
    case ScenePlayLoad:
      return "Load";
    case ScenePlay:
      return "Play";
    case SceneResultInit:
    case SceneResult:
      return "Result";
    case SceneNoticeInit:
    case SceneNotice:
      return "Notice";
    default:
      return "Other";
  }
}

// The game's entry, with a player at the keys: start from the title, choose the first song's
// first level, press through the play, leave the result, and quit on the title's second visit.
// Returns the scenes visited, in order, separated by spaces.
std::string PlayThrough() {
  ReleaseAllKeys();
  // Each case is a fresh run of the program: handles of an earlier kit session mean nothing.
  SceneCode = SceneBoot;
  MusicHandle = -1;
  TitleScreenshot = 0;
  PlayScreenshot = 0;
  for (SongEntry& e : SongList) e = SongEntry{};
  SongCount = 0;
  Settings.volume = 64;
  ReadSettings();
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  StartKit();
  std::string visits;
  const char* last = "";
  int titleVisits = 0;
  int inScene = 0;
  if (kit::Present() == 0) {
    for (int frame = 0; frame < kMaxFrames; ++frame) {
      ReleaseAllKeys();
      const std::string scene = SceneName(SceneCode);
      if (scene == "Title" && titleVisits >= 2) kit::ScriptSetKey(kit::KeyEscape, true);
      if (scene == "Title" && titleState.frame > 65) TapRhythm({kit::KeySpace}, frame);
      if (scene == "Select") {
        if (inScene < kSelectPatience || selectState.ConfirmCounter != 0) {
          TapRhythm({kit::KeyL}, frame);
        }
        if (inScene >= kSelectPatience && selectState.ConfirmCounter == 0) {
          kit::ScriptSetKey(kit::KeyF12, true);
        }
      }
      if (scene == "Play" || scene == "Result") {
        TapRhythm({kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL}, frame);
      }
      if (kit::ProcessMessages() != 0 || !RunFrame()) break;
      const char* now = SceneName(SceneCode);
      if (std::string(now) != last) {
        if (!visits.empty()) visits += ' ';
        visits += now;
        if (std::string(now) == "Title") ++titleVisits;
        last = now;
        inScene = 0;
      }
      ++inScene;
    }
  }
  ReleaseAllKeys();
  WriteSettings();
  kit::Shutdown();
  return visits;
}

enum SongKind {
  NoSong,               // Musics is empty
  EveryFileEmpty,       // every file of the song is there and holds nothing
  SettingsOnly,         // a readable Setting.txt and nothing else
  SettingsEmptyRest,    // a readable Setting.txt; level, music, preview, credit, ranking empty
  EmptyChartWithMusic,  // a readable Setting.txt and music; level, preview, credit, ranking empty
  LevelIsAFolder,       // as EmptyChartWithMusic, but level1.txt is a folder
  PipesBesideTheChart   // as EmptyChartWithMusic, but every other file of the song is a pipe
};

struct MissingDataCase {
  const char* name;
  bool emptyDate;
  SongKind song;
  const char* visits;
  bool settingsPipe = false;  // the game's own Setting.txt is a pipe
};

const MissingDataCase kCases[] = {
    {"EmptyDateEmptyMusics", true, NoSong, "Title Select Title"},
    {"EveryFileEmpty", false, EveryFileEmpty, "Title Select Title"},
    {"SettingsEmptyRest", false, SettingsEmptyRest, "Title Select Load Notice Title"},
    {"EmptyDateSettingsOnly", true, SettingsOnly, "Title Select Load Notice Title"},
    {"EmptyDateEmptyChart", true, EmptyChartWithMusic, "Title Select Load Play Result Title"},
    {"LevelIsAFolder", false, LevelIsAFolder, "Title Select Load Notice Title"},
    {"PipesBesideTheChart", false, PipesBesideTheChart, "Title Select Load Play Result Title",
     true},
};

const char kSongSettings[] =
    "Title=Hollow\r\nComposer=Nobody\r\nBPM=120\r\nTime=3\r\nOffset=0\r\n"
    "Speed1=100\r\nStar1=1\r\nClear1=6000\r\nSpeed2=0\r\nStar2=0\r\nClear2=0\r\n"
    "Speed3=0\r\nStar3=0\r\nClear3=0\r\nSpeed4=0\r\nStar4=0\r\nClear4=0\r\n";

void MakePipe(const fs::path& path) {
  fs::remove(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

fs::path MakeGameFolder(const MissingDataCase& c) {
  const fs::path dir =
      scenetest::MakeGameFolder((std::string("kestrune_missing_") + c.name).c_str());
  if (c.settingsPipe) MakePipe(dir / "Setting.txt");
  if (c.emptyDate) {
    // The staged Date/ gives way to an empty one.
    fs::remove(dir / "Date");
    fs::create_directories(dir / "Date");
  }
  if (c.song == NoSong) return dir;
  const fs::path song = dir / "Musics" / "Hollow";
  fs::create_directories(song);
  const char* files[] = {"Setting.txt", "level1.txt", "level2.txt", "level3.txt",  "level4.txt",
                         "music.ogg",   "intro.ogg",  "credit.png", "rankdate.rnk"};
  if (c.song == SettingsOnly) {
    WriteFile(song / "Setting.txt", kSongSettings);
    return dir;
  }
  for (const char* f : files) WriteFile(song / f, "");
  if (c.song == EveryFileEmpty) return dir;
  WriteFile(song / "Setting.txt", kSongSettings);
  if (c.song == SettingsEmptyRest) return dir;
  // A short sound of the game's own stands in for the music.
  fs::copy_file(fs::path(KESTRUNE_GAME_DIR) / "Date" / "Sounds" / "clear.ogg", song / "music.ogg",
                fs::copy_options::overwrite_existing);
  switch (c.song) {
    case LevelIsAFolder:
      fs::remove(song / "level1.txt");
      fs::create_directory(song / "level1.txt");
      break;
    case PipesBesideTheChart:
      for (const char* f : files) {
        if (std::string(f) != "Setting.txt" && std::string(f) != "level1.txt" &&
            std::string(f) != "music.ogg") {
          MakePipe(song / f);
        }
      }
      break;
    default:
      break;
  }
  return dir;
}

class MissingData : public testing::TestWithParam<MissingDataCase> {};

TEST_P(MissingData, EveryReachableSceneRunsAndTheFilesAreWritten) {
  const MissingDataCase& c = GetParam();
  const fs::path dir = MakeGameFolder(c);
  fs::current_path(dir);
  EXPECT_EQ(PlayThrough(), c.visits);
  // The settings file is made afresh at exit; a pipe in its place is left alone.
  if (c.settingsPipe) {
    EXPECT_TRUE(fs::is_fifo(dir / "Setting.txt"));
  } else {
    EXPECT_EQ(ReadFile(dir / "Setting.txt"), kit::ToCrLf(DefaultSettingsText()));
  }
  if (c.song == PipesBesideTheChart) {
    EXPECT_TRUE(fs::is_fifo(dir / "Musics" / "Hollow" / "rankdate.rnk"));
  }
  if (c.song == EmptyChartWithMusic) {
    // The empty ranking file was read as no scores and written back whole.
    const std::string rank = ReadFile(dir / "Musics" / "Hollow" / "rankdate.rnk");
    EXPECT_EQ(rank.size(), 48u);
  }
  fs::current_path(testing::TempDir());
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingData, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MissingDataCase>& test) {
                           return std::string(test.param.name);
                         });

}  // namespace
