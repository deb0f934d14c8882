// kit.h -- the platform layer under the game and the editor: window, frames, input, 2D and 3D
// drawing, images, text, sound, files and dialogs. Nothing else in the programs touches SDL,
// OpenGL, libvorbis, FreeType or fontconfig.
//
// Handles are plain ints. -1 means a failed load; drawing, playing or freeing -1 or a freed handle
// does nothing and reports nothing. Text passed in is Shift-JIS (CP932) as the data files hold
// it; valid UTF-8 is accepted too and shown the same.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kit {

//---------------------------------------------------------------- App: window and frames

// Before Init: window or full screen (desktop full screen), 4x multisampling, title, size.
void SetWindowed(bool windowed);
void SetMultisample(int samples);           // 0 or 1 = off
void SetWindowTitle(const char* title);     // CP932 or UTF-8
void SetScreenSize(int width, int height);  // the draw target's size in pixels
void SetResizable(bool resizable);          // picture scaled and letterboxed into the window
// Before Init: the window's class (X11's WM_CLASS, Wayland's app id), which a desktop matches
// with its menu entry's StartupWMClass; SDL_VIDEO_X11_WMCLASS and SDL_VIDEO_WAYLAND_WMCLASS
// set by the user still win.
void SetWindowClass(const char* name);
// Before Init: the window's icon, a PNG data file read when the window opens (a live window
// only); a missing one is named on standard error and the window has none.
void SetWindowIcon(const char* pngPath);
// Full screen and window swap places at once (before Init: for the start). In a live window
// F11 and Alt+Enter do this themselves, and those presses reach the program as no key.
void ToggleFullScreen();
bool IsWindowed();
// True once after each toggle, so that the program can keep the choice.
bool TakeWindowModeChange();
// The samples the draw target got from Init (0 = none); see ChooseMultisample.
int GetMultisample();
// True for a GL_RENDERER string of Mesa's software rasterisers (llvmpipe, softpipe) and the like.
bool IsSoftwareRenderer(const char* renderer);
// The samples a run draws with when `asked` were asked for: `forced` (KESTRUNE_MULTISAMPLE, null
// when unset; 0 or 1 = off) wins; else a live window on a software renderer draws without, as
// multisampling there doubles the cost of every pixel; else (the scripted driver too) as asked.
int ChooseMultisample(int asked, const char* renderer, const char* forced, bool scripted);
// Starts the chosen driver; false when it could not start (the first Present then fails).
bool Init();
// Releases everything the kit holds: images, sounds, fonts, the window.
void Shutdown();
bool IsRunning();

// Present the finished frame at a steady 60 per second; 0 = success, non-zero = cannot go on.
int Present();
// Pump window events; 0 = go on, non-zero = the window was closed (or the script ended).
int ProcessMessages();
// Presents the frame drawn so far and pumps window messages once, from inside a step that blocks
// (a load) so that its picture is on screen meanwhile. Both results are ignored. The loop's own
// present and message step still follow, so the scripted driver counts two frames for that step.
void PresentNow();
// With the guard on, closing the window does not end ProcessMessages' "go on": the close waits
// in TakeCloseRequest for the program to accept or refuse it. Off by default.
void SetCloseGuard(bool on);
bool TakeCloseRequest();  // true once for each close asked for while guarded
// The window title as last set (UTF-8).
std::string GetWindowTitle();
// Seconds since Init on the driver's clock: real time (live) or frames / 60 (scripted).
double GetTime();
// Clear the whole draw target to black (colour and depth); 0 in practice.
int ClearScreen();
// Make the back buffer the draw target again: clip to the whole screen, default camera.
void ResetDrawTarget();
int ScreenWidth();
int ScreenHeight();
// Frames presented since Init.
long FrameCount();

// Frame pacing at 60 per second, fed any clock (seconds): the live driver feeds the real one,
// tests a fake one. Frames are due at steady multiples of the period; a loop that falls more
// than a frame behind starts a new count instead of rushing to catch up.
struct FramePacer {
  double period = 1.0 / 60.0;
  double next = 0;  // when the next frame is due
  bool started = false;
};
// The time to wait until before presenting the frame that is ready at `now`.
double PaceFrame(FramePacer* pacer, double now);

//---------------------------------------------------------------- Input

