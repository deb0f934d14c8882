// live.cpp -- the live driver: an SDL2 window, real input events, and frames paced at 60 a second
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "internal.h"

namespace kit::detail {
namespace {

constexpr int kMaxPads = 8;

// The kit's key events carry USB HID usages, which SDL's scancodes are.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_F13 == 0x68 && SDL_SCANCODE_RGUI == 0xE7);

// A plugged-in pad: read as a game controller when the mapping database knows it, else raw.
struct LivePad {
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* controller = nullptr;  // owns the joystick when set
  SDL_JoystickID id = -1;
};

// Made by LiveCreateWindow, released by LiveShutdown.
struct LiveState {
  bool closed = false;
  bool vsync = false;
  FramePacer pacer;
  LivePad pads[kMaxPads];
  // KESTRUNE_FRAME_LOG: one line per present with its moment, for the frame rate measurements.
  std::FILE* frameLog = nullptr;
  bool frameLogHeaded = false;
  // The X server's time of the key event SDL just handed over as a system event; the key event
  // SDL makes of it comes next.
  bool serverTimeFresh = false;
  std::uint32_t serverTimeMs = 0;
};
LiveState live;

// Vsync paces for us only where the display runs at 60 Hz; elsewhere the timer does it all.
void ChooseSwapInterval() {
  SDL_DisplayMode mode;
  SDL_zero(mode);
  int display = SDL_GetWindowDisplayIndex(Window());
  bool sixty = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
               mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
  live.vsync = sixty && SDL_GL_SetSwapInterval(1) == 0;
  if (!live.vsync) SDL_GL_SetSwapInterval(0);
}

// The last stretch of a wait is spun for a precise wake-up. A sleep overruns by tens of
// microseconds, so a quarter of a millisecond is enough, and on a machine of two cores every
// spun millisecond is taken from the software renderer's threads.
constexpr double kSpunStretch = 0.00025;

// Sleeps most of the way, then spins the last stretch. SDL stamps an event when it takes it from
// the system, so the sleep is cut into milliseconds with the system's events taken after each: a
// key pressed meanwhile keeps its moment to the millisecond, not the frame's.
void WaitUntil(double deadline) {
  for (;;) {
    double remaining = deadline - Now();
    if (remaining <= 0) return;
    if (remaining > kSpunStretch) {
      std::this_thread::sleep_for(
          std::chrono::duration<double>(std::min(remaining - kSpunStretch, 0.001)));
      SDL_PumpEvents();
    }
  }
}

void MapPointer(int wx, int wy) {
  int winW = 0, winH = 0;
  SDL_GetWindowSize(Window(), &winW, &winH);
  int x = 0, y = 0, w = 0, h = 0;
  LetterboxRect(winW, winH, &x, &y, &w, &h);
  if (w <= 0 || h <= 0) return;
  // Floor division, so that points left of or above the picture come out negative.
  auto toTarget = [](int p, int origin, int size, int target) {
    long long v = static_cast<long long>(p - origin) * target;
    long long q = v / size;
    if (v < 0 && q * size != v) --q;
    return static_cast<int>(q);
  };
  SetMouseTarget(toTarget(wx, x, w, TargetWidth()), toTarget(wy, y, h, TargetHeight()));
}

int ButtonBit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return MouseLeft;
    case SDL_BUTTON_RIGHT:
      return MouseRight;
    case SDL_BUTTON_MIDDLE:
      return MouseMiddle;
    default:
      return 0;
  }
}

void ClosePadSlot(LivePad* pad) {
  if (pad->controller) {
    SDL_GameControllerClose(pad->controller);
  } else if (pad->joystick) {
    SDL_JoystickClose(pad->joystick);
  }
  *pad = LivePad{};
}

// The moment of an SDL event stamped `timestamp`: SDL stamps each event with its tick count, in
// whole milliseconds, as it takes it from the system (for a pad, when a pump reads the device).
double EventMoment(Uint32 timestamp) {
  return Now() - static_cast<double>(SDL_GetTicks() - timestamp) / 1000.0;
}

