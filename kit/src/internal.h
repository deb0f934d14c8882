// internal.h -- what the kit's source files share with each other; never included outside kit/.
#pragma once

#include <epoxy/gl.h>

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit.h"

struct SDL_Window;

namespace kit::detail {

//---------------------------------------------------------------- Driver state (app.cpp)

bool Scripted();        // the scripted driver is in use
bool DrawingSkipped();  // the scripted driver was asked to reach no pixels
int TargetWidth();      // draw target size
int TargetHeight();
// Seconds on the driver's clock: real time (live) or frames / 60 (scripted).
double Now();
// The window's close box was used: true when the program guards against closes (the request
// then waits for TakeCloseRequest), false when the run should end.
bool CloseHeldForProgram();

//---------------------------------------------------------------- Drivers (drivers/*.cpp)

// The live driver: events into the input state, the frame into the window, pacing.
// False when SDL found no display and fell back to a video driver that shows nothing.
bool LiveHasDisplay();
bool LiveCreateWindow(const char* titleUtf8, int w, int h, bool windowed, bool resizable);
int LiveProcessMessages();
// The window's full-screen state as the configuration now has it.
void LiveApplyWindowMode(bool windowed);
void LiveTextInput(bool on);  // the system's text input (and input method) on or off
void LivePresent();
void LiveShowMessageBox(const std::string& textUtf8, const std::string& captionUtf8);
Answer LiveAskYesNoCancel(const std::string& textUtf8, const std::string& captionUtf8);
void LiveShutdown();
// The scripted driver: script events into the input state, shots, trace file, messages.
bool ScriptedCreateWindow(int w, int h);
int ScriptedProcessMessages();
void ScriptedPresent();
void ScriptedRecordMessage(const std::string& textUtf8, const std::string& captionUtf8);
// Records the question with the script's answer and returns that answer.
Answer ScriptedAnswerQuestion(const std::string& textUtf8, const std::string& captionUtf8,
                              Answer unanswered);
void ScriptedShutdown();
// The script frame whose input is current: message steps made so far minus one.
long ScriptFrame();
// The SDL window and GL context shared by both drivers (app.cpp).
SDL_Window* Window();

//---------------------------------------------------------------- GL renderer (render2d.cpp)

// The draw target is an offscreen framebuffer in GL's usual orientation: GL row 0 is the bottom
// of the screen, so a projection maps screen y = 0 to NDC y = +1. Textures keep image row 0 (the
// top) at t = 0, so a 2D quad's top edge samples v = 0.
bool InitRenderer(int w, int h, int samples);  // after the GL context exists
// The current context's GL_RENDERER string ("" when there is none).
const char* RendererName();
// The samples of the draw target InitRenderer made (0 = none).
int RendererSamples();
void ShutdownRenderer();
// Resolves the draw target into the presented frame (kept for ReadScreenPixel and screenshots).
void ResolvePresented();
// Draws the presented frame into the bound window framebuffer of size winW x winH, letterboxed.
void BlitPresentedToWindow(int winW, int winH);
// The letterbox rectangle of the picture in a window of winW x winH.
void LetterboxRect(int winW, int winH, int* x, int* y, int* w, int* h);
// Copies the screen rectangle (x, y, w, h) of the current frame into the texture `texture` at
// (dstX, dstY), keeping image orientation.
void CopyTargetToTexture(int x, int y, int w, int h, GLuint texture, int dstX, int dstY);
// Fills a texture with black of the given alpha (0..1), without a copy of its pixels in memory.
void ClearTexture(GLuint texture, float alpha);
// Copies the w x h texels at the origin of texture `from` into texture `to`, of the same format.
void CopyTexels(GLuint from, GLuint to, int w, int h);
// Makes the first CopyTargetToTexture as quick as the later ones.
void PrepareTargetCopy();
// Queues one textured quad (corners in screen pixels, clockwise from top-left; uv in texture
// pixels) with a colour (r, g, b, a in 0..1) already multiplied by the draw state.
struct SpriteCorner {
  float x = 0, y = 0, u = 0, v = 0;
};
// With `behind`, it is drawn opaque behind what 3D drawing left this frame.
void QueueQuad(GLuint texture, int texW, int texH, const SpriteCorner corners[4], bool honourAlpha,
               float r, float g, float b, float a, bool behind = false);
// The colour a draw of `colour` (0xRRGGBB) gets under the current multiplier and blend.
void DrawColour(unsigned colour, float* r, float* g, float* b, float* a);

// A rectangle of a picture, in its pixels, right and bottom edges exclusive.
struct PictureRect {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
constexpr int kMaxShownRects = 32;

// One loaded image or one cell of it: a part of a GL texture.
struct ImageRec {
  GLuint texture = 0;
  int texW = 0, texH = 0;          // the whole texture
  int x = 0, y = 0, w = 0, h = 0;  // this image's part of it, in pixels
  bool ownsTexture = false;        // the first cell owns the texture shared by its siblings
  // Every texel of the texture has alpha 255: drawn with its alpha honoured, it covers what is
  // under it exactly as drawn without blending, which a software renderer does at less cost.
  bool opaque = false;
  // For a large picture with its own texture and wholly transparent stretches: the rectangles
  // outside which every texel has alpha 0 (-1: not known). Drawn with its alpha honoured, the
  // picture changes nothing outside them, so a draw of it whole on the texel grid covers only them.
  int shownRectCount = -1;
  PictureRect shownRects[kMaxShownRects];
};
// nullptr for -1, freed or unknown handles.
const ImageRec* FindImage(int image);
// What the image table holds now, in bytes: its slots and the records of live images.
std::size_t ImageTableBytes();

// Draw settings shared by 2D and 3D. blendParam is 255 in opaque mode, so a shader can always
// multiply its alpha by blendParam / 255; the colour multiplier is for the shader to apply.
struct DrawState {
  Blend blend = BlendOpaque;
  int blendParam = 255;
  int mulR = 255, mulG = 255, mulB = 255;
  int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
};
const DrawState& CurrentDrawState();
// Sends any queued 2D sprites, so that 3D drawing lands after them in call order.
void FlushSprites();
// Draws the 3D drawing queued by BeginBatch3D (before any other drawing or state change).
void Flush3DBatch();
// Binds the draw target and applies the blend mode (for a draw with the texture's alpha honoured
// or not) and the clip rectangle as GL state, with the viewport of the whole target. The shader's
// alpha should be (texel alpha if honoured, else 1) x blendParam / 255: opaque without alpha
// turns blending off, alpha blends by source alpha, additive adds colour x source alpha.
void ApplyDrawState(bool honourAlpha);
// 2D drawing turns depth testing off; 3D sets its own state each draw.
void Set2DDepthState();

//---------------------------------------------------------------- Data files (files.cpp)

// Every read of a data file opens through here: a path already resolved, opened without waiting,
// and only a regular file (a pipe, a device or a folder counts as missing). -1 on failure.
int OpenDataFile(const char* path);
// The same as a stdio stream for reading; nullptr on failure.
std::FILE* OpenDataStream(const char* path);

//---------------------------------------------------------------- Images (images.cpp)

// A new image handle for a part of a texture (the record is copied); 1 and up.
int AddImage(const ImageRec& rec);
// The picture's texels changed: it (and every cell sharing its texture) is no longer known to be
// opaque, nor where it is transparent.
void ForgetAlpha(int image);
GLuint CreateTexture(int w, int h, const unsigned char* rgba);  // rgba may be nullptr
// A texture of another layout (GL_RG8 from GL_RG, say), filtered and clamped as CreateTexture's.
GLuint CreateTextureAs(GLint internalFormat, GLenum format, int w, int h,
                       const unsigned char* pixels);
// PNG files: RGBA rows, top row first. false on any failure.
// The size a picture is drawn at: a larger one is scaled down to fit, one more than
// kMaxFitFactor times as large on a side is refused from its header. {0, 0}: any size.
struct PictureFit {
  int w = 0;
  int h = 0;
};
constexpr int kMaxFitFactor = 4;
bool operator==(const PictureFit& a, const PictureFit& b);
bool ReadPng(const char* path, std::vector<unsigned char>* rgba, int* w, int* h,
             PictureFit fit = {});
bool WritePngRgb(const char* path, const unsigned char* rgb, int w, int h);
void FreeAllImages();
// A live pixel buffer's RGBA rows (straight alpha, top row first) and size; nullptr for a bad
// handle.
unsigned char* PixelsData(int pixels, int* w, int* h);

//---------------------------------------------------------------- Image preload (image_preload.cpp)

// ReadPng, served from PreloadImages when the path was preloaded.
bool ReadPngPreloaded(const char* path, std::vector<unsigned char>* rgba, int* w, int* h,
                      PictureFit fit = {});
// Ends the helper (what it has not begun is dropped) and forgets every preloaded file.
void StopImagePreload();
// The files the preload list holds, taken ones included.
int PreloadListLength();

//---------------------------------------------------------------- Libraries (library_pin.cpp)

// In sanitizer builds, every library loaded so far stays loaded until the process ends; in other
// builds nothing happens.
void KeepLibrariesLoaded();

//---------------------------------------------------------------- Data folders (datadir.cpp)

// A path for reading: ResolvePath's answer, or, for a Date/ file the working folder lacks, the
// same file in the first data fallback that has it (the file is named on standard error once
// when none has it).
std::string ResolveForReading(const char* path);
// Whether a relative path lies under Date/ (either separator, any letter case).
bool IsDataPath(const std::string& path);
// The Date/ folder `path` (relative) in each data fallback that has it, first searched first.
std::vector<std::string> DataFallbackFolders(const std::string& path);

//---------------------------------------------------------------- Input (input.cpp)

// The state the drivers write and the input calls read. Events latch a key or button that goes
// down until the program has read it (BeginInputStep lets go); the Set calls set the state as it
// is, for tests.
// `moment` is when the key went down on the clock of Now(); below 0 it went down now.
void KeyEvent(int scanCode, bool down, double moment = -1.0);
void MouseButtonEvent(int button, bool down);
void SetKeyState(int scanCode, bool down);
void SetMouseTarget(int x, int y);  // already in draw-target pixels
void SetMouseButton(int button, bool down);
void AddWheel(int notches);
void ClearInput();
// Our scan code for an SDL scancode, or 0 for keys the table does not number.
int ScanCodeFromSdl(int sdlScancode);

//---------------------------------------------------------------- Text (text.cpp)

void ShutdownText();
// Text to code points: valid UTF-8 with non-ASCII bytes is UTF-8, anything else CP932.
std::u32string DecodeText(const char* text);

//---------------------------------------------------------------- 3D (render3d.cpp)

void Init3D();  // after the GL context exists
void Shutdown3D();
void Reset3DCamera();  // the default camera of ResetDrawTarget

//---------------------------------------------------------------- Sound (sound.cpp, mixer.cpp)

void InitSound(bool scripted);  // opens the audio device (live) or the virtual clock (scripted)
void ShutdownSound();
// The scripted driver calls this once per presented frame: every playing voice advances by
// exactly 1/60 s of its own rate times its rate factor.
void AdvanceSoundFrame();

// Decoded sound data (sound_decode.cpp), shared by a sound and its copies. A short file is
// decoded whole at load; a long one is streamed: a worker keeps blocks of it decoded around
// where the sounds holding it say they read.
struct SoundData;
SoundData* LoadSoundData(const char* path);  // nullptr when the file is no usable Ogg Vorbis
void RetainSoundData(SoundData* data);       // one more sound holds it
void ReleaseSoundData(SoundData* data);      // safe while it decodes; nullptr is ignored
int SoundDataRate(const SoundData* data);
bool SoundDataStreamed(const SoundData* data);
// The decoded frames it keeps now, in bytes: a whole sound's, or a streamed one's cache.
std::int64_t SoundDataHeldBytes(SoundData* data);
// A streamed sound's blocks are 2^kStreamBlockShift frames.
constexpr int kStreamBlockShift = 13;
constexpr int kMaxStreamReaders = 16;
// Where a streamed sound is read: a block, whether the reading wraps round to the start, and
// whether it plays (kept seconds ahead) or waits for a play (a block or two).
struct StreamReader {
  std::int64_t block = 0;
  bool loop = false;
  bool playing = false;
};
// Every reader of the data, as the sounds holding it stand now (streamed data only).
void SetSoundDataReaders(SoundData* data, const StreamReader* readers, int count);
// The mixer holds this while it reads a streamed sound's blocks, so none is let go under it.
void LockSoundData(SoundData* data);
void UnlockSoundData(SoundData* data);
// Blocks until every frame from `first` to `last` a voice would read is decoded, or the data is
// let go (offline rendering only; the frames must lie near a reader).
void WaitForSoundData(SoundData* data, std::int64_t first, std::int64_t last, bool loop);
// Hands every frame of the sound to `take`, from the start in order and in pieces, decoding a
// streamed sound afresh on the caller's thread; false when `stop` ended it first.
bool ReadSoundDataInOrder(const SoundData* data, const std::atomic<bool>& stop,
                          void (*take)(const float* frames, std::int64_t begin, std::int64_t end,
                                       void* context),
                          void* context);
void WaitForSoundDecoders();  // once every sound is released
// The data of a sound handle, held once more for the caller (nullptr for a bad handle).
SoundData* RetainSoundDataOf(int sound);

// Envelope helpers (sound_envelope.cpp): every one is stopped and waited for, before the sounds
// are released at shutdown.
void StopSoundEnvelopes();

// The samples as the mixer reads them (mixer.cpp).
struct MixSource {
  const float* samples = nullptr;  // interleaved, `channels` (1 or 2) per frame
  // A streamed sound instead: each block's frames (interleaved), nullptr where not decoded.
  const float* const* blocks = nullptr;
  int channels = 1;
  std::int64_t decoded = 0;  // frames that may be read
  std::int64_t length = 0;   // frames in the sound
  bool complete = false;     // nothing more will decode
};
MixSource ViewSoundData(const SoundData* data);
// Voice positions are source frames in 32.32 fixed point.
constexpr int kPositionShift = 32;
struct MixVoice {
  std::int64_t position = 0;
  float gain = 0;  // moves toward the target gain a little every output frame
};
struct MixResult {
  std::int64_t advanced = 0;  // 32.32 source frames the voice moved
  int endFrame = -1;          // output frame at which a once-played voice ran out, or -1
};
// Adds `frames` stereo frames of one voice into `stereo`, stepping `step` (32.32) source frames
// per output frame. Where the data has not decoded yet the voice stands still and adds nothing.
MixResult MixVoiceInto(const MixSource& source, bool loop, std::int64_t step, float gainTarget,
                       MixVoice* voice, float* stereo, int frames);
// Whether every frame from `first` to `last` that a voice reads from a streamed sound of
// `length` frames is decoded (frames outside the sound wrap round when looping, else read
// nothing).
bool StreamFramesReady(const float* const* blocks, std::int64_t length, std::int64_t first,
                       std::int64_t last, bool loop);
// A sound played at another rate with its pitch kept (stretch.cpp): Rubber Band in real time,
// fed from the sound's frames, its output queued and then resampled by the mixer as the sound's
// own frames. Made and freed outside the audio callback (they allocate).
struct Stretch;
Stretch* CreateStretch(int ownRate, int channels);
void FreeStretch(Stretch* stretch);
// Starts over at source frame `from`, at `playRate` source frames a second of stretched output.
void RestartStretch(Stretch* stretch, std::int64_t from, int playRate, float gain);
// The next source frame the stretcher takes (loops unwrapped): where the decoded data must be.
std::int64_t StretchFeedFrame(const Stretch* stretch);
// Where the mixer reads now, in 32.32 source frames: the stretcher's delay is taken off at the
// start, so a stretched frame stands for its source frame exactly.
std::int64_t StretchPosition(const Stretch* stretch);
// Mixes `frames` output frames of the stretched sound, stepping `step` (32.32) stretched frames
// each (the sound's own rate over the output's), and sets `position` (32.32 source frames, loops
// wrapped). The result's advance is in source frames. Where the source is not decoded yet, the
// voice stands still.
MixResult MixStretched(Stretch* stretch, const MixSource& source, bool loop, std::int64_t step,
                       float gainTarget, std::int64_t* position, float* stereo, int frames);
float VolumeGain(int volume);                 // 0..255 to a linear gain
void LimitStereo(float* stereo, int frames);  // bends peaks above 0.9 so that nothing clips

//---------------------------------------------------------------- Trace (scripted driver)

bool TraceOn();
// One line, prefixed with the frame number: "FRAME OP ARGS".
void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Where the trace goes (trace.cpp): memory and/or a file.
void StartTrace(bool keep, const std::string& path);
void StopTrace();

}  // namespace kit::detail
