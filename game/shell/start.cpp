// start.cpp -- the kit set-up of the game's window and draw target, and the scene code by which
// the scenes hand over to each other.
#include "shell/shell.h"

std::int32_t SceneCode = SceneBoot;

bool StartKit() {
  kit::SetWindowed(Settings.windowed != 0);
  kit::SetMultisample(4);
  kit::SetWindowTitle("Kestrune");
  // The class the menu entry names as its StartupWMClass, so that docks show the game's icon.
  kit::SetWindowClass("org.kestrune.Kestrune");
  kit::SetWindowIcon("Date/icon.png");
  kit::SetScreenSize(1024, 768);
  kit::SetResizable(true);
  if (!kit::Init()) return false;
  kit::ResetDrawTarget();
  kit::SetDepthTest(true);
  kit::SetDepthWrite(true);
  kit::SetCameraNearFar(1.0f, 128.0f);
  kit::SetLighting(false);
  return true;
}