// Scan codes in PC keyboard set-1 numbering as DirectInput counts them (Escape 1, D 32, F12 88
// ...): a key that sends an E0 prefix has 128 added (Right Ctrl 157, Left 203 ...).
// clang-format off
enum Key : int {
  KeyEscape = 1, Key1 = 2, Key2 = 3, Key3 = 4, Key4 = 5, Key5 = 6, Key6 = 7, Key7 = 8, Key8 = 9,
  Key9 = 10, Key0 = 11, KeyMinus = 12, KeyEquals = 13, KeyBack = 14, KeyTab = 15,
  KeyQ = 16, KeyW = 17, KeyE = 18, KeyR = 19, KeyT = 20, KeyY = 21, KeyU = 22, KeyI = 23,
  KeyO = 24, KeyP = 25, KeyLBracket = 26, KeyRBracket = 27, KeyReturn = 28, KeyLCtrl = 29,
  KeyA = 30, KeyS = 31, KeyD = 32, KeyF = 33, KeyG = 34, KeyH = 35, KeyJ = 36, KeyK = 37,
  KeyL = 38, KeySemicolon = 39, KeyApostrophe = 40, KeyGrave = 41, KeyLShift = 42,
  KeyBackslash = 43, KeyZ = 44, KeyX = 45, KeyC = 46, KeyV = 47, KeyB = 48, KeyN = 49,
  KeyM = 50, KeyComma = 51, KeyPeriod = 52, KeySlash = 53, KeyRShift = 54, KeyMultiply = 55,
  KeyLAlt = 56, KeySpace = 57, KeyCapsLock = 58, KeyF1 = 59, KeyF2 = 60, KeyF3 = 61, KeyF4 = 62,
  KeyF5 = 63, KeyF6 = 64, KeyF7 = 65, KeyF8 = 66, KeyF9 = 67, KeyF10 = 68, KeyNumLock = 69,
  KeyScrollLock = 70, KeyNumPad7 = 71, KeyNumPad8 = 72, KeyNumPad9 = 73, KeySubtract = 74,
  KeyNumPad4 = 75, KeyNumPad5 = 76, KeyNumPad6 = 77, KeyAdd = 78, KeyNumPad1 = 79,
  KeyNumPad2 = 80, KeyNumPad3 = 81, KeyNumPad0 = 82, KeyDecimal = 83,
  KeyOem102 = 86,  // the ISO key between Left Shift and Z (< > on many keyboards)
  KeyF11 = 87, KeyF12 = 88,
  KeyF13 = 100, KeyF14 = 101, KeyF15 = 102, KeyF16 = 103, KeyF17 = 104, KeyF18 = 105,
  KeyF19 = 106, KeyF20 = 107, KeyF21 = 108, KeyF22 = 109, KeyF23 = 110, KeyF24 = 118,
  // Japanese keyboard: かな, ろ, 変換, 無変換, ￥; Ro is also the Brazilian /? key.
  KeyKana = 112, KeyRo = 115, KeyConvert = 121, KeyNoConvert = 123, KeyYen = 125,
  KeyHiragana = 119, KeyKatakana = 120,
  KeyAbntC2 = 126,  // the Brazilian keypad's second . key (the keypad comma)
  KeyNumPadEquals = 141,
  KeyNumPadEnter = 156, KeyRCtrl = 157, KeyDivide = 181, KeySysRq = 183, KeyRAlt = 184,
  KeyPause = 197, KeyHome = 199, KeyUp = 200, KeyPageUp = 201, KeyLeft = 203, KeyRight = 205,
  KeyEnd = 207, KeyDown = 208, KeyPageDown = 209, KeyInsert = 210, KeyDelete = 211,
  KeyLWin = 219, KeyRWin = 220, KeyApps = 221,  // the Super keys and the Menu key
  KeyHanja = 241, KeyHangul = 242,               // Korean keyboard
};
// clang-format on
constexpr int kKeyCount = 256;

// A key or button that went down since the program last read these reads as held the next time,
// even if it is up again by then: a tap shorter than a frame still counts.
int CheckKey(int scanCode);                 // 1 while held, else 0
void GetKeyStates(char states[kKeyCount]);  // 1 or 0 per scan code
int CheckAnyInput();                        // non-zero while any key, pad or mouse button is held
void GetMousePoint(int* x, int* y);         // in draw-target pixels, through the window's scaling
enum MouseButton : int { MouseLeft = 1, MouseRight = 2, MouseMiddle = 4 };
int GetMouseButtons();  // bit set of MouseButton
int TakeWheel();        // notches since the last call (up positive), then reset
// Seconds on the kit's clock: the real one (live) or the frames presented / 60 (scripted). Key-down
// moments are stamped on it, and the sound positions read at a moment belong to it.
double ClockSeconds();
// When the key last went down, on ClockSeconds(), to the millisecond the system reports (live);
// -1 when it never went down. A key held down without a new press keeps its moment.
double KeyDownMoment(int scanCode);
// The scan code for a key name ("A", "F12", "Space", "LShift", "Escape" ...), or -1.
int ScanCodeFromName(const char* name);
// The name ScanCodeFromName reads back as the scan code; nullptr for a key without a name.
const char* KeyNameOf(int scanCode);

