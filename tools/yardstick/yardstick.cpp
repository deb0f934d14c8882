// yardstick.cpp -- kestrune-yardstick [SECONDS [WIDTHxHEIGHT]]: a window that only clears and
// presents a target (1024x768 unless told), set up as the game sets up its own, so a frame rate
// measured beside it shows the machine's floor
#include <cstdio>
#include <cstdlib>

#include "kit.h"

int main(int argc, char** argv) {
  // Seconds to run; 0 runs until the window is closed.
  double seconds = argc > 1 ? std::atof(argv[1]) : 0.0;
  int width = 1024;
  int height = 768;
  if (argc > 2 &&
      (std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width < 1 || height < 1)) {
    std::fprintf(stderr, "kestrune-yardstick: the size must be WIDTHxHEIGHT, not '%s'\n", argv[2]);
    return 2;
  }
  kit::SetWindowed(true);
  kit::SetMultisample(4);
  kit::SetWindowTitle("Kestrune yardstick");
  kit::SetScreenSize(width, height);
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
