// scene_fixture.h -- what the scene tests share: whole files in and out, stand-in images, and a
// fixture that runs each case in a fresh folder with the scripted kit started.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "kit.h"

namespace scenetest {

namespace fs = std::filesystem;

// The whole file; empty when it cannot be read.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes the bytes as they are, making the folders on the way.
inline void WriteFile(const fs::path& path, const std::string& bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// An 8x8 image where a scene needs an image that is not looked at.
inline int StandInImage() { return kit::MakeImageFromPixels(kit::CreatePixels(8, 8)); }

#ifdef KESTRUNE_GAME_DIR
// `name` under the test's temporary folder, made anew with an empty Musics/ and the staged
// Date/ linked in (nothing staged is written), and made the current folder.
inline fs::path MakeGameFolder(const char* name) {
  const fs::path dir = fs::path(testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir / "Musics");
  fs::create_directory_symlink(fs::path(KESTRUNE_GAME_DIR) / "Date", dir / "Date");
  fs::current_path(dir);
  return dir;
}
#endif

// Each case runs in a new temporary folder (the current folder while it runs) with the scripted
// driver started, its trace on; the folder goes at the end.
class ScriptedSceneTest : public ::testing::Test {
 protected:
  // `name` marks the folder; a width and height other than 0 size the screen.
  void StartScriptedKit(const char* name, int width = 0, int height = 0) {
    std::string pattern = testing::TempDir() + "kestrune-" + name + "-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    previous = fs::current_path();
    fs::current_path(root);
    kit::ScriptedOptions options;
    options.trace = true;
    kit::UseScriptedDriver(options);
    if (width > 0 && height > 0) kit::SetScreenSize(width, height);
    ASSERT_TRUE(kit::Init());
  }
  void StopScriptedKit() {
    kit::Shutdown();
    if (root.empty()) return;
    fs::current_path(previous);
    fs::remove_all(root);
  }

  fs::path root;
  fs::path previous;
};

}  // namespace scenetest
