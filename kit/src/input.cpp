// input.cpp -- keyboard by scan code, pointer, buttons, pads and wheel, as the drivers report them
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "internal.h"

namespace kit {
namespace {

// Pads followed at once.
constexpr int kPadSlots = 8;
constexpr int kPadNameBytes = 64;
constexpr int kPressQueue = 16;

// What one plugged-in pad holds: each input of its kind of reading, and where its axes rest.
struct PadHeld {
  bool used = false;
  int pad = 0;  // the system's number for it
  bool standard = false;
  char name[kPadNameBytes] = {};
  int buttonsHeld = 0;  // how many of its buttons are down
  char down[kPadInputCodes] = {};
  int rest[kPadAxes] = {};
};

// A pad input gone down and not yet taken by TakePadPress.
struct PadPress {
  int code = 0;
  char pad[kPadNameBytes] = {};
};

// Written by the drivers in their message steps (and by tests), read by the programs, wiped when
// the scripted driver starts. What went down since the program last read the input stays
// latched until the message step after that read, so that a key pressed and released between
// two reads is still seen once.
struct InputState {
  char keys[kKeyCount] = {};
  char keyLatched[kKeyCount] = {};
  // When each key last went down, on the clock of Now(); only where keyStamped is set.
  double keyDownAt[kKeyCount] = {};
  char keyStamped[kKeyCount] = {};
  int mouseX = 0, mouseY = 0;
  int buttons = 0;
  int buttonsLatched = 0;
  int wheel = 0;
  PadHeld pads[kPadSlots];
  bool padLatched = false;  // a pad button went down
  char padInputLatched[kPadInputCodes] = {};
  double padDownAt[kPadInputCodes] = {};
  char padStamped[kPadInputCodes] = {};
  PadPress presses[kPressQueue];
  int pressCount = 0;
  bool readSinceStep = false;  // the program has read keys or buttons since the step began
};
InputState input;

struct SdlKey {
  SDL_Scancode sdl = SDL_SCANCODE_UNKNOWN;
  int code = 0;
};
// SDL's scancodes (USB HID keyboard usages) to the table's numbers.
// clang-format off
const SdlKey kSdlKeys[] = {
    {SDL_SCANCODE_ESCAPE, KeyEscape}, {SDL_SCANCODE_1, Key1}, {SDL_SCANCODE_2, Key2},
    {SDL_SCANCODE_3, Key3}, {SDL_SCANCODE_4, Key4}, {SDL_SCANCODE_5, Key5},
    {SDL_SCANCODE_6, Key6}, {SDL_SCANCODE_7, Key7}, {SDL_SCANCODE_8, Key8},
    {SDL_SCANCODE_9, Key9}, {SDL_SCANCODE_0, Key0}, {SDL_SCANCODE_MINUS, KeyMinus},
    {SDL_SCANCODE_EQUALS, KeyEquals}, {SDL_SCANCODE_BACKSPACE, KeyBack},
    {SDL_SCANCODE_TAB, KeyTab}, {SDL_SCANCODE_Q, KeyQ}, {SDL_SCANCODE_W, KeyW},
    {SDL_SCANCODE_E, KeyE}, {SDL_SCANCODE_R, KeyR}, {SDL_SCANCODE_T, KeyT},
    {SDL_SCANCODE_Y, KeyY}, {SDL_SCANCODE_U, KeyU}, {SDL_SCANCODE_I, KeyI},
    {SDL_SCANCODE_O, KeyO}, {SDL_SCANCODE_P, KeyP}, {SDL_SCANCODE_LEFTBRACKET, KeyLBracket},
    {SDL_SCANCODE_RIGHTBRACKET, KeyRBracket}, {SDL_SCANCODE_RETURN, KeyReturn},
    {SDL_SCANCODE_LCTRL, KeyLCtrl}, {SDL_SCANCODE_A, KeyA}, {SDL_SCANCODE_S, KeyS},
    {SDL_SCANCODE_D, KeyD}, {SDL_SCANCODE_F, KeyF}, {SDL_SCANCODE_G, KeyG},
    {SDL_SCANCODE_H, KeyH}, {SDL_SCANCODE_J, KeyJ}, {SDL_SCANCODE_K, KeyK},
    {SDL_SCANCODE_L, KeyL}, {SDL_SCANCODE_SEMICOLON, KeySemicolon},
    {SDL_SCANCODE_APOSTROPHE, KeyApostrophe}, {SDL_SCANCODE_GRAVE, KeyGrave},
    {SDL_SCANCODE_LSHIFT, KeyLShift}, {SDL_SCANCODE_BACKSLASH, KeyBackslash},
    {SDL_SCANCODE_Z, KeyZ}, {SDL_SCANCODE_X, KeyX}, {SDL_SCANCODE_C, KeyC},
    {SDL_SCANCODE_V, KeyV}, {SDL_SCANCODE_B, KeyB}, {SDL_SCANCODE_N, KeyN},
    {SDL_SCANCODE_M, KeyM}, {SDL_SCANCODE_COMMA, KeyComma}, {SDL_SCANCODE_PERIOD, KeyPeriod},
    {SDL_SCANCODE_SLASH, KeySlash}, {SDL_SCANCODE_RSHIFT, KeyRShift},
    {SDL_SCANCODE_KP_MULTIPLY, KeyMultiply}, {SDL_SCANCODE_LALT, KeyLAlt},
    {SDL_SCANCODE_SPACE, KeySpace}, {SDL_SCANCODE_CAPSLOCK, KeyCapsLock},
    {SDL_SCANCODE_F1, KeyF1}, {SDL_SCANCODE_F2, KeyF2}, {SDL_SCANCODE_F3, KeyF3},
    {SDL_SCANCODE_F4, KeyF4}, {SDL_SCANCODE_F5, KeyF5}, {SDL_SCANCODE_F6, KeyF6},
    {SDL_SCANCODE_F7, KeyF7}, {SDL_SCANCODE_F8, KeyF8}, {SDL_SCANCODE_F9, KeyF9},
    {SDL_SCANCODE_F10, KeyF10}, {SDL_SCANCODE_NUMLOCKCLEAR, KeyNumLock},
    {SDL_SCANCODE_SCROLLLOCK, KeyScrollLock}, {SDL_SCANCODE_KP_7, KeyNumPad7},
    {SDL_SCANCODE_KP_8, KeyNumPad8}, {SDL_SCANCODE_KP_9, KeyNumPad9},
    {SDL_SCANCODE_KP_MINUS, KeySubtract}, {SDL_SCANCODE_KP_4, KeyNumPad4},
    {SDL_SCANCODE_KP_5, KeyNumPad5}, {SDL_SCANCODE_KP_6, KeyNumPad6},
    {SDL_SCANCODE_KP_PLUS, KeyAdd}, {SDL_SCANCODE_KP_1, KeyNumPad1},
    {SDL_SCANCODE_KP_2, KeyNumPad2}, {SDL_SCANCODE_KP_3, KeyNumPad3},
    {SDL_SCANCODE_KP_0, KeyNumPad0}, {SDL_SCANCODE_KP_PERIOD, KeyDecimal},
    {SDL_SCANCODE_F11, KeyF11}, {SDL_SCANCODE_F12, KeyF12},
    {SDL_SCANCODE_KP_ENTER, KeyNumPadEnter}, {SDL_SCANCODE_RCTRL, KeyRCtrl},
    {SDL_SCANCODE_KP_DIVIDE, KeyDivide}, {SDL_SCANCODE_PRINTSCREEN, KeySysRq},
    {SDL_SCANCODE_RALT, KeyRAlt}, {SDL_SCANCODE_PAUSE, KeyPause}, {SDL_SCANCODE_HOME, KeyHome},
    {SDL_SCANCODE_UP, KeyUp}, {SDL_SCANCODE_PAGEUP, KeyPageUp}, {SDL_SCANCODE_LEFT, KeyLeft},
    {SDL_SCANCODE_RIGHT, KeyRight}, {SDL_SCANCODE_END, KeyEnd}, {SDL_SCANCODE_DOWN, KeyDown},
    {SDL_SCANCODE_PAGEDOWN, KeyPageDown}, {SDL_SCANCODE_INSERT, KeyInsert},
    {SDL_SCANCODE_DELETE, KeyDelete},
    // Keys beyond the US 101-key board, numbered as a PC keyboard sends them. The ISO board's
    // # key sits where the US backslash does and sends its code.
    {SDL_SCANCODE_NONUSHASH, KeyBackslash}, {SDL_SCANCODE_NONUSBACKSLASH, KeyOem102},
    {SDL_SCANCODE_LGUI, KeyLWin}, {SDL_SCANCODE_RGUI, KeyRWin},
    {SDL_SCANCODE_APPLICATION, KeyApps}, {SDL_SCANCODE_MENU, KeyApps},
    {SDL_SCANCODE_KP_EQUALS, KeyNumPadEquals}, {SDL_SCANCODE_KP_COMMA, KeyAbntC2},
    {SDL_SCANCODE_F13, KeyF13}, {SDL_SCANCODE_F14, KeyF14}, {SDL_SCANCODE_F15, KeyF15},
    {SDL_SCANCODE_F16, KeyF16}, {SDL_SCANCODE_F17, KeyF17}, {SDL_SCANCODE_F18, KeyF18},
    {SDL_SCANCODE_F19, KeyF19}, {SDL_SCANCODE_F20, KeyF20}, {SDL_SCANCODE_F21, KeyF21},
    {SDL_SCANCODE_F22, KeyF22}, {SDL_SCANCODE_F23, KeyF23}, {SDL_SCANCODE_F24, KeyF24},
    {SDL_SCANCODE_INTERNATIONAL1, KeyRo}, {SDL_SCANCODE_INTERNATIONAL2, KeyKana},
    {SDL_SCANCODE_INTERNATIONAL3, KeyYen}, {SDL_SCANCODE_INTERNATIONAL4, KeyConvert},
    {SDL_SCANCODE_INTERNATIONAL5, KeyNoConvert}, {SDL_SCANCODE_LANG1, KeyHangul},
    {SDL_SCANCODE_LANG2, KeyHanja}, {SDL_SCANCODE_LANG3, KeyKatakana},
    {SDL_SCANCODE_LANG4, KeyHiragana},
    // 半角/全角 has no code of its own: on a PC keyboard it is the key where Grave is.
    {SDL_SCANCODE_LANG5, KeyGrave},
};
// clang-format on

struct KeyName {
  const char* name = "";
  int code = 0;
};
// The names scripts use for keys, besides single letters and digits.
// clang-format off
const KeyName kKeyNames[] = {
    {"Escape", KeyEscape}, {"F1", KeyF1}, {"F2", KeyF2}, {"F3", KeyF3}, {"F4", KeyF4},
    {"F5", KeyF5}, {"F6", KeyF6}, {"F7", KeyF7}, {"F8", KeyF8}, {"F9", KeyF9}, {"F10", KeyF10},
    {"F11", KeyF11}, {"F12", KeyF12}, {"Space", KeySpace}, {"Delete", KeyDelete},
    {"Left", KeyLeft}, {"Right", KeyRight}, {"Up", KeyUp}, {"Down", KeyDown},
    {"LCtrl", KeyLCtrl}, {"LShift", KeyLShift}, {"LAlt", KeyLAlt}, {"RCtrl", KeyRCtrl},
    {"RShift", KeyRShift}, {"RAlt", KeyRAlt}, {"Enter", KeyReturn}, {"Tab", KeyTab},
    {"Back", KeyBack}, {"Home", KeyHome}, {"End", KeyEnd}, {"PageUp", KeyPageUp},
    {"PageDown", KeyPageDown}, {"Insert", KeyInsert}, {"F13", KeyF13}, {"F14", KeyF14},
    {"F15", KeyF15}, {"F16", KeyF16}, {"F17", KeyF17}, {"F18", KeyF18}, {"F19", KeyF19},
    {"F20", KeyF20}, {"F21", KeyF21}, {"F22", KeyF22}, {"F23", KeyF23}, {"F24", KeyF24},
    {"Menu", KeyApps}, {"LSuper", KeyLWin}, {"RSuper", KeyRWin}, {"Oem102", KeyOem102},
    {"NumPadEquals", KeyNumPadEquals}, {"Kana", KeyKana}, {"Ro", KeyRo}, {"Yen", KeyYen},
    {"Henkan", KeyConvert}, {"Muhenkan", KeyNoConvert}, {"Minus", KeyMinus},
    {"Equals", KeyEquals}, {"LBracket", KeyLBracket}, {"RBracket", KeyRBracket},
    {"Semicolon", KeySemicolon}, {"Apostrophe", KeyApostrophe}, {"Grave", KeyGrave},
    {"Backslash", KeyBackslash}, {"Comma", KeyComma}, {"Period", KeyPeriod},
    {"Slash", KeySlash}, {"NumPad0", KeyNumPad0}, {"NumPad1", KeyNumPad1},
    {"NumPad2", KeyNumPad2}, {"NumPad3", KeyNumPad3}, {"NumPad4", KeyNumPad4},
    {"NumPad5", KeyNumPad5}, {"NumPad6", KeyNumPad6}, {"NumPad7", KeyNumPad7},
    {"NumPad8", KeyNumPad8}, {"NumPad9", KeyNumPad9}, {"NumPadEnter", KeyNumPadEnter},
    {"CapsLock", KeyCapsLock}, {"NumLock", KeyNumLock}, {"ScrollLock", KeyScrollLock},
    {"NumPadMultiply", KeyMultiply}, {"NumPadMinus", KeySubtract}, {"NumPadPlus", KeyAdd},
    {"NumPadPeriod", KeyDecimal}, {"NumPadDivide", KeyDivide}, {"PrintScreen", KeySysRq},
    {"Pause", KeyPause}, {"Hiragana", KeyHiragana}, {"Katakana", KeyKatakana},
    {"Hanja", KeyHanja}, {"Hangul", KeyHangul}, {"AbntC2", KeyAbntC2},
};
// clang-format on

// The digits 0..9 by value, for names read back.
// clang-format off
const KeyName kDigits[] = {
    {"0", Key0}, {"1", Key1}, {"2", Key2}, {"3", Key3}, {"4", Key4},
    {"5", Key5}, {"6", Key6}, {"7", Key7}, {"8", Key8}, {"9", Key9},
};
// clang-format on

// Letters in keyboard order with their codes.
// clang-format off
const KeyName kLetters[] = {
    {"A", KeyA}, {"B", KeyB}, {"C", KeyC}, {"D", KeyD}, {"E", KeyE}, {"F", KeyF}, {"G", KeyG},
    {"H", KeyH}, {"I", KeyI}, {"J", KeyJ}, {"K", KeyK}, {"L", KeyL}, {"M", KeyM}, {"N", KeyN},
    {"O", KeyO}, {"P", KeyP}, {"Q", KeyQ}, {"R", KeyR}, {"S", KeyS}, {"T", KeyT}, {"U", KeyU},
    {"V", KeyV}, {"W", KeyW}, {"X", KeyX}, {"Y", KeyY}, {"Z", KeyZ},
};
// clang-format on

PadHeld* FindPad(int pad, bool add, bool standard) {
  for (PadHeld& p : input.pads) {
    if (p.used && p.pad == pad) return &p;
  }
  if (!add) return nullptr;
  for (PadHeld& p : input.pads) {
    if (!p.used) {
      p = PadHeld{};
      p.used = true;
      p.pad = pad;
      p.standard = standard;
      std::snprintf(p.name, sizeof p.name, "%s %d", standard ? "pad" : "joystick", pad);
      return &p;
    }
  }
  return nullptr;
}

bool HeldOnAnyPad(int code) {
  for (const PadHeld& p : input.pads) {
    if (p.used && p.down[code]) return true;
  }
  return false;
}

void QueuePress(const PadHeld& p, int code) {
  if (input.pressCount == kPressQueue) {
    for (int i = 1; i < kPressQueue; ++i) input.presses[i - 1] = input.presses[i];
    input.pressCount--;
  }
  PadPress& press = input.presses[input.pressCount++];
  press.code = code;
  std::snprintf(press.pad, sizeof press.pad, "%s", p.name);
}

// One input of the pad goes down or up; a repeat of either changes nothing. The first pad to
// hold an input stamps its moment, as a key held down keeps its first.
void SetPadInput(PadHeld* p, int code, bool down, double moment) {
  if (code <= 0 || code >= kPadInputCodes || (p->down[code] != 0) == down) return;
  const int kind = code / kPadInputIndexes;
  const bool button = kind == PadStandardButton || kind == PadRawButton;
  if (down) {
    if (!HeldOnAnyPad(code)) {
      input.padDownAt[code] = moment >= 0.0 ? moment : detail::Now();
      input.padStamped[code] = 1;
    }
    input.padInputLatched[code] = 1;
    if (button) input.padLatched = true;
    QueuePress(*p, code);
  }
  p->down[code] = down ? 1 : 0;
  if (button) p->buttonsHeld += down ? 1 : -1;
}

// A pad's event of the other kind of reading (the raw joystick under a standard pad) is not
// one of its inputs.
PadHeld* PadOf(const InputEvent& event, bool add) {
  PadHeld* p = FindPad(event.pad, add, event.standard);
  return p && p->standard == event.standard ? p : nullptr;
}

void PadButtonEvent(const InputEvent& event) {
  if (event.code < 0 || event.code >= kPadInputIndexes) return;
  // A pad never heard of is taken as plugged in by its first press; a stray release is not.
  PadHeld* p = PadOf(event, event.kind == InputEvent::PadButtonDown);
  if (!p) return;
  const PadInputKind kind = event.standard ? PadStandardButton : PadRawButton;
  SetPadInput(p, PadInputCode(kind, event.code), event.kind == InputEvent::PadButtonDown,
              event.moment);
}

// The share of its travel an axis stands from rest toward `sign`'s end (0 when it has none).
double AxisShare(int value, int rest, int sign) {
  const double travel = sign > 0 ? 32767.0 - rest : rest + 32768.0;
  if (travel < 1.0) return 0.0;
  return sign * (value - rest) / travel;
}

void PadAxisEvent(const InputEvent& event) {
  if (event.code < 0 || event.code >= kPadAxes) return;
  PadHeld* p = PadOf(event, true);
  if (!p) return;
  const PadInputKind plus = event.standard ? PadStandardAxisPlus : PadRawAxisPlus;
  const PadInputKind minus = event.standard ? PadStandardAxisMinus : PadRawAxisMinus;
  const int value = std::clamp(event.value, -32768, 32767);
  for (int sign : {1, -1}) {
    const int code = PadInputCode(sign > 0 ? plus : minus, event.code);
    const double share = AxisShare(value, p->rest[event.code], sign);
    if (share >= kPadAxisPressShare) SetPadInput(p, code, true, event.moment);
    if (share <= kPadAxisReleaseShare) SetPadInput(p, code, false, event.moment);
  }
}

void PadHatEvent(const InputEvent& event) {
  if (event.code < 0 || event.code >= kPadHats) return;
  PadHeld* p = FindPad(event.pad, true, false);
  if (!p || p->standard) return;
  for (int direction = 0; direction < 4; ++direction) {
    const int code = PadInputCode(PadRawHat, event.code * 4 + direction);
    SetPadInput(p, code, (event.value & (1 << direction)) != 0, event.moment);
  }
}

void PadAdded(const InputEvent& event) {
  PadHeld* p = FindPad(event.pad, true, event.standard);
  if (!p) return;
  p->standard = event.standard;
  if (event.name && event.name[0]) std::snprintf(p->name, sizeof p->name, "%s", event.name);
}

bool AnyPadButtonHeld() {
  for (const PadHeld& p : input.pads) {
    if (p.used && p.buttonsHeld > 0) return true;
  }
  return false;
}

// The keys, buttons and pad inputs all go up; what went down before stays latched. The pads
// stay plugged in.
void ReleaseEverything() {
  for (char& k : input.keys) k = 0;
  input.buttons = 0;
  for (PadHeld& p : input.pads) {
    std::fill(std::begin(p.down), std::end(p.down), 0);
    p.buttonsHeld = 0;
  }
}

}  // namespace

namespace detail {

// A key that was up goes down at `moment` (now when below 0); a repeat keeps the first moment.
void StampKeyDown(int scanCode, double moment) {
  if (input.keys[scanCode] != 0) return;
  input.keyDownAt[scanCode] = moment >= 0.0 ? moment : Now();
  input.keyStamped[scanCode] = 1;
}

void SetKeyState(int scanCode, bool down) {
  if (scanCode <= 0 || scanCode >= kKeyCount) return;
  if (down) StampKeyDown(scanCode, -1.0);
  input.keys[scanCode] = down ? 1 : 0;
  input.keyLatched[scanCode] = 0;
}
void SetMouseTarget(int x, int y) {
  input.mouseX = x;
  input.mouseY = y;
}
void SetMouseButton(int button, bool down) {
  if (down) {
    input.buttons |= button;
  } else {
    input.buttons &= ~button;
  }
  input.buttonsLatched &= ~button;
}
void KeyEvent(int scanCode, bool down, double moment) {
  if (scanCode <= 0 || scanCode >= kKeyCount) return;
  if (down) StampKeyDown(scanCode, moment);
  input.keys[scanCode] = down ? 1 : 0;
  if (down) input.keyLatched[scanCode] = 1;
}
void MouseButtonEvent(int button, bool down) {
  if (down) {
    input.buttons |= button;
    input.buttonsLatched |= button;
  } else {
    input.buttons &= ~button;
  }
}
void AddWheel(int notches) { input.wheel += notches; }
void ClearInput() { input = InputState{}; }

int ScanCodeFromSdl(int sdlScancode) {
  static int table[SDL_NUM_SCANCODES] = {};
  static bool built = false;
  if (!built) {
    for (const SdlKey& k : kSdlKeys) table[k.sdl] = k.code;
    built = true;
  }
  if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
  return table[sdlScancode];
}

}  // namespace detail

int CheckKey(int scanCode) {
  input.readSinceStep = true;
  if (scanCode <= 0 || scanCode >= kKeyCount) return 0;
  return input.keys[scanCode] || input.keyLatched[scanCode] ? 1 : 0;
}

void GetKeyStates(char states[kKeyCount]) {
  input.readSinceStep = true;
  for (int i = 0; i < kKeyCount; ++i) states[i] = input.keys[i] || input.keyLatched[i] ? 1 : 0;
}

int CheckAnyInput() {
  input.readSinceStep = true;
  bool held = GetMouseButtons() != 0 || input.padLatched || AnyPadButtonHeld();
  for (int i = 1; i < kKeyCount && !held; ++i) held = input.keys[i] || input.keyLatched[i];
  return held ? 1 : 0;
}

void GetMousePoint(int* x, int* y) {
  if (x) *x = input.mouseX;
  if (y) *y = input.mouseY;
}

double KeyDownMoment(int scanCode) {
  if (scanCode <= 0 || scanCode >= kKeyCount || input.keyStamped[scanCode] == 0) return -1.0;
  return input.keyDownAt[scanCode];
}

double ClockSeconds() { return detail::Now(); }

int GetMouseButtons() {
  input.readSinceStep = true;
  return input.buttons | input.buttonsLatched;
}

int TakeWheel() {
  int notches = input.wheel;
  input.wheel = 0;
  return notches;
}

namespace {
struct TextTyped {
  bool on = false;
  std::string pending;
};
TextTyped textTyped;
}  // namespace

void StartTextInput() {
  textTyped.on = true;
  if (!detail::Scripted()) detail::LiveTextInput(true);
}

void StopTextInput() {
  textTyped = TextTyped{};
  if (!detail::Scripted()) detail::LiveTextInput(false);
}

bool TextInputOn() { return textTyped.on; }

std::string TakeTextInput() {
  std::string text;
  text.swap(textTyped.pending);
  return text;
}

void AddTextInput(const char* utf8) {
  // A program that never takes its text would otherwise keep every key typed for the run.
  constexpr std::size_t kMostPending = 4096;
  if (textTyped.on && utf8 && textTyped.pending.size() < kMostPending) textTyped.pending += utf8;
}

void BeginInputStep() {
  if (input.readSinceStep) {
    for (char& k : input.keyLatched) k = 0;
    input.buttonsLatched = 0;
    input.padLatched = false;
    std::fill(std::begin(input.padInputLatched), std::end(input.padInputLatched), 0);
  }
  input.readSinceStep = false;
}

void ApplyInputEvent(const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::KeyDown:
    case InputEvent::KeyUp:
      detail::KeyEvent(detail::ScanCodeFromSdl(event.code), event.kind == InputEvent::KeyDown,
                       event.moment);
      break;
    case InputEvent::ButtonDown:
    case InputEvent::ButtonUp:
      detail::MouseButtonEvent(event.code, event.kind == InputEvent::ButtonDown);
      break;
    case InputEvent::PadButtonDown:
    case InputEvent::PadButtonUp:
      PadButtonEvent(event);
      break;
    case InputEvent::PadRemoved:
      if (PadHeld* p = FindPad(event.pad, false, false)) *p = PadHeld{};
      break;
    case InputEvent::FocusLost:
      ReleaseEverything();
      break;
    case InputEvent::PadAdded:
      PadAdded(event);
      break;
    case InputEvent::PadAxis:
      PadAxisEvent(event);
      break;
    case InputEvent::PadHat:
      PadHatEvent(event);
      break;
    case InputEvent::PadAxisRest:
      if (PadHeld* p = FindPad(event.pad, false, false)) {
        if (event.code >= 0 && event.code < kPadAxes) {
          p->rest[event.code] = std::clamp(event.value, -32768, 32767);
        }
      }
      break;
  }
}