// What the live driver hears from the system, in the kit's own terms. The driver starts every
// message step with BeginInputStep and hands each event to ApplyInputEvent; tests feed the same
// two calls by hand, without a window.
struct InputEvent {
  enum Kind : int {
    KeyDown,
    KeyUp,
    ButtonDown,
    ButtonUp,
    PadButtonDown,
    PadButtonUp,
    PadRemoved,   // a pad was unplugged: its buttons are let go
    FocusLost,    // the window lost the keyboard: every key, button and pad button is let go
    PadAdded,     // a pad was plugged in (`standard` and `name` say how it is read)
    PadAxis,      // an axis moved to `value` (-32768..32767)
    PadHat,       // a hat points to `value`: bits 1 up, 2 right, 4 down, 8 left
    PadAxisRest,  // a raw axis rests at `value` (a trigger at one end of its travel)
  };
  Kind kind = KeyDown;
  // Keys: the key's USB HID usage (the system's key position, 4 = A); buttons: a MouseButton;
  // pads: the button's, axis's or hat's number.
  int code = 0;
  int pad = 0;           // pads: the system's number for the pad, unique while it stays plugged in
  double moment = -1.0;  // keys and pads: when it happened on ClockSeconds(); below 0 = now
  int value = 0;         // pad axes and hats, as above
  // Pads: a standard button or axis of a pad the mapping database knows (SDL_GameController);
  // else the raw joystick's. A raw event of a standard pad is not its input.
  bool standard = false;
  const char* name = nullptr;  // PadAdded: the pad's name (copied)
};
// Starts a message step: a key or button latched by a tap is let go of once the program has
// read the input since the last step began, and from then on reads as it is.
void BeginInputStep();
void ApplyInputEvent(const InputEvent& event);

// Pad inputs. A pad SDL's game controller mapping database knows (SDL_GAMECONTROLLERCONFIG adds
// mappings) is read as a game controller: its buttons and axis directions by their standard
// names ("a", "dpup", "leftshoulder", "leftx-", "righttrigger+"). Any other pad is read raw:
// "button3", "axis1+", "hat0up". An input is the same on every pad read that way. Its code is
// the kind times kPadInputIndexes plus the index (a hat's index: hat x 4 + 0 up, 1 right, 2
// down, 3 left); 0 is no input.
enum PadInputKind : int {
  PadNoInput,
  PadStandardButton,
  PadStandardAxisPlus,
  PadStandardAxisMinus,
  PadRawButton,
  PadRawAxisPlus,
  PadRawAxisMinus,
  PadRawHat,
  kPadInputKinds,
};
constexpr int kPadInputIndexes = 256;
constexpr int kPadInputCodes = kPadInputKinds * kPadInputIndexes;
constexpr int kPadAxes = 32;
constexpr int kPadHats = 8;
// An axis pressed past this share of its travel from rest presses that direction; it lets go
// only once back within the smaller share, so that a stick held near the line does not chatter.
constexpr double kPadAxisPressShare = 0.5;
constexpr double kPadAxisReleaseShare = 0.3;
constexpr int PadInputCode(PadInputKind kind, int index) { return kind * kPadInputIndexes + index; }
// 1 while held on some pad (latched like a key: a tap between two reads is seen once), else 0.
int CheckPadInput(int code);
// When it last went down, on ClockSeconds() (live: the pad event's own stamp); -1 when never.
double PadInputDownMoment(int code);
// The code for a name as above (any letter case), or 0.
int PadInputFromName(const char* name);
// The name PadInputFromName reads back; empty for no input.
std::string PadInputName(int code);
// The inputs that went down since the last call, oldest first (the latest 16 kept): one a call,
// with the name of its pad; 0 when none.
int TakePadPress(std::string* padName);
// Pads plugged in now.
int PadsPlugged();

// Typed text, as the system's keyboard layout and input method compose it (Japanese included):
// while on, each piece the system hands over is kept until taken, in UTF-8.
void StartTextInput();
void StopTextInput();
bool TextInputOn();
// The text typed since the last call, then forgotten.
std::string TakeTextInput();
// What the live driver hears from the system as text; tests hand it text the same way. Ignored
// while text input is off.
void AddTextInput(const char* utf8);

//---------------------------------------------------------------- 2D drawing