// Opens the pad and tells the input state how it is read and where its raw axes rest.
void OpenPad(int deviceIndex, Uint32 timestamp) {
  LivePad* slot = nullptr;
  for (LivePad& pad : live.pads) {
    if (!pad.joystick) {
      slot = &pad;
      break;
    }
  }
  if (!slot) return;
  if (SDL_IsGameController(deviceIndex)) {
    slot->controller = SDL_GameControllerOpen(deviceIndex);
    if (slot->controller) slot->joystick = SDL_GameControllerGetJoystick(slot->controller);
  }
  if (!slot->joystick) slot->joystick = SDL_JoystickOpen(deviceIndex);
  if (!slot->joystick) {
    *slot = LivePad{};
    return;
  }
  slot->id = SDL_JoystickInstanceID(slot->joystick);
  for (const LivePad& other : live.pads) {
    // SDL hands over a pad plugged in at the start twice (its own scan and the added event).
    if (&other != slot && other.joystick && other.id == slot->id) {
      ClosePadSlot(slot);
      return;
    }
  }
  InputEvent added;
  added.kind = InputEvent::PadAdded;
  added.pad = slot->id;
  added.standard = slot->controller != nullptr;
  added.name = slot->controller ? SDL_GameControllerName(slot->controller)
                                : SDL_JoystickName(slot->joystick);
  added.moment = EventMoment(timestamp);
  ApplyInputEvent(added);
  if (slot->controller) return;
  const int axes = std::min(SDL_JoystickNumAxes(slot->joystick), kPadAxes);
  for (int axis = 0; axis < axes; ++axis) {
    Sint16 rest = 0;
    if (!SDL_JoystickGetAxisInitialState(slot->joystick, axis, &rest)) continue;
    InputEvent resting;
    resting.kind = InputEvent::PadAxisRest;
    resting.pad = slot->id;
    resting.code = axis;
    resting.value = rest;
    ApplyInputEvent(resting);
  }
}

// Frees the slot, so that a pad plugged in and out again and again keeps being heard.
void ClosePad(SDL_JoystickID id) {
  for (LivePad& pad : live.pads) {
    if (pad.joystick && pad.id == id) ClosePadSlot(&pad);
  }
}

// An X server stamps each event in milliseconds of CLOCK_MONOTONIC as the event arrives, however
// long the program takes to pump it; a server on another clock (another machine) is told by an
// age no pumping could explain, and SDL's own stamp is kept then.
constexpr double kLongestServerAgeMs = 2000.0;
constexpr double kServerClockSlackMs = 2.0;

// The moment on Now()'s clock at which an event stamped `serverMs` by the server arrived; below
// 0 when the stamp is not on this machine's clock.
double MomentOfServerTime(std::uint32_t serverMs) {
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return -1.0;
  const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + now.tv_nsec / 1e6;
  const double clockMoment = Now();
  // The stamp counts whole milliseconds on 32 bits: the press came within the millisecond after
  // it, on average halfway through.
  const std::uint32_t wholeNow = static_cast<std::uint32_t>(static_cast<std::uint64_t>(nowMs));
  const double fraction = nowMs - std::floor(nowMs);
  const double ageMs =
      static_cast<double>(static_cast<std::int32_t>(wholeNow - serverMs)) + fraction - 0.5;
  if (ageMs < -kServerClockSlackMs || ageMs > kLongestServerAgeMs) return -1.0;
  return clockMoment - std::max(0.0, ageMs) / 1000.0;
}

