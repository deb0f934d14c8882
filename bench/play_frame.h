// play_frame.h -- one play frame on the scripted driver, timed from the buttons to the end of the
// play step: the clear and the present, whose software rendering is no part of it, stay outside
#pragma once

#include <chrono>

#include "kit.h"
#include "play/play.h"
#include "shell/shell.h"

// The seconds the buttons and the play step took, with its drawing handed to the renderer.
inline double TimedPlayFrame() {
  kit::ClearScreen();
  const auto start = std::chrono::steady_clock::now();
  PollButtons();
  PlayStep();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  kit::Present();
  return seconds;
}
