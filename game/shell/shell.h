// shell.h -- the game shell, the base every scene builds on: the scene code and the kit set-up,
// settings, buttons, random numbers, assets, the song table and the choice made in it, the title
// and the notice. The shell includes nothing else of the game; the switch over the scenes sits
// above them all, in scenes.h. Everything other folders of the game use from the shell is
// declared here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit.h"
#include "shell/constants.h"

//---------------------------------------------------------------- start.cpp

enum SceneCodes : int {
  SceneBoot = 0,
  SceneTitleInit = 10,
  SceneTitle = 11,
  SceneSelectInit = 20,
  SceneSelect = 21,
  SceneOptionsInit = 22,
  SceneOptions = 23,
  ScenePracticeInit = 24,
  ScenePractice = 25,
  SceneReplaysInit = 26,
  SceneReplays = 27,
  ScenePlayLoad = 30,
  ScenePlay = 31,
  SceneResultInit = 40,
  SceneResult = 41,
  SceneNoticeInit = 50,
  SceneNotice = 51,
};
// The scene that runs in the current frame; written by scenes to hand over.
extern std::int32_t SceneCode;
// The kit set-up of the game's window and draw target, after the settings are read; false when
// the kit could not start.
bool StartKit();

//---------------------------------------------------------------- settings.cpp

struct GameSettings {
  std::uint8_t windowed = 1;
  std::int32_t volume = 64;
};
// Read once before the kit starts, changed by the title, written at exit.
extern GameSettings Settings;
void ReadSettings();
// False when the file could not be written (said on standard error and on screen).
bool WriteSettings();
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
// D F J K L: the play keys when the player has chosen none.
constexpr int kDefaultPlayKeys[kButtonCount] = {kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK,
                                                kit::KeyL};
struct ButtonHold {
  std::int32_t held = 0;
  std::int32_t heldBefore = 0;
};
// Polled once per frame before the scene step.
extern ButtonHold ButtonState[kButtonCount];
extern const int ButtonKeys[kButtonCount];  // scan codes of D F J K L, the default keys
// ButtonQuery codes are 10 x button + kind; code 0 asks whether any button was pressed.
enum ButtonQueryKind : int { ButtonShortRelease = 1, ButtonLongRelease = 2, ButtonPress = 3 };
constexpr int kQueryAnyPress = 0;  // any button pressed this frame
int PollButtons();
bool AskButton(int query);  // a ButtonQuery code 0..43
// When the button's latest press began, on kit::ClockSeconds(): the moment of whichever of its
// key and pad input went down first since the poll before, else the later of their last downs;
// below 0 when neither ever went down.
double ButtonDownMoment(int button);
// The poll on given key states: heldBefore = held for all, then held counts up or drops to 0.
void UpdateButtons(ButtonHold state[kButtonCount], const bool down[kButtonCount]);
// The answer to a ButtonQuery code for the given state; codes outside 0..43 are false.
bool AskButtonOf(const ButtonHold state[kButtonCount], int query);

//---------------------------------------------------------------- options.cpp

// Offsets beyond a second are no machine's latency: such a value is refused.
constexpr int kMaxOffsetMs = 1000;
// The player's options, kept in Options.txt beside Setting.txt.
struct PlayerOptions {
  // The time from the music's mixed position to the ear: positive judges presses that much later.
  int audioOffsetMs = 0;
  // The time from a drawn frame to the eye: positive draws the notes that much ahead.
  int visualOffsetMs = 0;
  int keys[kButtonCount] = {kit::KeyD, kit::KeyF, kit::KeyJ, kit::KeyK, kit::KeyL};
  bool judgeAtPress = false;  // false: a press is judged at the frame that sees it
  // false: the first 16 song folders, as the game has always listed them; true: every song
  // folder, packs included, with the library's cache, search and sorts.
  bool libraryAll = false;
  bool hitErrorBar = false;  // the play draws each press's distance under the judgement line
  // The ms from a note's first sight at the horizon to the judgement line, whatever the song's
  // speed and the rate; 0 scrolls at the song's own speed.
  int scrollMs = 0;
  // A rate other than 1.00 keeps the music's pitch (time-stretched) instead of letting it follow.
  bool pitchKept = false;
  // A pad input each button also answers to (kit::PadInputCode; 0: none), besides its key.
  int pads[kButtonCount] = {};
};
constexpr int kMinScrollMs = 200;
constexpr int kMaxScrollMs = 10000;
// Read once before the kit starts, changed by the options screen, written at exit.
extern PlayerOptions Options;
// Lines of the file this game does not know, written back after its own.
extern std::string OptionsKeptLines;
// Whether the file is written at exit: it was read, or the player changed something.
extern bool OptionsToSave;
// Whether the file was read to its end; one that was not is never written over.
extern bool OptionsReadWhole;
void ReadOptions();
// Writes the file when it is to be saved; false when that failed (said on standard error and on
// screen), true when it was written or had nothing to save.
bool WriteOptions();
// The options a file's bytes give (blanks around names, '=' and values, any case in names and
// words, a byte-order mark are all read); lines of unknown names and '#' comments go to `kept`
// ("\n" after each), a refused line too behind "# ", and what was refused and replaced by its
// default to `problems` (one line, empty when none).
PlayerOptions ParseOptions(const std::string& bytes, std::string* kept, std::string* problems);
// The file's text with "\n" line ends: the game's lines in a fixed order, then `kept`.
std::string FormatOptions(const PlayerOptions& options, const std::string& kept);
// Whether a play button has the key: it is then the button's in every scene.
bool IsPlayKeyBound(int scanCode);
// Escape, F12 and Tab keep their own roles, and a key without a name cannot be saved.
bool KeyRefusedForPlay(int scanCode);
// The name of the key bound to a button ("D").
const char* PlayKeyName(int button);
// The pad input a button answers to ("a", "button3"); empty when none.
std::string PlayPadName(int button);