int ScanCodeFromName(const char* name) {
  if (!name || !name[0]) return -1;
  if (name[1] == '\0') {
    char c = name[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'].code;
    if (c == '0') return Key0;
    if (c >= '1' && c <= '9') return Key1 + (c - '1');
  }
  for (const KeyName& k : kKeyNames) {
    if (SDL_strcasecmp(k.name, name) == 0) return k.code;
  }
  return -1;
}

const char* KeyNameOf(int scanCode) {
  for (const KeyName& k : kLetters) {
    if (k.code == scanCode) return k.name;
  }
  for (const KeyName& k : kDigits) {
    if (k.code == scanCode) return k.name;
  }
  for (const KeyName& k : kKeyNames) {
    if (k.code == scanCode) return k.name;
  }
  return nullptr;
}

namespace {

// The name of a raw hat's directions, in the order of their bits.
constexpr const char* kHatDirections[4] = {"up", "right", "down", "left"};

// The number after a prefix ("button12" -> 12), or -1.
int NumberAfter(const std::string& name, const char* prefix, std::size_t* end) {
  const std::size_t length = std::char_traits<char>::length(prefix);
  if (name.compare(0, length, prefix) != 0) return -1;
  std::size_t i = length;
  int number = 0;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i < length + 3) {
    number = number * 10 + (name[i] - '0');
    ++i;
  }
  if (i == length) return -1;
  *end = i;
  return number;
}

// The standard button or axis named, or -1.
int StandardButton(const std::string& name) {
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
  return b == SDL_CONTROLLER_BUTTON_INVALID ? -1 : static_cast<int>(b);
}
int StandardAxis(const std::string& name) {
  const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(name.c_str());
  return a == SDL_CONTROLLER_AXIS_INVALID ? -1 : static_cast<int>(a);
}

}  // namespace

