// game_shell_main_test.cpp -- the whole program on the scripted driver: start, Escape, and the
// Setting.txt it leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scenes.h"
#include "shell/shell.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::MakeGameFolder;
using scenetest::ReadFile;
using scenetest::WriteFile;

// Runs the program with Escape pressed in frame `escapeFrame`.
int RunUntilEscape(int escapeFrame) {
  kit::ScriptedOptions options;
  kit::ScriptEvent escape;
  escape.frame = escapeFrame;
  escape.verb = kit::ScriptEvent::Down;
  escape.a = kit::KeyEscape;
  options.events.push_back(escape);
  options.maxFrames = escapeFrame + 10;
  kit::UseScriptedDriver(options);
  return KestruneMain();
}

// One run per process would be the game's way; the cases share the process in this order.
TEST(GameMain, EscapeInTheFirstFrameEndsBeforeTheBootAndWritesTheSettings) {
  const fs::path dir = MakeGameFolder("kestrune_main_escape_first");
  // A Windows file: full screen, volume 128, CR LF.
  const std::string windows = kit::ToCrLf("1\tcomment\n128\tcomment");
  WriteFile(dir / "Setting.txt", windows);
  EXPECT_EQ(RunUntilEscape(0), 0);
  EXPECT_EQ(SceneCode, SceneBoot);
  EXPECT_EQ(Assets.terrainTexture, -1);
  EXPECT_EQ(titleState.frame, 0);
  GameSettings expected;
  expected.windowed = 0;
  expected.volume = 128;
  EXPECT_EQ(ReadFile(dir / "Setting.txt"), kit::ToCrLf(FormatSettings(expected)));
}

TEST(GameMain, MissingSettingsFileIsCreatedAndRewrittenWithTheVolume) {
  const fs::path dir = MakeGameFolder("kestrune_main_missing");
  Settings.volume = 9;
  // Escape after the title has run a few frames.
  EXPECT_EQ(RunUntilEscape(5), 0);
  EXPECT_EQ(SceneCode, SceneTitle);
  EXPECT_EQ(titleState.frame, 5);
  EXPECT_EQ(Settings.volume, 64);
  EXPECT_EQ(Settings.windowed, 1);
  const std::string written = ReadFile(dir / "Setting.txt");
  EXPECT_EQ(written, kit::ToCrLf(DefaultSettingsText()));
  EXPECT_EQ(written.size(), 50u);
}

TEST(GameMain, ExtraLinesAreDroppedAndTheOutOfRangeVolumeIsKept) {
  const fs::path dir = MakeGameFolder("kestrune_main_extra");
  WriteFile(dir / "Setting.txt", "0abc\n300 loud\nthird line\n");
  // No scene runs: the loop only clears and presents until Escape.
  SceneCode = 99;
  EXPECT_EQ(RunUntilEscape(2), 0);
  GameSettings expected;
  expected.windowed = 1;
  expected.volume = 300;
  EXPECT_EQ(ReadFile(dir / "Setting.txt"), kit::ToCrLf(FormatSettings(expected)));
}

}  // namespace