// The 32-bit screen colour value of (r, g, b): red in bits 16..23, green 8..15, blue 0..7.
unsigned Colour(int r, int g, int b);
// A packed 8-bit colour for 3D vertices.
struct Colour8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};
Colour8 PackColour8(int r, int g, int b, int a);

enum Blend : int { BlendOpaque = 0, BlendAlpha = 1, BlendAdd = 2 };
void SetBlend(Blend mode, int param);           // param clamped to 0..255; opaque ignores it
void SetColourMultiplier(int r, int g, int b);  // 255, 255, 255 = unchanged
void SetClip(int x1, int y1, int x2, int y2);   // x2, y2 exclusive
void ResetClip();

// Images: transparent = honour the image's alpha; otherwise drawn as opaque pixels.
void DrawImage(int x, int y, int image, bool transparent);
// Draws the image opaque only where no 3D drawing has landed this frame (where the depth is still
// as cleared): the pixels of drawing it first, under the 3D drawn since, without filling what
// that 3D covers. The blend mode is not used; the colour multiplier is.
void DrawImageBehind(int x, int y, int image);
void DrawImageF(float x, float y, int image, bool transparent);
void DrawImageStretched(int x1, int y1, int x2, int y2, int image, bool transparent);
void DrawImageStretchedF(float x1, float y1, float x2, float y2, int image, bool transparent);
// Centred at (cx, cy), scaled, rotated clockwise by angle radians.
void DrawImageRotated(int cx, int cy, double scale, double angle, int image, bool transparent);
void DrawImageRotatedF(float cx, float cy, double scale, double angle, int image, bool transparent);
// The w x h part of the image starting at (srcX, srcY), top-left at (x, y).
void DrawImagePart(int x, int y, int srcX, int srcY, int w, int h, int image, bool transparent);
void DrawImagePartF(float x, float y, int srcX, int srcY, int w, int h, int image,
                    bool transparent);
// x2, y2 exclusive for filled boxes; outline boxes draw the 1-pixel border inside.
void DrawBox(int x1, int y1, int x2, int y2, unsigned colour, bool filled);
void DrawLine(int x1, int y1, int x2, int y2, unsigned colour, int thickness);
void DrawLineF(float x1, float y1, float x2, float y2, unsigned colour, float thickness);
void DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, unsigned colour, bool filled);
void DrawTriangleF(float x1, float y1, float x2, float y2, float x3, float y3, unsigned colour,
                   bool filled);

//---------------------------------------------------------------- Images and pixel buffers

// Starts decoding these PNG files on a helper thread; LoadImage, LoadImageCells and LoadPixels of
// the same path strings then take the decoded pixels instead of reading the file again (a load
// whose file the helper has not begun decodes it itself). Shutdown drops what was never loaded.
// It may be called before Init, so that the decoding goes on while the window opens.
void PreloadImages(const char* const* paths, int count);
// Whether the helper has decoded this preloaded file, so that its load now costs no decoding.
bool PreloadedImageReady(const char* path);
// Drops a preloaded file that will not be loaded after all, with its pixels.
void DropPreloadedImage(const char* path);
// The same for pictures loaded with LoadImageFitted at w x h: the helper keeps only the fitted
// pixels.
void PreloadImagesFitted(const char* const* paths, int count, int w, int h);
// Preloaded files not loaded yet.
int PreloadedImagesPending();
// Preloaded files the helper has not finished decoding.
int PreloadedImagesDecoding();
int LoadImage(const char* path);  // PNG; -1 on failure
// A picture drawn within w x h: a larger one is scaled down to fit, its sides in proportion, and
// one more than four times w or h on a side is refused from its header, with a line on standard
// error, before its pixels are decoded. -1 on failure.
int LoadImageFitted(const char* path, int w, int h);
// Cut into `count` cells of w x h, `cols` per row, numbered row by row; all -1 on failure.
int LoadImageCells(const char* path, int count, int cols, int rows, int w, int h, int* handles);
void FreeImage(int image);
bool GetImageSize(int image, int* w, int* h);
// A drawable w x h image to copy the screen into.
int MakeScreenImage(int w, int h, bool withAlpha);
// Copies the rectangle (x1, y1)-(x2, y2) of what was drawn this frame into image's top-left.
void CaptureScreen(int x1, int y1, int x2, int y2, int image);
// Readies the renderer for CaptureScreen, whose first call may otherwise take a long frame (a
// software renderer compiles its copy then). Call it in a frame where a short pause does not show.
void PrepareScreenCapture();