// Keeps the X server's time of a key event that SDL passes on as a system event.
void TakeSystemEvent(const SDL_Event& event) {
  const SDL_SysWMmsg* msg = event.syswm.msg;
  if (!msg || msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = msg->msg.x11.event;
  if (x.type != KeyPress && x.type != KeyRelease) return;
  live.serverTimeFresh = true;
  live.serverTimeMs = static_cast<std::uint32_t>(x.xkey.time);
}

// The moment a key event happened: the X server's stamp of it when there is one, else SDL's,
// which is when the kit pumped it.
double KeyMoment(const SDL_Event& event) {
  if (live.serverTimeFresh) {
    const double moment = MomentOfServerTime(live.serverTimeMs);
    if (moment >= 0.0) return moment;
  }
  // SDL stamps the event in whole milliseconds of its own tick count when the system hands it
  // over; the press happened that long before now.
  return EventMoment(event.key.timestamp);
}

// The pad events SDL makes: a standard pad's as a game controller, a raw one's as a joystick
// (a standard pad sends both; the input state keeps only the standard ones of it).
bool ToPadEvent(const SDL_Event& event, InputEvent* out) {
  out->moment = EventMoment(event.common.timestamp);
  switch (event.type) {
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      out->kind = event.type == SDL_CONTROLLERBUTTONDOWN ? InputEvent::PadButtonDown
                                                         : InputEvent::PadButtonUp;
      out->code = event.cbutton.button;
      out->pad = event.cbutton.which;
      out->standard = true;
      return true;
    case SDL_CONTROLLERAXISMOTION:
      out->kind = InputEvent::PadAxis;
      out->code = event.caxis.axis;
      out->value = event.caxis.value;
      out->pad = event.caxis.which;
      out->standard = true;
      return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      out->kind =
          event.type == SDL_JOYBUTTONDOWN ? InputEvent::PadButtonDown : InputEvent::PadButtonUp;
      out->code = event.jbutton.button;
      out->pad = event.jbutton.which;
      return true;
    case SDL_JOYAXISMOTION:
      out->kind = InputEvent::PadAxis;
      out->code = event.jaxis.axis;
      out->value = event.jaxis.value;
      out->pad = event.jaxis.which;
      return true;
    case SDL_JOYHATMOTION:
      out->kind = InputEvent::PadHat;
      out->code = event.jhat.hat;
      out->value = event.jhat.value;
      out->pad = event.jhat.which;
      return true;
    case SDL_JOYDEVICEREMOVED:
      out->kind = InputEvent::PadRemoved;
      out->pad = event.jdevice.which;
      return true;
    default:
      return false;
  }
}

// The kit's input event for an SDL event; false for events that hold no key or button.
bool ToInputEvent(const SDL_Event& event, InputEvent* out) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      out->kind = event.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp;
      out->code = event.key.keysym.scancode;
      out->moment = KeyMoment(event);
      return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      out->kind = event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::ButtonDown : InputEvent::ButtonUp;
      out->code = ButtonBit(event.button.button);
      return true;
    case SDL_WINDOWEVENT:
      // Keys and pad buttons released while another window has the focus report nothing here.
      out->kind = InputEvent::FocusLost;
      return event.window.event == SDL_WINDOWEVENT_FOCUS_LOST;
    default:
      return ToPadEvent(event, out);
  }
}

// What an SDL event does besides holding keys and buttons.
void HandleWindowEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // A guarded program decides for itself whether the close goes ahead.
      if (!CloseHeldForProgram()) live.closed = true;
      break;
    case SDL_MOUSEMOTION:
      MapPointer(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      MapPointer(event.button.x, event.button.y);
      break;
    case SDL_MOUSEWHEEL: {
      int notches = event.wheel.y;
      if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      AddWheel(notches);
      break;
    }
    case SDL_TEXTINPUT:
      AddTextInput(event.text.text);
      break;
    case SDL_JOYDEVICEADDED:
      OpenPad(event.jdevice.which, event.jdevice.timestamp);
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) ChooseSwapInterval();
      break;
    default:
      break;
  }
}

// F11, and Alt with Enter, swap full screen and window in every program.
bool IsFullScreenKey(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN || event.key.repeat) return false;
  const SDL_Scancode key = event.key.keysym.scancode;
  const bool enter = key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER;
  return key == SDL_SCANCODE_F11 || (enter && (event.key.keysym.mod & KMOD_ALT) != 0);
}

// The renderer and samples head the log (known only once the renderer is up), then one present
// a line: its moment in seconds of the performance counter, then of the wall clock (which a
// script can set beside the moment it started the program).
double WallNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void LogHead() {
  if (live.frameLogHeaded) return;
  std::fprintf(live.frameLog, "# renderer %s samples %d\n", RendererName(), RendererSamples());
  live.frameLogHeaded = true;
}

void LogFrame() {
  LogHead();
  std::fprintf(live.frameLog, "%.6f %.6f\n", Now(), WallNow());
  std::fflush(live.frameLog);
}

