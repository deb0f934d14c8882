// editor_player.h -- a user at the editor's keys and mouse for the scene tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>

#include "editor.h"
#include "kit.h"
#include "support/scene_fixture.h"

namespace scenetest {

// `frames` passes of the editor's loop.
inline void Step(int frames = 1) {
  for (int i = 0; i < frames; i++) ASSERT_TRUE(EditorFrame());
}

// Holds the keys for one frame, then releases them for one.
inline void Chord(std::initializer_list<int> keys) {
  for (int k : keys) kit::ScriptSetKey(k, true);
  Step();
  for (int k : keys) kit::ScriptSetKey(k, false);
  Step();
}

// Moves the pointer to (x, y), then presses and releases the left button, a frame each.
inline void Click(int x, int y) {
  kit::ScriptSetMouse(x, y);
  Step();
  kit::ScriptSetMouseButton(kit::MouseLeft, true);
  Step();
  kit::ScriptSetMouseButton(kit::MouseLeft, false);
  Step();
}

// The editor started once for a whole test program, on the scripted driver, in a fresh folder of
// its own that holds a copy of the staged demo set (music0.ogg, Level0.txt, config0.txt).
class DemoSetEditor : public testing::Environment {
 public:
  DemoSetEditor(const char* folder, bool trace) : folder_(folder), trace_(trace) {}
  void SetUp() override {
    MakeEditorFolder(folder_);
    const std::filesystem::path staged(KESTRUNE_EDITOR_DIR);
    for (const char* name : {"music0.ogg", "Level0.txt", "config0.txt"}) {
      std::filesystem::copy_file(staged / name, name);
    }
    kit::ScriptedOptions options;
    options.trace = trace_;
    kit::UseScriptedDriver(options);
    StartEditor();
  }
  void TearDown() override { kit::Shutdown(); }

 private:
  const char* folder_;
  bool trace_;
};

}  // namespace scenetest
