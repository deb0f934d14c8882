// game_shell_messages_test.cpp -- what the game tells the player besides standard error: the
// select's line for folders left out, the options screen's line for values it could not use, the
// log of the last runs, and full screen chosen with F11 kept in Setting.txt at once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "kit.h"
#include "options/options.h"
#include "scenes.h"
#include "shell/shell.h"
#include "songs/songs.h"
#include "support/game_player.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::Frames;
using scenetest::ReadFile;
using scenetest::WriteFile;

// The text of the traced DrawText calls that hold `part`, one a line.
std::string DrawnTextWith(const std::string& part) {
  std::string found;
  for (const std::string& line : kit::TraceLog()) {
    const std::size_t at = line.find(" text=");
    // Each traced line opens with its frame's number.
    if (line.find(" DrawText ") != std::string::npos && at != std::string::npos &&
        line.find(part, at) != std::string::npos)
      found += line.substr(at + 6) + "\n";
  }
  return found;
}

class PlayerLines : public scenetest::ScriptedSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartScriptedKit("messages", 1024, 768));
    Reset();
  }
  void TearDown() override {
    Reset();
    StopScriptedKit();
  }
  void Reset() {
    for (SongEntry& e : SongList) e = SongEntry{};
    SongCount = 0;
    MusicHandle = -1;
    BeatSound = -1;
    for (ButtonHold& b : ButtonState) b = ButtonHold{};
    Assets = AssetTable{};
    Options = PlayerOptions{};
    OptionsKeptLines.clear();
    OptionsToSave = false;
    for (int s = 0; s < kScreenLineCount; ++s) SetScreenLine(static_cast<ScreenLine>(s), "");
  }
  void AddSong(const char* folder) {
    WriteFile(root / "Musics" / folder / "Setting.txt",
              std::string("Title=") + folder + "\nComposer=c\nBPM=120\nTime=60\nOffset=0\n");
  }
  void Enter(int scene) {
    SceneCode = scene;
    kit::ClearTrace();
    ASSERT_TRUE(RunFrame());
  }
};