//---------------------------------------------------------------- messages.cpp

// The game's log, $XDG_STATE_HOME/kestrune/kestrune.log (~/.local/state/kestrune): the same lines
// as standard error, for a game started from a menu, kept to the last kLoggedRuns runs. Started
// by the game's program only (not the runner or the tests), which sets GameLogWanted; false when
// it could not be written.
constexpr int kLoggedRuns = 5;
extern bool GameLogWanted;
bool StartGameLog();
void StopGameLog();
std::string GameLogFolder();  // empty without a home
std::string GameLogPath();    // empty while nothing is logged
// The log's text cut to its last `runs` runs.
std::string KeepLastRuns(const std::string& log, int runs);
// "in ~/.local/state/kestrune/kestrune.log", or "on standard error" without a log.
std::string WhereTheListIs();
// One line a screen can show about something the player should know (empty: none).
enum ScreenLine : int { ScreenLineSelect, ScreenLineOptions, kScreenLineCount };
void SetScreenLine(ScreenLine screen, const std::string& line);
const std::string& GetScreenLine(ScreenLine screen);
// The select's line for the folders under Musics that are no songs (none for 0).
void ShowSongsLeftOut(int count);
// The options screen's line for the values of Options.txt it could not use ("; "-separated).
void ShowOptionsProblems(const std::string& problems);
// The line as drawn in `width` pixels: cut on a character and ended with "..." when too wide.
std::string FitLineToWidth(const std::string& line, int width, int font);
// The line in rows of at most `width` pixels, broken at spaces, at most kScreenLineRows of them
// (the last cut by FitLineToWidth).
constexpr int kScreenLineRows = 2;
std::vector<std::string> WrapLine(const std::string& line, int width, int font);
// The width in pixels the screen's line is drawn in.
int ScreenLineWidth(ScreenLine screen);
// Draws the screen's line at its place, on a dark band; nothing when it has none.
void DrawScreenLine(ScreenLine screen);

//---------------------------------------------------------------- savereport.cpp

// The latest save that failed, as the line shown over the scenes.
struct SaveReport {
  char line[320] = {};
  int framesLeft = 0;  // frames the line is still shown
  int failures = 0;    // failed saves so far in this run
};
extern SaveReport saveReport;
// Writes the file as kit::WriteFileAtomic does; a failure is said on standard error and over the
// scene (`what` names it: "the volume and window mode"). False when the file was not written.
bool SaveFile(const char* path, const std::string& bytes, const char* what);
// Says that `what` in `path` was not saved, and why.
void ReportFailedSave(const char* path, const char* what, const char* why);
// The line over whatever scene runs, while it is shown; called after every scene's step.
void DrawSaveReport();

//---------------------------------------------------------------- random.cpp

// The game's one generator: state starts at 1 and is never reseeded; returns 0..32767.
int GameRandom();
extern std::uint32_t RandomState;
// One draw from a given state (the same rule), for code that must not touch the game's own.
int NextRandom(std::uint32_t* state);

//---------------------------------------------------------------- assets.cpp