int CheckPadInput(int code) {
  input.readSinceStep = true;
  if (code <= 0 || code >= kPadInputCodes) return 0;
  return input.padInputLatched[code] || HeldOnAnyPad(code) ? 1 : 0;
}

double PadInputDownMoment(int code) {
  if (code <= 0 || code >= kPadInputCodes || input.padStamped[code] == 0) return -1.0;
  return input.padDownAt[code];
}

int PadInputFromName(const char* text) {
  if (!text || !text[0] || std::char_traits<char>::length(text) > 32) return 0;
  std::string name(text);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::size_t end = 0;
  int n = NumberAfter(name, "button", &end);
  if (n >= 0 && end == name.size() && n < kPadInputIndexes) return PadInputCode(PadRawButton, n);
  n = NumberAfter(name, "axis", &end);
  if (n >= 0 && end + 1 == name.size() && n < kPadAxes && (name[end] == '+' || name[end] == '-'))
    return PadInputCode(name[end] == '+' ? PadRawAxisPlus : PadRawAxisMinus, n);
  n = NumberAfter(name, "hat", &end);
  if (n >= 0 && n < kPadHats) {
    for (int d = 0; d < 4; ++d) {
      if (name.compare(end, std::string::npos, kHatDirections[d]) == 0)
        return PadInputCode(PadRawHat, n * 4 + d);
    }
    return 0;
  }
  const char sign = name.back();
  if (sign == '+' || sign == '-') {
    const int axis = StandardAxis(name.substr(0, name.size() - 1));
    if (axis >= 0)
      return PadInputCode(sign == '+' ? PadStandardAxisPlus : PadStandardAxisMinus, axis);
    return 0;
  }
  const int button = StandardButton(name);
  return button >= 0 ? PadInputCode(PadStandardButton, button) : 0;
}