TEST_F(PlayerLines, TheSelectSaysHowManyFoldersWereLeftOutAndWhereTheListIs) {
  struct Case {
    const char* extra[3];
    const char* line;  // "" for none
  };
  const Case cases[] = {
      {{}, ""},
      {{"no-settings"}, "1 folder in Musics left out: the list is on standard error"},
      {{"no-settings", ".hidden", "also-empty"},
       "3 folders in Musics left out: the list is on standard error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fs::remove_all(root / "Musics");
    AddSong("a_song");
    AddSong("b_song");
    for (const char* name : c.extra)
      if (name) fs::create_directories(root / "Musics" / name);
    testing::internal::CaptureStderr();
    Enter(SceneSelectInit);
    Frames(2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SongCount, 2);
    const std::string drawn = DrawnTextWith("left out");
    if (c.line[0] == '\0') {
      EXPECT_EQ(drawn, "");
      EXPECT_EQ(err.find("skipped"), std::string::npos);
    } else {
      // Drawn in every frame of the select, as the list on standard error has it.
      EXPECT_EQ(drawn, std::string(c.line) + "\n" + c.line + "\n" + c.line + "\n");
      EXPECT_NE(err.find("skipped"), std::string::npos);
    }
    kit::StopSound(MusicHandle);
  }
}

TEST_F(PlayerLines, TheOptionsScreenNamesAValueItCouldNotUse) {
  struct Case {
    const char* file;
    const char* line;  // "" for none
  };
  const Case cases[] = {
      {"audio_offset_ms=12\r\nkey1=A\r\n", ""},
      {"audio_offset_ms=abc\r\n",
       "Options.txt: audio_offset_ms=abc is not a whole number of ms from -1000 to 1000, 0 used"},
      {"judge_at=never\r\nkey2=Escape\r\n",
       "Options.txt: judge_at=never is neither frame nor press, frame used; more on standard "
       "error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Reset();
    WriteFile(root / "Options.txt", c.file);
    testing::internal::CaptureStderr();
    ReadOptions();
    testing::internal::GetCapturedStderr();
    Enter(SceneOptionsInit);
    kit::ClearTrace();
    Frames(1);
    EXPECT_EQ(GetScreenLine(ScreenLineOptions), c.line);
    // Drawn in rows of whole words, in every frame.
    std::string rows;
    for (const std::string& row :
         WrapLine(c.line, ScreenLineWidth(ScreenLineOptions), Assets.font24))
      rows += (rows.empty() ? "" : " ") + row;
    if (c.line[0] != '\0') {
      EXPECT_EQ(rows, c.line) << "the line does not fit in two rows";
    }
    std::string drawn;
    for (const std::string& line : kit::TraceLog()) {
      const std::size_t at = line.find(" text=");
      if (line.find(" DrawText ") != std::string::npos &&
          line.find("col=ffd080") != std::string::npos)
        drawn += (drawn.empty() ? "" : " ") + line.substr(at + 6);
    }
    EXPECT_EQ(drawn, c.line);
  }
}

TEST_F(PlayerLines, ALineTooWideForTheScreenIsCutOnACharacter) {
  const std::string line = "Options.txt: visual_offset_ms=" + std::string(60, 'x') +
                           "\xE3\x81\x82" + std::string(60, 'y');
  const int font = kit::kDefaultFont;
  const int width = kit::GetTextWidth(line.c_str(), font);
  ASSERT_GT(width, 200);
  EXPECT_EQ(FitLineToWidth(line, width, font), line) << "a line that fits is left whole";
  const struct {
    int width;
    const char* endsBefore;  // what the cut line ends with before its "..."
  } cases[] = {
      {kit::GetTextWidth((line.substr(0, 90) + "\xE3\x81\x82...").c_str(), font), "\xE3\x81\x82"},
      {kit::GetTextWidth((line.substr(0, 89) + "...").c_str(), font), "x"}};
  for (const auto& c : cases) {
    const std::string cut = FitLineToWidth(line, c.width, font);
    SCOPED_TRACE(cut);
    EXPECT_LE(kit::GetTextWidth(cut.c_str(), font), c.width);
    ASSERT_GT(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    const std::string kept = cut.substr(0, cut.size() - 3);
    EXPECT_EQ(line.compare(0, kept.size(), kept), 0);
    EXPECT_EQ(kept.substr(kept.size() - std::strlen(c.endsBefore)), c.endsBefore);
    EXPECT_EQ(kept.size(), std::string(c.endsBefore) == "x" ? 89u : 93u);
  }
}

TEST_F(PlayerLines, FullScreenChosenWithTheKeysIsWrittenIntoSettingAtOnce) {
  Settings = GameSettings{};
  Settings.volume = 200;
  kit::SetWindowed(true);
  Enter(SceneTitleInit);
  EXPECT_FALSE(fs::exists(root / "Setting.txt")) << "nothing is written before a change";
  const struct {
    bool windowed;
    const char* first;
  } steps[] = {{false, "1"}, {true, "0"}, {false, "1"}};
  for (const auto& step : steps) {
    kit::ToggleFullScreen();
    EXPECT_EQ(kit::IsWindowed(), step.windowed);
    Frames(1);
    const std::string file = ReadFile(root / "Setting.txt");
    EXPECT_EQ(file.substr(0, 2), std::string(step.first) + "\t");
    EXPECT_EQ(file, kit::ToCrLf(FormatSettings(Settings)));
    EXPECT_EQ(Settings.volume, 200);
  }
  kit::SetWindowed(true);
  kit::TakeWindowModeChange();
  Settings = GameSettings{};
}

TEST(GameLog, KeepsTheLastRunsWholeAndNothingElse) {
  const std::string run1 = "--- kestrune 1.0.0, started a\none\n";
  const std::string run2 = "--- kestrune 1.0.0, started b\ntwo says --- kestrune here\n";
  const std::string run3 = "--- kestrune 1.0.0, started c\n";
  const struct {
    std::string log;
    int runs;
    std::string kept;
  } cases[] = {
      {"", 4, ""},
      {run1 + run2 + run3, 4, run1 + run2 + run3},
      {run1 + run2 + run3, 2, run2 + run3},
      {run1 + run2 + run3, 1, run3},
      {run1 + run2 + run3, 0, ""},
      {"a line cut from an older run\n" + run2, 1, run2},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepLastRuns(c.log, c.runs), c.kept) << c.log;
}

TEST(GameLog, HoldsWhatStandardErrorSaysInTheStateFolder) {
  std::string pattern = testing::TempDir() + "kestrune-log-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path state = pattern;
  const char* saved = getenv("XDG_STATE_HOME");
  const std::string previous = saved ? saved : "";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  WriteFile(state / "kestrune/kestrune.log", "--- kestrune 0.9.0, started long ago\nold line\n");
  ASSERT_TRUE(StartGameLog());
  std::fprintf(stderr, "kestrune: a line for the player\n");
  EXPECT_EQ(WhereTheListIs(), "in " + (state / "kestrune/kestrune.log").string());
  StopGameLog();
  std::fprintf(stderr, "kestrune: a line after the log\n");
  const std::string log = ReadFile(state / "kestrune/kestrune.log");
  EXPECT_EQ(log.find("--- kestrune 0.9.0, started long ago\nold line\n--- kestrune "), 0u) << log;
  EXPECT_NE(log.find("\nkestrune: a line for the player\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("after the log"), std::string::npos) << log;
  if (saved) {
    setenv("XDG_STATE_HOME", previous.c_str(), 1);
  } else {
    unsetenv("XDG_STATE_HOME");
  }
  fs::remove_all(state);
}

}  // namespace