// A key going down, as a comment line of the frame log: its scan code, then the moment it was
// stamped with on the wall clock, then the wall clock as the kit took it.
void LogKeyDown(const InputEvent& input) {
  LogHead();
  const double wall = WallNow();
  std::fprintf(live.frameLog, "# key %d %.6f %.6f\n", input.code, wall - (Now() - input.moment),
               wall);
  std::fflush(live.frameLog);
}

}  // namespace

bool LiveHasDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return false;
  // SDL falls back to these when no display answers; a window there is never seen, so they
  // count only when the user names a video driver.
  bool headless = SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0 ||
                  SDL_strcmp(driver, "evdev") == 0;
  return !headless || SDL_getenv("SDL_VIDEODRIVER") != nullptr;
}

bool LiveCreateWindow(const char* titleUtf8, int w, int h, bool windowed, bool resizable) {
  live = LiveState{};
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window =
      SDL_CreateWindow(titleUtf8, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window) return false;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    SDL_DestroyWindow(window);
    return false;
  }
  SDL_GL_MakeCurrent(window, context);
  ChooseSwapInterval();
  // Under X the server's own stamp of each key event comes with it.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && SDL_strcmp(driver, "x11") == 0) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  const char* logPath = SDL_getenv("KESTRUNE_FRAME_LOG");
  if (logPath && *logPath) {
    live.frameLog = std::fopen(logPath, "w");
    if (!live.frameLog) std::fprintf(stderr, "kit: cannot write the frame log %s\n", logPath);
  }
  return true;
}

int LiveProcessMessages() {
  BeginInputStep();
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type == SDL_SYSWMEVENT) {
      TakeSystemEvent(event);
      continue;
    }
    if (IsFullScreenKey(event)) {
      ToggleFullScreen();
      live.serverTimeFresh = false;
      continue;
    }
    HandleWindowEvent(event);
    InputEvent input;
    if (ToInputEvent(event, &input)) {
      if (live.frameLog && input.kind == InputEvent::KeyDown && event.key.repeat == 0) {
        LogKeyDown(input);
      }
      ApplyInputEvent(input);
    }
    if (event.type == SDL_JOYDEVICEREMOVED) ClosePad(event.jdevice.which);
    live.serverTimeFresh = false;
  }
  return live.closed ? 1 : 0;
}

void LiveApplyWindowMode(bool windowed) {
  SDL_SetWindowFullscreen(Window(), windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void LiveTextInput(bool on) {
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

void LivePresent() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(Window(), &w, &h);
  BlitPresentedToWindow(w, h);
  double due = PaceFrame(&live.pacer, Now());
  // Under vsync the swap itself waits for the blank; the timer only guards against a display
  // that does not really wait, so it stops a little short of the due time.
  WaitUntil(live.vsync ? due - 0.004 : due);
  SDL_GL_SwapWindow(Window());
  if (live.frameLog) LogFrame();
}

void LiveShowMessageBox(const std::string& textUtf8, const std::string& captionUtf8) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, captionUtf8.c_str(), textUtf8.c_str(),
                           Window());
}

Answer LiveAskYesNoCancel(const std::string& textUtf8, const std::string& captionUtf8) {
  const SDL_MessageBoxButtonData buttons[3] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, AnswerYes, "はい"},
      {0, AnswerNo, "いいえ"},
      {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, AnswerCancel, "キャンセル"},
  };
  SDL_MessageBoxData box;
  SDL_zero(box);
  box.flags = SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  box.window = Window();
  box.title = captionUtf8.c_str();
  box.message = textUtf8.c_str();
  box.numbuttons = 3;
  box.buttons = buttons;
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    std::fprintf(stderr, "kit: the question \"%s\" could not be shown (%s); taken as cancel\n",
                 textUtf8.c_str(), SDL_GetError());
    return AnswerCancel;
  }
  if (pressed == AnswerYes || pressed == AnswerNo) return static_cast<Answer>(pressed);
  // Closed without a button.
  return AnswerCancel;
}

void LiveShutdown() {
  if (live.frameLog) std::fclose(live.frameLog);
  for (LivePad& pad : live.pads) ClosePadSlot(&pad);
  live = LiveState{};
}

}  // namespace kit::detail
