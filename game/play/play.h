// play.h -- gameplay: chart loading, the play loop, the lane and the overlay.
// What the play leaves for the result is in playresult.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "chart.h"
#include "play/playoptions.h"
#include "play/playresult.h"

constexpr int kLaneCount = kChartLanes;  // play lanes 1..5, one per button

struct Chart {
  Note notes[kMaxNotes];
  std::int32_t lineCount = 0;
  std::int32_t noteCount = 0;
  std::int32_t maxScore = 0;
};
// Rebuilt by every chart load; read by the play, the lane and the result.
extern Chart chart;

//---------------------------------------------------------------- load.cpp

// Grade popups and sparks: freed by the chart load, created by the judge, advanced by the lane.
constexpr int kMaxPopups = 32;
constexpr int kMaxSparks = 128;
struct JudgePopup {
  std::int32_t grade = -1;  // -1 free slot
  std::int32_t timer = 0;
  std::int32_t lane = 0;  // lane index 0..4
};
struct Spark {
  float x = -1.0f, y = -1.0f;
  std::int32_t kind = -1;  // -1 free slot, else the lane index that picks the flight angle
};
struct PlayEffects {
  JudgePopup judgePopups[kMaxPopups];
  Spark sparks[kMaxSparks];
};
extern PlayEffects playEffects;
// Explosion frame per lane: 0 at a hit, advanced by the lane while below 32; 100 at start, never
// reset by a load, so it stands apart from the pools.
extern std::int32_t hitBurst[kLaneCount];

// Play state: reset by the chart load, advanced by the play step.
struct PlayState {
  float playTime = 0.0f;           // the play clock in ticks; 0.0 until the music runs
  std::int32_t previousTick = 0;   // playTime's whole ticks at the start of the frame
  std::int32_t frame = 0;          // frames since the load; 0 in the first play frame
  std::int32_t musicWaiting = 1;   // 1 until the music starts at frame 400
  std::int32_t playSpeed = 1;      // the level's speed (0 plays as 1)
  std::int32_t playClearRate = 0;  // the level's clear rate, in 1/10000 of maxScore
  std::int32_t firstLive = 0;      // first record still live
  std::int32_t horizonEnd = 0;     // first record beyond the look-ahead horizon
  std::int32_t combo = 0;
  std::int32_t comboFlash = 0;  // 512 at a combo increase, -4 per frame
  double comboScale = 0.0;      // 0.5 at a combo increase, +0.1 per frame up to 1.0
  std::int32_t toneVolume[kLaneCount] = {};
  // The player's offsets in ticks of the music: the audio offset is taken off the music's position
  // before anything is compared with it; the visual offset moves only where the lane is drawn.
  float audioOffsetTicks = 0.0f;
  float visualOffsetTicks = 0.0f;
  double ticksPerSecond = 100.0;  // of the music's own rate
  double clockMoment = 0.0;       // kit::ClockSeconds() when the frame's clock was sampled
  // The signed distances of this play's hits from their notes, in ticks (late positive).
  double hitOffsetSum = 0.0;
  std::int32_t hitOffsetCount = 0;
};
extern PlayState playState;

constexpr int kIntroFrames = 400;
// Resets the chart, the effect pools, the play state and the play result, one assignment each;
// hitBurst and PlayScreenshot stay.
void ResetPlayState(std::int32_t speed, std::int32_t clearRate);
// The player's offsets (Options) in ticks of a music of this rate (44.1 kHz when unknown), played
// at playOptions' rate: a real millisecond then holds more or fewer of the music's ticks.
void SetPlayOffsets(int musicRate);
// Reads the level file at path into chart, each record shifted by offset, sorted, overlap
// applied and totals computed. False when the file cannot be opened (chart left empty). The
// overlap rule's cuts go to `cuts` when given (the song tool explains them).
bool LoadChartFile(const char* path, std::int32_t offset, OverlapCuts* cuts = nullptr);
// Scene 30, the play's set-up: resets the play, shows the paper sheet while it stops the preview
// and loads the chart and the music, starts the lane sounds silently and hands over to the play
// (scene 31), or to the notice (scene 50) when the level file or the music cannot be loaded.
void PlayInit();

//---------------------------------------------------------------- judge.cpp

// The judgement windows, best grade first: a press below `below` ticks from its note earns
// `points`; at 15 ticks or more there is no hit.
struct JudgeWindow {
  int below = 0;
  std::int32_t points = 0;
};
extern const JudgeWindow kJudgeWindows[4];
// The grade 0..3 of a whole distance in ticks, or -1 when it is outside every window.
int GradeOfDistance(std::int32_t distance);
// Judges this frame's presses and holds of the five buttons against the chart at playTime.
void JudgeInput();

//---------------------------------------------------------------- playstep.cpp

