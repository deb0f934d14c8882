// scene_fixture.h -- what the scene tests share: whole files in and out, stand-in images, keys,
// the programs' folders, and a fixture that runs each case in a fresh folder with the scripted
// kit started.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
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

// Whether some line of the draw trace holds `part`.
inline bool TraceHas(const std::string& part) {
  for (const std::string& line : kit::TraceLog()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Every key of the scripted driver up.
inline void ReleaseAllKeys() {
  for (int k = 0; k < kit::kKeyCount; ++k) kit::ScriptSetKey(k, false);
}

// Every key and both mouse buttons up.
inline void ReleaseAll() {
  ReleaseAllKeys();
  kit::ScriptSetMouseButton(kit::MouseLeft, false);
  kit::ScriptSetMouseButton(kit::MouseRight, false);
}

// A player who taps: the keys go down for two frames out of six, so every release is short.
// `frame` counts the frames the player has been at it.
inline void TapRhythm(std::initializer_list<int> keys, int frame) {
  for (int k : keys) kit::ScriptSetKey(k, frame % 6 < 2);
}

// `name` under the test's temporary folder, made anew with `staged`/Date linked in (nothing
// staged is written), and made the current folder.
inline fs::path MakeLinkedFolder(const char* name, const fs::path& staged) {
  const fs::path dir = fs::path(testing::TempDir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_directory_symlink(staged / "Date", dir / "Date");
  fs::current_path(dir);
  return dir;
}

#ifdef KESTRUNE_GAME_DIR
// A game folder: the staged Date/ and an empty Musics/.
inline fs::path MakeGameFolder(const char* name) {
  const fs::path dir = MakeLinkedFolder(name, KESTRUNE_GAME_DIR);
  fs::create_directories(dir / "Musics");
  return dir;
}
#endif

#ifdef KESTRUNE_EDITOR_DIR
// An editor folder: the staged Date/ and nothing else.
inline fs::path MakeEditorFolder(const char* name) {
  return MakeLinkedFolder(name, KESTRUNE_EDITOR_DIR);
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
