// shell.h -- the game shell: entry and scene loop, settings, buttons, assets, title, notice.
// Everything other folders of the game use from the shell is declared here.
#pragma once

#include <cstdint>
#include <string>

#include "kit.h"
#include "shell/constants.h"

//---------------------------------------------------------------- loop.cpp

enum SceneCodes : int {
  SceneBoot = 0,
  SceneTitleInit = 10,
  SceneTitle = 11,
  SceneSelectInit = 20,
  SceneSelect = 21,
  ScenePlayLoad = 30,
  ScenePlay = 31,
  SceneResultInit = 40,
  SceneResult = 41,
  SceneNoticeInit = 50,
  SceneNotice = 51,
};
// The scene that runs in the current frame; written by scenes to hand over.
extern std::int32_t SceneCode;
// The game's entry: settings, kit set-up, the frame loop, shut-down. Returns 0, or 1 when no
// window could be opened.
int KestruneMain();
// The kit set-up of the game's window and draw target, after the settings are read; false when
// the kit could not start.
bool StartKit();
// One iteration of the frame loop after the message step (clear, poll, keys, scene, present);
// false when the loop ends. Tests drive the loop with it.
bool RunFrame();
// Runs what SceneCode selects for this frame (set-up codes run their set-up, then the step).
void RunScene();
// What F12 stops: the lane sounds, the music and the result and title sounds.
void StopSoundsForTitle();

//---------------------------------------------------------------- settings.cpp

struct GameSettings {
  std::uint8_t windowed = 1;
  std::int32_t volume = 64;
};
// Read once before the kit starts, changed by the title, written at exit.
extern GameSettings Settings;
void ReadSettings();
void WriteSettings();
// The settings a file's bytes give: only the first byte and the digits opening line 2 count.
// The volume in `out` stays when the first line has no line end.
void ParseSettings(const std::string& bytes, GameSettings* out);
// The file's text with "\n" line ends, in Shift-JIS, no final line end.
std::string FormatSettings(const GameSettings& settings);
// The text of the file made when none exists (window, volume 64).
std::string DefaultSettingsText();

//---------------------------------------------------------------- buttons.cpp

constexpr int kButtonCount = 5;
constexpr int LongPressFrames = 20;
struct ButtonHold {
  std::int32_t held = 0;
  std::int32_t heldBefore = 0;
};
// Polled once per frame before the scene step.
extern ButtonHold ButtonState[kButtonCount];
extern const int ButtonKeys[kButtonCount];  // scan codes of D F J K L
// ButtonQuery codes are 10 x button + kind; code 0 asks whether any button was pressed.
enum ButtonQueryKind : int { ButtonShortRelease = 1, ButtonLongRelease = 2, ButtonPress = 3 };
constexpr int AnyPress = 0;
int PollButtons();
bool AskButton(int query);  // a ButtonQuery code 0..43
// The poll on given key states: heldBefore = held for all, then held counts up or drops to 0.
void UpdateButtons(ButtonHold state[kButtonCount], const bool down[kButtonCount]);
// The answer to a ButtonQuery code for the given state; codes outside 0..43 are false.
bool AskButtonOf(const ButtonHold state[kButtonCount], int query);

//---------------------------------------------------------------- random.cpp

// The game's one generator: state starts at 1 and is never reseeded; returns 0..32767.
int GameRandom();
extern std::uint32_t RandomState;
// One draw from a given state (the same rule), for code that must not touch the game's own.
int NextRandom(std::uint32_t* state);

//---------------------------------------------------------------- assets.cpp