// The look-ahead horizon and the pass limit in ticks for a speed.
// The horizon follows the lane's drawn speed (LaneSpeed), the pass limit the level's own.
double HorizonTicks(double speed);
double PassTicks(std::int32_t speed);
// Sets each lane sound's volume from its button's hold count.
void UpdateLaneSounds();
// The clock sample of this frame: the music position in ticks, or -1.0 while the music waits;
// the position read in sample frames goes to musicFrames when given.
float SamplePlayClock(long* musicFrames = nullptr);
// Moves horizonEnd and firstLive for the current playTime.
void MovePlayWindow();
// Ticks of a music at `rate` sample frames a second in `ms` milliseconds (44.1 kHz: 0.1 a ms).
float MsToTicks(int ms, int rate);
// The frame's clock and judgement in the play's order: the window moves with the clock of the
// frame before, drawFrame (when not null) draws with that same clock, then after the intro the
// clock takes clockSample and the song's end is looked for, then the presses and holds are judged
// on the new clock. PlayStep runs it each frame; tests and benchmarks drive the play through it.
void AdvancePlay(float clockSample, void (*drawFrame)());
// Stops the play's sounds, keeps its last frame and hands over: to the result, or after a
// practice play to its set-up.
void EndPlay();
void PlayStep();  // scene 31

//---------------------------------------------------------------- bot.cpp

// The bot's view of one play lane: the chart positions it will press, in time order.
struct BotLane {
  std::int32_t targets[kMaxNotes] = {};
  std::int32_t count = 0;
  std::int32_t next = 0;
  float holdUntil = -1.0f;  // the tail of the long note being held
  bool down = false;        // the key as the previous frame left it
};
struct Bot {
  BotLane lanes[kLaneCount];
};
// Every note of the loaded chart as the bot's targets.
void PlanBot(Bot* bot);
// The bot's keys for the frame judged at clock t (step: the clock's ticks in a frame), pressing
// each note when that frame is nearer to it than the next; pressed[i] is the chart position lane
// i+1 presses in this frame, or -1.
void BotKeys(Bot* bot, float t, double step, bool down[kLaneCount], int pressed[kLaneCount]);

//---------------------------------------------------------------- lane.cpp

// Where a record's head (or tail, with length) lies along the lane, in world units.
float LaneX(std::int32_t time, std::int32_t length, float clock, float speed);
// The centre across the lane of play lane 1..5 (3.2 .. -3.2).
float LaneZ(int lane);
// The 2D x of a lane index 0..4 where effects are placed on the judgement line (y 632).
constexpr int kEffectLineY = 632;
constexpr int EffectX(int laneIndex) { return 155 + 116 * laneIndex; }
void DrawLane();
// Where this many long-note glows of one lane or more overlap on the lane, they are drawn as one
// layer whose brightness is their sum (clamped, as additive blending clamps it).
constexpr int kMergedGlowDepth = 8;
// The most glows of one lane of the loaded chart that overlap at one point at `speed` (their
// places along the lane move together, so this holds for the whole play).
int DeepestGlowStack(float speed);

//---------------------------------------------------------------- hitbar.cpp

// The hit-error bar (drawn when Options.hitErrorBar): the last presses' distances, reset by the
// chart load, added by the judge.
constexpr int kHitBarTicks = 64;
constexpr int kHitBarFadeFrames = 120;  // two seconds
constexpr int kHitBarCentre = EffectX(2);
constexpr double kHitBarPixelsPerMs = 2.0;
struct HitBarTick {
  float distanceMs = 0.0f;  // late positive
  std::int32_t frame = -1;  // playState.frame of the press's judgement; -1 none
};
struct HitErrorBar {
  HitBarTick ticks[kHitBarTicks];
  std::int32_t next = 0;  // the slot the next press takes
};
extern HitErrorBar hitErrorBar;
void AddHitBarTick(float distanceMs);
// The bar's x of a distance, held inside the widest window.
int HitBarX(double distanceMs);
void DrawHitErrorBar();

//---------------------------------------------------------------- caps.cpp

// The button caps the lane draws: the generated picture while every play key is its default,
// else one made from it (at the first call after a rebinding, kept in Assets) whose rebound caps
// are blank and lettered with their keys' names.
int ButtonCapsImage();
// The caps picture as a pixel buffer with every button whose key differs from its default blank
// and lettered with the key's name; -1 when a picture is missing.
int LetterCaps(const int keys[kLaneCount]);
// Over the frame's key legend, the names of the keys that differ from their defaults, each on a
// blank of its small cap; nothing while every key is its default (the frame shows D F J K L).
void DrawLegendKeys();
// The ready sign: the generated picture while every key is its default, else one made from its
// blank copy (at the first call after a rebinding, kept in Assets) with the bound keys' names.
int ReadySignImage();
// The ready sign's pixels with the bound keys' line; -1 when a picture is missing.
int LetterReadySign(const int keys[kLaneCount]);

//---------------------------------------------------------------- overlay.cpp

// The clear threshold clearRate x maxScore / 10000, from the exact product.
double ClearThreshold(std::int32_t clearRate, std::int32_t maxScore);
// The gauge's fill in pixels, 0..700.
int GaugeFill(std::int32_t score, std::int32_t maxScore);
void DrawPlayBackground();
void DrawSpotlights();
void DrawComboNumber();
void DrawIntro();
void DrawGaugeAndScore();
void DrawFadeIn();
