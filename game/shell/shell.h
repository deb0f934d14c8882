// shell.h -- the game shell: entry and scene loop, settings, buttons, assets, title, notice.
// Everything other folders of the game use from the shell is declared here.
#pragma once

#include <cstdint>

#include "kit.h"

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
// The game's entry: settings, kit set-up, the frame loop, shut-down. Returns 0.
int KestruneMain();
// One iteration of the frame loop after the message step (clear, poll, keys, scene, present);
// false when the loop ends. Tests drive the loop with it.
bool RunFrame();

//---------------------------------------------------------------- settings.cpp

struct GameSettings {
  std::uint8_t windowed = 1;
  std::int32_t volume = 64;
};
// Read once before the kit starts, changed by the title, written at exit.
extern GameSettings Settings;
void ReadSettings();
void WriteSettings();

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
int PollButtons();
bool AskButton(int query);  // a ButtonQuery code 0..43

//---------------------------------------------------------------- random.cpp

// The game's one generator: state starts at 1 and is never reseeded; returns 0..32767.
int GameRandom();
extern std::uint32_t RandomState;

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
// Loaded by the boot, live for the run.
extern AssetTable Assets;
extern int LaneSounds[kButtonCount];
extern int BurnFrames[32];
extern float TerrainHeights[128][128];
extern std::uint8_t BurnMask[1024][1024];
// Filled before the entry runs; read by the lane renderer.
extern const unsigned LaneColour[kButtonCount];
extern const unsigned LaneColourLight[kButtonCount];
extern const kit::Colour8 LaneVertexColour[kButtonCount];
extern const kit::Colour8 LaneVertexColourLight[kButtonCount];
void Boot();

//---------------------------------------------------------------- title.cpp

// The title's last frame, made by the title and freed by the select scene.
extern int TitleScreenshot;
void TitleInit();
void TitleStep();

//---------------------------------------------------------------- notice.cpp

extern int noticeFrame;
void NoticeStep();