struct AssetTable {
  int effects[2] = {-1, -1};
  int stone = -1, titleSky = -1, grMask = -1, six = -1, start = -1, startCur = -1;
  int five = -1, notes = -1, selTop = -1, window = -1, sBack = -1, musTitle = -1;
  int star = -1, starAdd = -1, frame = -1;
  int paperPixels = -1;  // a pixel buffer: the source of BurnFrames
  int playBack = -1, gauge = -1, gauge2 = -1;
  int num[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int comboNum[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int bord = -1, bar = -1, button = -1, light = -1, node2 = -1, node2l = -1;
  int resultLev2[6] = {-1, -1, -1, -1, -1, -1};
  int clearLine = -1, gaugeAdd = -1;
  int explose[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int node = -1, papers = -1, result1 = -1, result2 = -1, resultBar = -1, resultBar2 = -1;
  int strBack = -1, ready = -1, ranking = -1;
  int resultLev[6] = {-1, -1, -1, -1, -1, -1};
  int resNum[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int clear[3] = {-1, -1, -1};
  int error = -1;
  // Sounds, three playback buffers each.
  int soundLow = -1, soundResult = -1, soundTitle = -1, soundSelect = -1, soundClear = -1,
      soundClear2 = -1, soundStart = -1;
  // Fonts of the Japanese serif face with an outline.
  int font32 = -1, font24 = -1;
};
constexpr int kBurnFrameCount = 32;
constexpr int kBurnFrameWidth = 512;
constexpr int kBurnFrameHeight = 384;
constexpr int kTerrainSize = 128;
constexpr int kBurnMaskSize = 1024;
// The dark brown of the burning edge.
constexpr int kBurnEdgeR = 45, kBurnEdgeG = 35, kBurnEdgeB = 14;
// Loaded by the boot, live for the run.
extern AssetTable Assets;
extern int LaneSounds[kButtonCount];
extern int BurnFrames[kBurnFrameCount];
extern float TerrainHeights[kTerrainSize][kTerrainSize];     // [x][z], 0.0 to 1.0
extern std::uint8_t BurnMask[kBurnMaskSize][kBurnMaskSize];  // [x][y]
// Filled before the entry runs; read by the lane renderer.
extern const unsigned LaneColour[kButtonCount];
extern const unsigned LaneColourLight[kButtonCount];
extern const kit::Colour8 LaneVertexColour[kButtonCount];
extern const kit::Colour8 LaneVertexColourLight[kButtonCount];
void Boot();
// Sets the volume of the six shared sounds (result, title, select, clear, clear2, start).
void SetSharedSoundVolumes(int volume);

// Receives one value per cell of the plasma fractal.
using PlasmaSink = void (*)(int x, int y, float v, void* context);
// Midpoint displacement over the size x size cells at (x, y) with corners top-left c1,
// top-right c2, bottom-left c3, bottom-right c4, drawing from *randomState. A square of size n
// (a power of two) draws (4n^2 - 1) / 3 numbers.
void PlasmaFractal(int x, int y, int size, float c1, float c2, float c3, float c4,
                   std::uint32_t* randomState, PlasmaSink sink, void* context);
struct BurnPixel {
  int r = 0, g = 0, b = 0, a = 0;
};
enum BurnKind : int { kBurnPaper = 0, kBurnEdge = 1, kBurnGone = 2 };
// What burn frame `frame` keeps of a pixel whose mask byte is `mask`.
int BurnPixelKind(int mask, int frame);
// The pixel of burn frame `frame` over a paper pixel (r, g, b) whose mask byte is `mask`.
BurnPixel BurnFramePixel(int r, int g, int b, int mask, int frame);

//---------------------------------------------------------------- title.cpp

constexpr int kTitleParticles = 64;
constexpr int kTitleSparks = 32;
constexpr int kTerrainQuads = kTerrainSize - 1;
constexpr int kTerrainVertices = kTerrainQuads * kTerrainQuads * 6;
struct TitleParticle {
  float x = 0, y = 0, size = 0;
  double direction = 0;
};
struct TitleSpark {
  float x = 0, y = 0, scale = 0, speed = 0;
  double direction = 0, spin = 0, angle = 0;
  std::int32_t life = 0;
  std::int32_t red = 0, green = 0, blue = 0;
};
// Reset by the title set-up.
extern std::int32_t TitleFrame;
extern double titleTime;
extern TitleParticle TitleParticles[kTitleParticles];
// Not reset by the set-up: sparks resume when the title is entered again.
extern TitleSpark TitleSparks[kTitleSparks];
// The title's last frame, made by the title and freed by the select scene.
extern int TitleScreenshot;
void TitleInit();
void TitleStep();
// Makes the title's terrain mesh from TerrainHeights; run by the boot once the heights exist.
void BuildTitleTerrain();
// The terrain's triangles from the height map: 6 vertices a quad, rows of z outer, x inner.
void BuildTerrainVertices(const float heights[kTerrainSize][kTerrainSize],
                          kit::Vertex3D out[kTerrainVertices]);
// The height map bilinearly interpolated at (x, z).
float TerrainHeightAt(const float heights[kTerrainSize][kTerrainSize], float x, float z);
struct TitleCamera {
  float eyeX = 0, eyeZ = 0, targetX = 0, targetZ = 0;
};
// Where the camera is on its four-phase path in frame `frame` at title time t.
TitleCamera TitleCameraAt(int frame, double t);

//---------------------------------------------------------------- notice.cpp

// The notice runs with frame counts 0 to 181, 182 frames, then hands back to the title.
constexpr int kNoticeLastFrame = 181;
// Set to 0 by the loop on entry, counted up by every notice step.
extern int noticeFrame;
void NoticeStep();
