// editor_player.h -- a user at the editor's keys and mouse for the scene tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>

#include "editor.h"
#include "kit.h"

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

}  // namespace scenetest
