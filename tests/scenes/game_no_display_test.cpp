// game_no_display_test.cpp -- the live driver with no display to open a window on: the kit does
// not start (SDL would fall back to a driver that shows nothing), and the game ends at once with
// status 1, its settings untouched.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "scenes.h"
#include "shell/shell.h"
#include "support/scene_fixture.h"

namespace fs = std::filesystem;

namespace {

using scenetest::ReadFile;
using scenetest::WriteFile;

// A display nobody serves; a console with a GPU could still give SDL a real screen.
bool PointAtNoDisplay() {
  if (fs::exists("/dev/dri")) return false;
  setenv("DISPLAY", ":65001", 1);
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}

TEST(NoDisplay, TheKitDoesNotStart) {
  if (!PointAtNoDisplay()) GTEST_SKIP() << "/dev/dri exists: SDL may find a screen here";
  EXPECT_FALSE(kit::Init());
  // A second try finds the same nothing, and a present without a kit fails.
  EXPECT_FALSE(kit::Init());
  EXPECT_NE(kit::Present(), 0);
}

TEST(NoDisplay, TheGameEndsWithStatusOneAndKeepsItsSettings) {
  if (!PointAtNoDisplay()) GTEST_SKIP() << "/dev/dri exists: SDL may find a screen here";
  const fs::path dir = fs::path(testing::TempDir()) / "kestrune_no_display";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  const std::string settings = "1\tmode\r\n100\tvolume";
  WriteFile(dir / "Setting.txt", settings);
  EXPECT_EQ(KestruneMain(), 1);
  EXPECT_EQ(ReadFile(dir / "Setting.txt"), settings);
}

}  // namespace