// The sizes the play letters a rebound key's cap in.
constexpr int kCapFontCount = 5;
constexpr int kLegendFontCount = 4;
constexpr int kReadyFontCount = 2;
// Named by what each picture or sound is for; the boot's load list gives the file of each.
struct AssetTable {
  // Cell 0 a round glow (the title's motes, the select's light), cell 1 a spark.
  int glowSprites[2] = {-1, -1};
  // The title: terrain, sky (shared by every scene), edge shade, emblem, start prompt, logo.
  int terrainTexture = -1, titleSky = -1, titleVignette = -1, emblem = -1, startPrompt = -1,
      startCursor = -1;
  int logoTop = -1, logoBottom = -1;
  // The select: overlay, details panel and its drifting pattern, list plates, stars, cursor.
  int selectOverlay = -1, detailsPanel = -1, detailsPattern = -1, listPlate = -1;
  int star = -1, starSparkle = -1, levelCursor = -1;
  int paperPixels = -1;  // a pixel buffer: the source of BurnFrames
  // The play: the frame over the screen, the gauge below and at the clear line, the digits.
  int playScreenFrame = -1, gauge = -1, gaugeAboveLine = -1;
  int scoreDigits[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int comboDigits[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // The lane: floor, bar line, button caps and light, long note body and glow, grade popups;
  // the gauge's clear line and shine; the hit explosion.
  int laneFloor = -1, barLine = -1, buttonCaps = -1, buttonLight = -1, longNoteBody = -1,
      longNoteGlow = -1;
  int gradePopups[6] = {-1, -1, -1, -1, -1, -1};
  int clearLine = -1, gaugeShine = -1;
  int explosion[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // The result: comet, paper piece, score and judgement panels, score bar below and at the
  // threshold; the play's intro band and ready sign; the ranking panel.
  int comet = -1, paperPiece = -1, scorePanel = -1, judgePanel = -1, scoreBar = -1,
      scoreBarAboveLine = -1;
  int introBand = -1, ready = -1, rankingPanel = -1;
  int gradeLabels[6] = {-1, -1, -1, -1, -1, -1};
  int figureDigits[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int verdicts[3] = {-1, -1, -1};  // clear, failed, full combo
  int error = -1;                  // the notice's picture
  int tabHelp = -1;                // the select's Tab help beside its key guide
  // The options screen, taken in on its first visit (LoadOptionsPictures): the frame, a label a
  // row, the row cursor, the beat marker at rest and lit.
  int optionsFrame = -1, optionsCursor = -1;
  int optionsLabels[11] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int optionsBeat[2] = {-1, -1};
  // The button caps lettered with rebound keys (ButtonCapsImage), the keys they show, and the
  // faces of their lettering from the largest size down.
  int letteredCaps = -1;
  int letteredCapsKeys[kButtonCount] = {};
  int capFonts[kCapFontCount] = {-1, -1, -1, -1, -1};
  // The same for the frame's key legend and the ready sign.
  int legendFonts[kLegendFontCount] = {-1, -1, -1, -1};
  int letteredReady = -1;
  int readyFonts[kReadyFontCount] = {-1, -1};
  int letteredReadyKeys[kButtonCount] = {};
  // Sounds, three playback buffers each: the lane tone (the source of LaneSounds), the result's
  // music, the title's music, a song chosen, the verdict, the clear fanfare, the title's cue.
  int soundLaneTone = -1, soundResult = -1, soundTitle = -1, soundSelect = -1, soundVerdict = -1,
      soundFanfare = -1, soundOpening = -1;
  // Fonts of the Japanese serif face with an outline.
  int font32 = -1, font24 = -1;
  int font18 = -1;  // made when first needed: the select's guide of long rebound key names
  int font14 = -1;  // made when first needed: the play's marks when many are shown
};
constexpr int kBurnFrameCount = 32;
constexpr int kBurnFrameWidth = 512;
constexpr int kBurnFrameHeight = 384;
constexpr int kTerrainSize = 128;
constexpr int kBurnMaskSize = 1024;
// The dark brown of the burning edge.
constexpr int kBurnEdgeR = 45, kBurnEdgeG = 35, kBurnEdgeB = 14;
// Filled by the boot and the scenes' pictures (EnterTitlePictures and the rest); a handle is -1
// while its picture is not held.
extern AssetTable Assets;
extern int LaneSounds[kButtonCount];
// The last (the whole paper) is made by the boot; the others by BurnFrameImage, -1 until then.
extern int BurnFrames[kBurnFrameCount];
extern float TerrainHeights[kTerrainSize][kTerrainSize];     // [x][z], 0.0 to 1.0
extern std::uint8_t BurnMask[kBurnMaskSize][kBurnMaskSize];  // [x][y]
// Filled before the entry runs; read by the lane renderer.
extern const unsigned LaneColour[kButtonCount];
extern const unsigned LaneColourLight[kButtonCount];
extern const kit::Colour8 LaneVertexColour[kButtonCount];
extern const kit::Colour8 LaneVertexColourLight[kButtonCount];
// Starts the boot's work that needs no window (the boot pictures' decoding, the fractals), for
// StartBoot to take up; StopBootWork waits for what StartBoot never took.
void StartBootWork();
void StopBootWork();
// The boot in its frame: the fractals and what the title's first frame shows (the logo); it asks
// for the title's pieces, the rest of the boot among them.
void StartBoot();
// Makes the next piece asked for (false once none is left), or all of them.
bool ContinueLoading();
void FinishLoading();
// A scene's pictures: the title lets go of a play's and asks for its own and the select's; the
// title's press has them all and lets go of the title's own; the select's exit, once its white
// covers the screen, lets go of the select's and asks for a play's, which the play's load has.
void EnterTitlePictures();
void LeaveTitlePictures();
void AskPlayPictures();
void EnterPlayPictures();
// The whole boot at once, a play's pictures too, for code that runs scenes without the loop.
void Boot();
// Burn frame k (0 to 31), made now if it is not yet.
int BurnFrameImage(int k);
// Frees every burn frame made on demand but `keep` (-1: all of them); the whole paper stays.
void FreeBurnFramesExcept(int keep);
// Loads the options screen's pictures into Assets unless they are there already.
void LoadOptionsPictures();
// Sets the volume of the six shared sounds (result, title, select, verdict, fanfare, opening).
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

//---------------------------------------------------------------- songtable.cpp

constexpr int kMaxSongs = 16;
constexpr int kLevelCount = 4;
constexpr int kSongTextBytes = 64;  // a title or composer: 63 bytes and the zero
// A folder name as long as Linux file systems allow one (255 bytes) and the zero.
constexpr int kFolderNameBytes = 256;
// "Musics\<folder>\<file>" for the longest folder name and the longest of the game's own file
// names within a song ("music\music.ogg").
constexpr int kSongPathBytes = kFolderNameBytes + 32;
struct SongEntry {
  char title[kSongTextBytes] = {};
  char composer[kSongTextBytes] = {};
  char folder[kFolderNameBytes] = {};
  std::int32_t bpm = 0;
  std::int32_t lengthSeconds = 0;
  std::int32_t stars[4] = {};
  std::int32_t chartOffset = 0;
  std::int32_t speed[4] = {};
  std::int32_t clearRate[4] = {};
  int creditImage = 0;  // 0 never loaded, -1 failed
};
// Rebuilt by every scan of the select scene; the valid entries are the first SongCount. The
// load and the result read the chosen song here.
extern SongEntry SongList[kMaxSongs];
extern int SongCount;
// Counters set by the select scene; readers take them modulo SongCount and 4.
extern int CurrentSong;
extern int CurrentLevel;
// The current song's music: the preview in the select, the full music in play; -1 or 0 = none.
extern int MusicHandle;
// The entry in use: SongList[CurrentSong mod SongCount]; nullptr when the library is empty.
SongEntry* CurrentSongEntry();
int CurrentLevelIndex();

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
// The title's state, reset by the set-up.
struct TitleState {
  std::int32_t frame = 0;  // frames since the set-up: 0 in the first step
  double titleTime = 0.0;  // the camera and rotation clock, 0.0005 more at the start of each step
  TitleParticle particles[kTitleParticles];  // the rising motes
};
extern TitleState titleState;
// Not reset by the set-up: sparks resume when the title is entered again.
extern TitleSpark TitleSparks[kTitleSparks];
// The title's last frame, made by the title and freed by the select scene.
extern int TitleScreenshot;
void TitleInit();
void TitleStep();
// Makes the title's terrain mesh from TerrainHeights, once the heights exist, on each visit to
// the title; the press that leaves the title lets it go.
void BuildTitleTerrain();
void FreeTitleTerrain();
bool TitleTerrainBuilt();
// The terrain's triangles from the height map: 6 vertices a quad, the quads in tiles of 8 x 8
// (rows of tiles along z outer, x inner; in a tile rows of z outer, x inner).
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
// The notice's state, reset by the set-up.
struct NoticeState {
  std::int32_t frame = 0;  // 0 in the first step, counted up by every step
};
extern NoticeState noticeState;
void NoticeInit();
void NoticeStep();

//---------------------------------------------------------------- command.cpp