int LoadPixels(const char* path);  // a PNG into a pixel buffer; -1 on failure
int CreatePixels(int w, int h);    // transparent black
void FreePixels(int pixels);
bool GetPixelsSize(int pixels, int* w, int* h);
// Outside the buffer reads 0, 0, 0, 0 and writes nothing.
void ReadPixel(int pixels, int x, int y, int* r, int* g, int* b, int* a);
void WritePixel(int pixels, int x, int y, int r, int g, int b, int a);
int MakeImageFromPixels(int pixels);

//---------------------------------------------------------------- Text

// A font by face name ("ＭＳ 明朝" in CP932 or UTF-8 falls back to an installed Japanese serif),
// size in pixels, thickness 0..9, outline width in pixels. -1 only when no face can be found.
int CreateFont(const char* face, int size, int thickness, int outline, bool antialias);
void FreeFont(int font);
// The default font: used when font is -1 in the calls below (a 16-pixel face).
constexpr int kDefaultFont = -1;
void DrawText(int x, int y, const char* text, unsigned colour, int font,
              unsigned outlineColour = 0);
void DrawTextF(float x, float y, const char* text, unsigned colour, int font,
               unsigned outlineColour = 0);
void DrawFormatText(int x, int y, unsigned colour, int font, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int GetTextWidth(const char* text, int font);
// Writes the text into a pixel buffer where DrawText would put it on the screen, outline under
// fill, blended over what the buffer holds: for lettering an image once instead of every frame.
void WriteTextToPixels(int pixels, int x, int y, const char* text, unsigned colour, int font,
                       unsigned outlineColour = 0);
// CP932 (or already UTF-8) bytes to UTF-8; invalid bytes become U+FFFD.
std::string ToUtf8(const char* text);
std::string ToUtf8(const std::string& text);
// UTF-8 to CP932 (characters without a CP932 form become '?').
std::string ToCp932(const std::string& utf8);

//---------------------------------------------------------------- 3D drawing

struct Vec3 {
  float x = 0, y = 0, z = 0;
};
struct Vertex3D {
  Vec3 pos;
  Vec3 norm;
  Colour8 dif;  // diffuse: multiplies the texture
  Colour8 spc;  // specular: unused while lighting is off
  float u = 0, v = 0;
};
void SetCamera(Vec3 eye, Vec3 target, Vec3 up);
void SetCameraNearFar(float nearDist, float farDist);
void SetCameraScreenCentre(float x, float y);  // the point the view is centred on
void SetLighting(bool on);
void SetDepthTest(bool on);
void SetDepthWrite(bool on);
void SetFog(bool on);
void SetFogRange(float start, float end);
void SetFogColour(int r, int g, int b);
// Stands for "no texture" in DrawTriangles3D and DrawMesh: the vertex colours alone are drawn.
// A failed image (-1) draws nothing, as everywhere.
constexpr int kUntextured = -2;
// count vertices, three per triangle, textured with image (or kUntextured).
void DrawTriangles3D(const Vertex3D* vertices, int count, int image, bool transparent);
// Several such lists laid end to end (counts[i] vertices each) in one draw: the picture and the
// trace of a DrawTriangles3D call for each list, in order.
void DrawTriangleRuns3D(const Vertex3D* vertices, const int* counts, int runs, int image,
                        bool transparent);
// A vertex list kept on the GPU, for geometry that does not change between frames. Equal
// vertices are stored once; a draw skips the parts of the list wholly outside the view and draws
// the rest in the order given, so the picture is that of DrawTriangles3D with the same list.
int CreateMesh(const Vertex3D* vertices, int count);
void FreeMesh(int mesh);
void DrawMesh(int mesh, int image, bool transparent);
void DrawSphere3D(Vec3 centre, float radius, int divisions, unsigned colour, bool filled);
// Many spheres of one division count in one draw, in the order given: the picture (and the trace)
// of a DrawSphere3D call for each.
struct Sphere3D {
  Vec3 centre;
  float radius = 0;
  unsigned colour = 0;
};
void DrawSpheres3D(const Sphere3D* spheres, int count, int divisions, bool filled);
// Between BeginBatch3D and EndBatch3D, DrawSphere3D and DrawTriangles3D are traced when called and
// drawn together at the next FlushBatch3D, EndBatch3D or any other drawing or change of the draw
// state: first the spheres, then the triangle lists, those of one image and transparency in one
// draw in their order, the images in the order they came. The caller flushes wherever that order
// would change a pixel (a translucent list drawn before a sphere it covers, say).
void BeginBatch3D();
void FlushBatch3D();
void EndBatch3D();
// Leaves out the triangles that turn their back (counter-clockwise on the screen) to the camera
// in DrawTriangles3D and DrawMesh, for closed or one-sided surfaces; off by default.
void SetCullBackFaces(bool on);
// With a gain above 0, 3D draws fold their alpha into their colour and scale it by the gain, with
// alpha then 1: an additive draw then adds up to `gain` times its colour at a pixel, and what
// passes white is clamped as additive blending clamps a sum. One such draw stands for many
// additive layers of one colour. 0 (the default) turns it off.
void SetGain3D(float gain);
// Where a world point lands on the screen with the current camera (for tests and tools).
Vec3 WorldToScreen(Vec3 p);

//---------------------------------------------------------------- Sound

int LoadSound(const char* path, int buffers);  // Ogg Vorbis; -1 on failure
// LoadSound on a helper thread: the handle comes at once and the file is read and its first
// frames decoded meanwhile. A play asked for before the sound is there starts when it is; until
// then its length and rate are -1, and a file that cannot be played leaves a silent sound. With
// the scripted driver the sound is there when the call returns.
int LoadSoundInBackground(const char* path, int buffers);
// What LoadSound would find in an Ogg file, read as it reads it (its tail bounded), without
// loading it and without the kit started. False with the reason when it is no Ogg Vorbis file.
struct SoundFileFacts {
  int rate = 0;
  int channels = 0;
  long long frames = 0;
  bool firstFramesDecode = false;
};
bool ReadSoundFileFacts(const char* path, SoundFileFacts* facts, std::string* problem);
int CopySound(int sound);   // shares data; own volume, rate, state
void FreeSound(int sound);  // safe while playing
enum PlayMode : int { PlayOnce = 0, PlayLoop = 1 };
void PlaySound(int sound, PlayMode mode, bool fromStart);
// Plays `sound` once from its start at the output frame where `music`, playing, reaches its own
// sample frame `musicFrame` (at the music's rate as it is then): exact to the frame in the mix.
// Right away when the music is past that frame or not playing.
void PlaySoundWith(int sound, int music, long musicFrame);
void StopSound(int sound);
int IsSoundPlaying(int sound);               // 1, 0, or -1 for a bad handle
void SetSoundVolume(int sound, int volume);  // 0..255, logarithmic; 255 = unchanged
void SetSoundRate(int sound, int hz);        // playback rate in samples per second
// How a rate other than the sound's own plays: pitch following it (resampled, the default) or
// pitch kept (time-stretched by Rubber Band in real time, a block at a time). Positions stay
// the sound's own frames either way, the stretcher's delay taken off, and PlaySoundWith still
// meets its frame; at its own rate a sound plays as it is. A change while it plays goes on from
// where it is heard.
void SetSoundPitchKept(int sound, bool kept);
bool GetSoundPitchKept(int sound);
int GetSoundRate(int sound);       // the file's own rate, or -1
long GetSoundPosition(int sound);  // sample frames of the sound's own rate, or -1
void SetSoundPosition(int sound, long frames);
long GetSoundLength(int sound);  // sample frames, or -1
// Bytes of decoded frames the sound's data keeps now, or -1: a short sound's whole decode; a long
// one's cache of what its plays read next (it lets go of what they have read).
long long GetSoundHeldBytes(int sound);
// The loudness envelope of a sound, worked out on a helper thread while the program runs on:
// the peak (0..1) of every `binFrames` sample frames. -1 for a bad handle; the envelope holds
// the sound's samples until it is freed, so the sound may be freed first.
int LoadSoundEnvelope(int sound, int binFrames);
// True with the peaks once worked out; false while the helper is still at it or for -1.
bool GetSoundEnvelope(int envelope, std::vector<float>* peaks);
void FreeSoundEnvelope(int envelope);  // stops the helper early; no-op for -1
// The sound's samples with its channels summed into one, one a sample frame, read the same way
// on a helper thread (for analyses of the whole music); -1 for a bad handle.
int LoadSoundSamples(int sound);
// True with the samples once read, handed over to `mono` (once: a second take gets none); false
// while the helper is still at it or for -1.
bool TakeSoundSamples(int samples, std::vector<float>* mono);
void FreeSoundSamples(int samples);  // stops the helper early; no-op for -1

//---------------------------------------------------------------- Files

// A path in the data files' form ("Musics\\song\\level1.txt"): backslashes are separators and a
// name that differs only in case is found. Returns the path to use on this disk.
std::string ResolvePath(const char* path);
// fopen through ResolvePath; writing creates the file under the name given, following links only
// as WriteFileAtomic does. Reading opens only a
// regular file and never waits: a pipe, a device or a folder under the name counts as missing.
std::FILE* OpenFile(const char* path, const char* mode);
// The readers below open as OpenFile does; false when that fails or a read fails.
bool ReadWholeFile(const char* path, std::string* bytes);
// The first maxBytes bytes (all of a shorter file): a huge file costs no more than a small one.
bool ReadFileHead(const char* path, std::size_t maxBytes, std::string* bytes);
// Hands the bytes to `take` piece by piece from the start until it returns false, the file ends or
// maxBytes have been handed; the rest of the file is never read.
bool ReadFilePieces(const char* path, std::size_t maxBytes,
                    const std::function<bool(const char* piece, std::size_t size)>& take);
// Writes through a temporary file beside the target, renamed over it: never half a file. A link is
// saved through to its target, whose mode stays, only when the target lies in the folder the
// program works in; a link (under the name or a folder on the way) that leads anywhere else, or
// to nowhere, is refused with a line on standard error naming it, and nothing is written. A file
// the user may not write, or a folder, pipe or device under the name, is not replaced: the save
// fails. A writable file in a folder that takes no new file is rewritten in place. Temporary files
// that earlier saves of the same target left behind when cut short are removed.
bool WriteFileAtomic(const char* path, const std::string& bytes);
// "\n" line ends to "\r\n", as text files are stored.
std::string ToCrLf(const std::string& text);
// When the file was last written, in nanoseconds of the system clock; false when it is missing.
bool GetFileTime(const char* path, std::int64_t* nanoseconds);
// Removes the name itself (a link, never its target); links on the way follow WriteFileAtomic's
// rule. False when it was not there or could not be removed.
bool RemoveFile(const char* path);
struct DirEntry {
  std::string name;
  bool isDir = false;
};
// The entries of a folder (no "." or ".."), sorted by name; empty when it cannot be read.
std::vector<DirEntry> ListFolder(const char* path);

//---------------------------------------------------------------- Data folders
// A program beside a writable Date/ of its own (a build folder, a folder copied from elsewhere)
// works in the folder it is started in and nothing here changes that. Installed (no Date/ beside
// it, or its folder not writable) or given a folder, it works in a data folder and reads each
// Date/ file from that folder's Date/ if it is there, else from the installed data's Date/.

struct DataFolderSetup {
  std::string program;        // the name its messages begin with ("kestrune")
  std::string programFolder;  // where the program lies; empty = the running program's folder
  // The installed data, relative to programFolder; several folders separated by ':' are tried in
  // turn, the first holding a Date/ taken.
  std::string installedData;
  std::string given;  // a folder named on the command line; it must exist
  // With no folder given: the data folder $XDG_DATA_HOME/<userFolder> (~/.local/share/...),
  // made on first start; empty = the folder the program is started in.
  std::string userFolder;
  // The user's data folder was asked for on the command line: used even beside own data.
  bool userFolderAsked = false;
  // Copied from the installed data into the user's data folder where missing (and into the
  // given folder when seedGiven).
  std::vector<std::string> seeds;
  bool seedGiven = false;
};
enum DataFolderResult : int {
  DataUnchanged,  // a program beside its own data: nothing was changed
  DataEntered,    // working in the data folder (or, when none could be made, in the installed
                  // data with every write refused)
  DataFailed,     // cannot go on; the reason is printed on standard error
};
// Decides where the program works and enters that folder. Messages go to standard error.
DataFolderResult EnterDataFolder(const DataFolderSetup& setup);
// The folder of the running program; empty when it cannot be found.
std::string ProgramFolder();
// $XDG_DATA_HOME/<name>, or ~/.local/share/<name>; empty without a home.
std::string UserDataFolder(const char* name);
// Folders whose Date/ is read when the working folder's Date/ lacks a file; the first added is
// searched first. A Date/ file found nowhere is named once on standard error.
void AddDataFallback(const char* folder);
void ClearDataFallbacks();
// The Date/ folders a data file is looked for in, in that order, as absolute paths.
std::vector<std::string> DataFolderPlaces();
// With writes refused, WriteFileAtomic fails and OpenFile for writing returns nullptr.
void SetWritesAllowed(bool allowed);
bool WritesAllowed();

//---------------------------------------------------------------- Dialog

// A modal message box with an OK button, owned by the window. Texts in CP932 or UTF-8.
void ShowMessageBox(const char* text, const char* caption);
enum Answer : int { AnswerYes = 0, AnswerNo = 1, AnswerCancel = 2 };
// A modal question with the buttons はい, いいえ and キャンセル (Return: yes, Escape: cancel).
// Closing it, or a box that cannot be shown, answers cancel. A scripted run whose script chose
// no answer gets `unanswered`.
Answer AskYesNoCancel(const char* text, const char* caption, Answer unanswered = AnswerNo);

//---------------------------------------------------------------- Scripted driver
// Chosen by tests and tools before Init: no window, offscreen rendering, input from a script,
// exactly 1/60 s per frame with no sleeping, no sound device, message boxes recorded.

struct ScriptEvent {
  enum Verb : int {
    Down,
    Up,
    Move,
    Press,
    Release,
    Wheel,
    Shot,
    Quit,
    SetAnswer,
    Close,
    PadAdd,
    PadRemove,
    PadDown,
    PadUp,
    PadAxis,
    PadHat,
  };
  int frame = 0;       // the frame whose message step applies it
  double moment = -1;  // a down between frames ("1203.5 down D"): its fractional frame; else -1
  Verb verb = Down;
  int a = 0, b = 0;  // key code, or x y, or button (1 left, 2 right), wheel notches, Answer
  std::string file;  // for Shot
  // Pads: a is the pad's number; b a button's pad input code, an axis's or hat's number, or for
  // PadAdd 1 standard, 0 raw; c an axis's value or a hat's bits.
  int c = 0;
};
// Parses the runner's script text ("FRAME VERB ARGS" per line); false with a message on error. A
// down (or tap, hold) may come between two frames: "1203.5 down D" goes down half a frame before
// frame 1204 is read, and is stamped so (KeyDownMoment). Pads: "pad-add PAD [raw]", "pad-remove
// PAD", "pad-down PAD INPUT", "pad-up PAD INPUT" (a button: "a", "button3"), "pad-axis PAD AXIS
// VALUE" ("leftx", "axis2"), "pad-hat PAD HAT DIRECTION" (centre, up, upright, right ...); the
// downs, axes and hats may come between frames too.
bool ParseScript(const std::string& text, std::vector<ScriptEvent>* events, std::string* error);

struct ScriptedOptions {
  std::vector<ScriptEvent> events;
  long maxFrames = -1;    // stop after this many frames (-1 = no limit)
  std::string tracePath;  // draw trace written here when not empty
  bool trace = false;     // keep the draw trace in memory (TraceLog)
  // Clears, draws, presents and screen captures reach no pixels (the trace still records the
  // calls): for tools that run a program's logic faster than real time and never look at a frame.
  bool skipDrawing = false;
};
void UseScriptedDriver(const ScriptedOptions& options);
bool IsScripted();
// Why the scripted run stopped ("quit", "frames", "closed"), empty while running.
std::string StopReason();
// Script frames run so far: message steps that answered "go on" (the song load makes two in one
// iteration of the game's loop).
long ScriptFramesRun();
// Input set directly by tests, on top of the script.
void ScriptSetKey(int scanCode, bool down);
// The key goes down `frames` frames (0 to 1) before the coming frame reads the input, as a down
// event between two frames: a press at a sub-frame moment.
void ScriptKeyDownBefore(int scanCode, double frames);
// Script events added to the run's own, frames counted from its start as the script's are.
void ScriptQueue(const std::vector<ScriptEvent>& events);
void ScriptSetMouse(int x, int y);
void ScriptSetMouseButton(int button, bool down);
void ScriptAddWheel(int notches);
// The answer every question gets from now on (the script's "answer"); until set, the question's
// own default (AnswerNo unless it names another), as a run that never heard the question went on.
void ScriptSetAnswer(Answer answer);
// The window's close box, as the script's "close" does.
void ScriptRequestClose();
// Message boxes shown so far, as "caption: text" in UTF-8; a question adds " -> yes" (no,
// cancel) with the answer it got.
const std::vector<std::string>& RecordedMessages();
// The draw trace: one line per draw call (operation, handle, coordinates, blend, colour).
const std::vector<std::string>& TraceLog();
void ClearTrace();
// The last presented frame (or the current draw target) as RGBA, for probes and screenshots.
bool ReadScreenPixel(int x, int y, int* r, int* g, int* b);
bool SaveScreenshot(const char* pngPath);
// Mixes the playing sounds offline: frames of interleaved stereo float at the device rate.
void RenderAudio(float* stereo, int frames);

//---------------------------------------------------------------- Other programs (process.cpp)
// Starts the program at `argv[0]` (a path, never looked up nor given to a shell) with the
// arguments that follow, in `folder`, and waits for it to end. Its standard output, up to 64 KiB,
// goes to `output`; `status` is its exit status, or -1 when it was ended by a signal. False, with
// `why`, when it could not be started.
bool RunProgram(const std::vector<std::string>& argv, const std::string& folder,
                std::string* output, int* status, std::string* why);

}  // namespace kit
