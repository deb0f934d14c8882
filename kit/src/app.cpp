// app.cpp -- the kit's start and end, the GL context, and the frame calls both drivers share
#include <SDL2/SDL.h>
#include <dirent.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "internal.h"

namespace kit {
namespace {

// Chosen before Init; kept for the run.
struct AppConfig {
  bool windowed = true;
  int samples = 0;
  std::string title = "Kestrune";
  int width = 640;
  int height = 480;
  bool resizable = false;
  bool closeGuard = false;
  std::string windowClass;
  std::string iconPath;
};
// Shutdown leaves these settings alone, so a later Init opens with the same ones.
AppConfig config;

// Set by Init, cleared by Shutdown.
struct AppState {
  bool running = false;
  bool sdlStarted = false;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  long frames = 0;
  double startTime = 0;
  bool closeRequested = false;
  bool windowModeChanged = false;
  // The allocator's free store at its lowest since memory was last handed back.
  size_t freeLowest = 0;
};
AppState app;

#if defined(__GLIBC__)
#if __GLIBC_PREREQ(2, 33)
#define KIT_RETURNS_FREED_MEMORY 1
#endif
#endif

#ifdef KIT_RETURNS_FREED_MEMORY
// A frame's worth of freed pictures, textures or sound.
constexpr size_t kReturnAfterBytes = 2u << 20;

// Freed pictures, textures and sound leave free but resident pages in the allocator's heaps
// (about 10 MiB in the game). Once the free store has grown by a few MiB, they go back to the
// system. Taking every big block straight from the system instead would make the renderer's big
// blocks of each frame, such as its store of shaded vertices, fault in afresh every frame.
void ReturnFreedMemory() {
  const size_t held = mallinfo2().fordblks;
  if (held > app.freeLowest + kReturnAfterBytes) {
    malloc_trim(0);
    app.freeLowest = held;
  }
  app.freeLowest = std::min(app.freeLowest, held);
}
#else
void ReturnFreedMemory() {}
#endif

// The threads of this process besides the caller (0 where /proc cannot tell).
int OtherThreads() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count > 1 ? count - 1 : 0;
}

// The class goes to SDL through its environment, read when the video system starts.
void ApplyWindowClass() {
  if (config.windowClass.empty()) return;
  setenv("SDL_VIDEO_X11_WMCLASS", config.windowClass.c_str(), 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", config.windowClass.c_str(), 0);
}

void ApplyWindowIcon() {
  if (config.iconPath.empty()) return;
  std::vector<unsigned char> rgba;
  int w = 0, h = 0;
  if (!detail::ReadPng(ResolvePath(config.iconPath.c_str()).c_str(), &rgba, &w, &h)) {
    std::fprintf(stderr, "kit: the window icon %s could not be read\n", config.iconPath.c_str());
    return;
  }
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(app.window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

namespace detail {

int TargetWidth() { return config.width; }
int TargetHeight() { return config.height; }
SDL_Window* Window() { return app.window; }

// Scripted time moves only when Present counts a frame: after 90 frames it reads 1.5 s, however
// long they took to run.
double Now() {
  if (Scripted()) return static_cast<double>(app.frames) / 60.0;
  return static_cast<double>(SDL_GetPerformanceCounter()) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

// True means the close was kept for TakeCloseRequest. It is a flag, not a count, so two closes
// before the next take are read as one.
bool CloseHeldForProgram() {
  if (!config.closeGuard) return false;
  app.closeRequested = true;
  return true;
}

}  // namespace detail

void SetWindowed(bool windowed) { config.windowed = windowed; }
// 1 is stored as 0, so the setting is either 0 or at least 2.
void SetMultisample(int samples) { config.samples = samples > 1 ? samples : 0; }
int GetMultisample() { return detail::RendererSamples(); }

bool IsSoftwareRenderer(const char* renderer) {
  if (!renderer) return false;
  // strstr minds case, hence both spellings of the last word.
  const char* kSoftware[] = {"llvmpipe", "softpipe", "Software", "software"};
  for (const char* word : kSoftware) {
    if (std::strstr(renderer, word)) return true;
  }
  return false;
}

int ChooseMultisample(int asked, const char* renderer, const char* forced, bool scripted) {
  if (forced && *forced) {
    char* end = nullptr;
    long value = std::strtol(forced, &end, 10);
    // The whole text must be a number: "8" gives 8 even on a software renderer, "1" gives 0, while
    // "4x" stops at the x, is reported and leaves the choice to the rules below.
    if (*end == '\0' && value >= 0 && value <= 64) return value > 1 ? static_cast<int>(value) : 0;
    std::fprintf(stderr, "kit: KESTRUNE_MULTISAMPLE=%s is not a sample count (0 to 64); ignored\n",
                 forced);
  }
  if (asked <= 1) return 0;
  if (!scripted && IsSoftwareRenderer(renderer)) return 0;
  return asked;
}

void SetWindowTitle(const char* title) {
  config.title = title ? ToUtf8(title) : std::string();
  if (app.window) SDL_SetWindowTitle(app.window, config.title.c_str());
}
void SetScreenSize(int width, int height) {
  if (app.running || width <= 0 || height <= 0) return;
  config.width = width;
  config.height = height;
}
void SetWindowClass(const char* name) { config.windowClass = name ? name : ""; }
void SetWindowIcon(const char* pngPath) { config.iconPath = pngPath ? pngPath : ""; }

void ToggleFullScreen() {
  config.windowed = !config.windowed;
  app.windowModeChanged = true;
  if (app.running && !detail::Scripted()) detail::LiveApplyWindowMode(config.windowed);
}

bool IsWindowed() { return config.windowed; }

bool TakeWindowModeChange() {
  const bool changed = app.windowModeChanged;
  app.windowModeChanged = false;
  return changed;
}

void SetResizable(bool resizable) {
  config.resizable = resizable;
  if (app.window) SDL_SetWindowResizable(app.window, resizable ? SDL_TRUE : SDL_FALSE);
}

bool Init() {
  if (app.running) return true;
  bool scripted = detail::Scripted();
  if (scripted && !SDL_getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  Uint32 systems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (!scripted) systems |= SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;
  // A live start may fork helper processes (the desktop bus launcher, the sound server); a child
  // forked while another thread holds an allocator lock can hang, and the start with it. Checked
  // where asked (the end-to-end runs): profilers and overlays start threads of their own.
  const char* check = SDL_getenv("KESTRUNE_CHECK_INIT_THREADS");
  const bool checkThreads = !scripted && check && std::strcmp(check, "1") == 0;
  if (const int others = checkThreads ? OtherThreads() : 0; others > 0) {
    std::fprintf(stderr,
                 "kit: Init with %d other thread%s running; start threads after Init, as the "
                 "window's start may fork and hang\n",
                 others, others == 1 ? "" : "s");
  }
  if (!scripted) ApplyWindowClass();
  if (SDL_Init(systems) != 0) {
    std::fprintf(stderr, "kit: SDL_Init failed: %s\n", SDL_GetError());
    return false;
  }
  app.sdlStarted = true;
  if (!scripted && !detail::LiveHasDisplay()) {
    std::fprintf(stderr,
                 "kit: no display to open a window on (is DISPLAY or WAYLAND_DISPLAY set?)\n");
    Shutdown();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  bool opened = scripted
                    ? detail::ScriptedCreateWindow(config.width, config.height)
                    : detail::LiveCreateWindow(config.title.c_str(), config.width, config.height,
                                               config.windowed, config.resizable);
  if (!opened) {
    std::fprintf(stderr, "kit: no window: %s\n", SDL_GetError());
    Shutdown();
    return false;
  }
  app.window = SDL_GL_GetCurrentWindow();
  app.context = SDL_GL_GetCurrentContext();
  if (!scripted) ApplyWindowIcon();
  const int samples = ChooseMultisample(config.samples, detail::RendererName(),
                                        SDL_getenv("KESTRUNE_MULTISAMPLE"), scripted);
  if (!detail::InitRenderer(config.width, config.height, samples)) {
    std::fprintf(stderr, "kit: the renderer could not start\n");
    Shutdown();
    return false;
  }
  detail::Init3D();
  detail::InitSound(scripted);
  app.frames = 0;
  app.startTime = detail::Now();
  app.closeRequested = false;
  app.windowModeChanged = false;
  app.running = true;
  ResetDrawTarget();
  ClearScreen();
  return true;
}

void Shutdown() {
  // Before SDL unloads the GL driver and the sound back end.
  detail::KeepLibrariesLoaded();
  if (app.running) {
    detail::ShutdownSound();
    detail::Shutdown3D();
    detail::ShutdownText();
    detail::FreeAllImages();
    detail::ShutdownRenderer();
  }
  // A preload may have begun before Init, or before an Init that failed.
  detail::StopImagePreload();
  if (detail::Scripted()) {
    detail::ScriptedShutdown();
  } else {
    detail::LiveShutdown();
  }
  if (app.context) SDL_GL_DeleteContext(app.context);
  if (app.window) SDL_DestroyWindow(app.window);
  app.context = nullptr;
  app.window = nullptr;
  if (app.sdlStarted) SDL_Quit();
  app.sdlStarted = false;
  app.running = false;
}

bool IsRunning() { return app.running; }

int Present() {
  if (!app.running) return -1;
  detail::ResolvePresented();
  if (detail::Scripted()) {
    detail::ScriptedPresent();
  } else {
    detail::LivePresent();
  }
  ReturnFreedMemory();
  ++app.frames;
  return 0;
}

int ProcessMessages() {
  if (!app.running) return -1;
  return detail::Scripted() ? detail::ScriptedProcessMessages() : detail::LiveProcessMessages();
}

void PresentNow() {
  Present();
  ProcessMessages();
}

void SetCloseGuard(bool on) {
  config.closeGuard = on;
  // A close still waiting is dropped, so it cannot turn up when the guard is next switched on.
  if (!on) app.closeRequested = false;
}

bool TakeCloseRequest() {
  const bool requested = app.closeRequested;
  app.closeRequested = false;
  return requested;
}

std::string GetWindowTitle() { return config.title; }

// Reads 0 before Init and after Shutdown.
double GetTime() { return app.running ? detail::Now() - app.startTime : 0.0; }

int ScreenWidth() { return config.width; }
int ScreenHeight() { return config.height; }
long FrameCount() { return app.frames; }

void ResetDrawTarget() {
  if (!app.running) return;
  ResetClip();
  detail::Reset3DCamera();
}

// Each part is clamped first so that it cannot spill into its neighbour's bits: (300, -5, 16)
// gives 0xFF0010.
unsigned Colour(int r, int g, int b) {
  auto c = [](int v) { return static_cast<unsigned>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}

Colour8 PackColour8(int r, int g, int b, int a) {
  auto c = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  Colour8 out;
  out.r = c(r);
  out.g = c(g);
  out.b = c(b);
  out.a = c(a);
  return out;
}

// With times in ms and a period of 16.7: a first frame at 0 returns 0; one ready at 10 waits until
// 16.7; one ready at 40 gets 33.3, already past, so it goes out at once; one ready at 100 is
// beyond 50 + 16.7 and restarts the count.
double PaceFrame(FramePacer* pacer, double now) {
  if (!pacer->started || now > pacer->next + pacer->period) {
    // First frame, or more than a frame late (a stall, a dragged window): count afresh.
    pacer->started = true;
    pacer->next = now + pacer->period;
    return now;
  }
  double due = pacer->next;
  // Steps from the due time, not from now, so small delays do not add up to a slower rate.
  pacer->next += pacer->period;
  return due;
}

}  // namespace kit
