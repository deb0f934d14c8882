// yardstick.cpp -- kestrune-yardstick: a window that only clears and presents a 1024x768 target,
// set up as the game sets up its own, so a frame rate measured beside it shows the machine's floor
#include <cstdio>
#include <cstdlib>

#include "kit.h"

int main(int argc, char** argv) {
  // Seconds to run; 0 runs until the window is closed.
  double seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
  kit::SetWindowed(true);
  kit::SetMultisample(4);
  kit::SetWindowTitle("Kestrune yardstick");
  kit::SetScreenSize(1024, 768);
  kit::SetResizable(true);
  if (!kit::Init()) return 1;
  while (kit::ProcessMessages() == 0) {
    if (seconds > 0 && kit::GetTime() >= seconds) break;
    kit::ClearScreen();
    if (kit::Present() != 0) break;
  }
  kit::Shutdown();
  return 0;
}