std::string PadInputName(int code) {
  if (code <= 0 || code >= kPadInputCodes) return "";
  const int kind = code / kPadInputIndexes, index = code % kPadInputIndexes;
  switch (kind) {
    case PadStandardButton: {
      const char* name =
          SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(index));
      return name ? name : "";
    }
    case PadStandardAxisPlus:
    case PadStandardAxisMinus: {
      const char* name =
          SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(index));
      if (!name) return "";
      return std::string(name) + (kind == PadStandardAxisPlus ? "+" : "-");
    }
    case PadRawButton:
      return "button" + std::to_string(index);
    case PadRawAxisPlus:
    case PadRawAxisMinus:
      if (index >= kPadAxes) return "";
      return "axis" + std::to_string(index) + (kind == PadRawAxisPlus ? "+" : "-");
    case PadRawHat:
      if (index >= kPadHats * 4) return "";
      return "hat" + std::to_string(index / 4) + kHatDirections[index % 4];
    default:
      return "";
  }
}

int TakePadPress(std::string* padName) {
  if (input.pressCount == 0) return 0;
  const PadPress press = input.presses[0];
  for (int i = 1; i < input.pressCount; ++i) input.presses[i - 1] = input.presses[i];
  input.pressCount--;
  if (padName) *padName = press.pad;
  return press.code;
}

int PadsPlugged() {
  int count = 0;
  for (const PadHeld& p : input.pads) count += p.used ? 1 : 0;
  return count;
}

}  // namespace kit
