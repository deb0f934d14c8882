// editor.h -- KestruneScoreMaker: entry, input, chart model, timeline, files, playback, drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chart.h"
#include "layout.h"

//---------------------------------------------------------------- loop.cpp

// The editor's entry: kit set-up, the frame loop, shut-down. Returns 0, or 1 when no window
// could be opened.
int ScoreMakerMain();
// Start-up: window, kit, start values, assets (missing ones are told); false when the kit could
// not start. Tests call it after choosing the scripted driver.
bool StartEditor();
// One pass of the frame loop: present, messages, clear, input, Escape, then every handler and
// the drawing; the first pass offers the recovery files after its messages. False when the loop
// ends (the kit stopped or Escape is held).
bool EditorFrame();
// The handlers of one frame in their fixed order, drawing last.
void RunEditorHandlers();
// Every global of the editor back to its start value (assets and colours excepted).
void ResetEditorState();

// Shared editor state: set at start-up, moved by the handlers.
extern std::int32_t CursorTime;  // time on the judgement line, in ticks
extern std::int32_t ResumeTime;  // where playback starts and where a stop returns
extern bool playing;             // the music plays and the cursor follows it
enum DragModeCode : int { DragNone = 0, DragSeekBar = 1, DragListBar = 2 };
extern int DragMode;       // which control owns the current left-button drag
extern bool SeekDragging;  // a seek-bar drag blocks the edit area

// Assets: loaded at start-up and kept for the run; the music is replaced by each load.
constexpr int kNoMusic = -1;
struct EditorAssets {
  int background = -1;
  int nodes[kNodeCells] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int accentClick = -1;
  int beatClick = -1;
  int music = kNoMusic;        // kNoMusic until the first load and after a failed one
  std::int32_t musicSet = -1;  // the number of the set whose music that is; -1 for none
};
extern EditorAssets editorAssets;

// Colour tables, made once before the kit starts.
constexpr int kEditLanes = 6;  // lane 0 the bar line, 1..5 the play lanes
extern unsigned EditLaneColours[kEditLanes];
extern unsigned EditDarkLaneColours[kEditLanes];
extern unsigned ListColours[2];
void MakeEditorColours();

//---------------------------------------------------------------- input.cpp

constexpr int kScanCodes = 256;
constexpr int kRepeatDelay = 30;  // a held control repeats from the frame after this many
constexpr int kScanLCtrl = 29;
constexpr int kScanLShift = 42;
constexpr int kScanLAlt = 56;

// The input record every handler reads; filled once a frame by PollEditorInput.
struct EditorInput {
  std::int32_t keys[kScanCodes] = {};  // hold counters by scan code
  std::int32_t pointerX = 0;           // not clamped to the window
  std::int32_t pointerY = 0;
  std::int32_t left = 0;  // hold counters of the mouse buttons
  std::int32_t right = 0;
  std::int32_t wheel = 0;  // notches since the last frame, away from the user > 0
};
extern EditorInput editorInput;

// Samples keys, pointer, buttons and wheel from the kit. Returns 0.
int PollEditorInput();
// One hold counter's step: +1 while held, else 0.
void StepHoldCounter(std::int32_t* counter, bool held);
inline bool Pressed(std::int32_t counter) { return counter == 1; }
inline bool Held(std::int32_t counter) { return counter != 0; }
// The first frame of a press, then every frame from the 31st frame of holding.
inline bool Repeating(std::int32_t counter) { return counter == 1 || counter > kRepeatDelay; }
// The left-hand modifier keys; the right-hand ones do nothing in the editor.
bool CtrlHeld();
bool ShiftHeld();
bool AltHeld();
// The pointer lies in x1..x2, y1..y2, both ends included.
bool PointerIn(int x1, int y1, int x2, int y2);
bool PointerIn(const EditorRect& r);

//---------------------------------------------------------------- model.cpp

constexpr int kMaxEditNotes = 4096;

struct EditNote {
  std::int32_t time = 0;    // ticks, 0 or above
  std::int32_t lane = 0;    // 0 bar line, 1..5 play lanes
  std::int32_t length = 0;  // ticks; 0 for a tap
};
// Rebuilt by a load; changed by placement, paste, delete and the note panel.
struct EditChart {
  EditNote notes[kMaxEditNotes];
  int count = 0;
};
extern EditChart editChart;

// The selected note indices in the order they were added, each once, with a mark per slot.
struct EditSelection {
  std::vector<int> order;
  bool marked[kMaxEditNotes] = {};
};
extern EditSelection Selection;
extern int FocusIndex;                   // the slot the note panel shows
extern std::vector<EditNote> Clipboard;  // times relative to the earliest copied note

void ClearSelection();
void AddToSelection(int index);       // at the end, unless already there
void RemoveFromSelection(int index);  // later entries move up
bool IsSelected(int index);
// The slot FocusIndex names, or an empty note when it lies past the table.
EditNote FocusNote();

// Orders the notes by time then lane, drops repeated (time, lane) notes, keeps the selection and
// the focus on their notes.
void SortChart();
void CopySelection();
// The clipboard at `cursor`, as much of it as fits in the table, no note starting before 0; the
// pasted notes end selected.
void PasteClipboard(std::int32_t cursor);
void SelectAllNotes();
void DeselectNotes();
void DeleteSelectedNotes();
// Key handlers: copy, paste, select all, deselect; the note panel; Delete.
void RunClipboardCommands();
void RunNotePanel();
void RunDeleteKey();

//---------------------------------------------------------------- timeline.cpp

constexpr int kMaxDivision = 1 << 16;   // doubling stops here: beyond it lines are sub-pixel
constexpr int kMaxGridLines = 1 << 16;  // the view visits fewer lines, whatever the settings

struct GridSettings {
  std::int32_t beatsPerMeasure = 4;  // B
  std::int32_t offset = 0;           // O, ticks
  std::int32_t bpm = 60;
  std::int32_t division = 1;     // D: lines per beat
  std::int32_t subDivision = 1;  // S: lines per division
  // From tempoN.txt, or made with Ctrl+T: then the grid, the metronome and the beats, offset and
  // BPM rows follow its sections. Never changed in place: an edit puts a changed copy here, so
  // the history and the saved state keep theirs. Null: the single tempo above.
  std::shared_ptr<const TempoMap> tempo{};
};
// Changed by the settings rows, a load, undo and redo.
extern GridSettings gridSettings;
bool SameGrid(const GridSettings& a, const GridSettings& b);

// Ticks per beat, 6000 / BPM in single precision (BPM below 1 counts as 1).
float BeatLength(const GridSettings& grid);
enum GridLineKind : int { GridMeasure = 0, GridDivision = 1, GridSubDivision = 2 };
// The grid of cursor time `cursor` is measure after measure from a little below the judgement
// line to above the view; within a measure, division after division, each followed by its
// sub-division lines. GridLinesBetween visits, in that order, every line whose y lies in
// top..bottom (and some outside). Where lines crowd onto a pixel row, a run of them that draws
// and snaps alike is visited once, and division lines under their measure line not at all, so
// the cost follows the rows of top..bottom, not the division. The visitor returns false to stop.
using GridVisitor = std::function<bool(int y, GridLineKind kind)>;
void GridLinesBetween(std::int32_t cursor, const GridSettings& grid, std::int64_t top,
                      std::int64_t bottom, const GridVisitor& visit);
// The lines of the timeline strip, with a margin.
void GridLines(std::int32_t cursor, const GridSettings& grid, const GridVisitor& visit);
// The nearest grid line strictly below pointer y (the smallest line y above it), or pointer y
// when there is none.
int SnappedLineY(std::int32_t cursor, const GridSettings& grid, int pointerY);
// The time a screen y stands for (one pixel per tick, the cursor on the judgement line).
std::int32_t TimeAtY(std::int32_t cursor, int y);
// The lane under pointer x: 1..5 over the lanes, 0 elsewhere (also far left of the window).
int HoverLane(int x);
// The rubber band's column of pointer x: 0..4 lanes 1..5, 5 the bar lines.
int BoxColumn(int x);

struct PlacementState {
  std::int32_t pendingStart = 0;
  std::int32_t pendingEnd = 0;  // 0 at the start of every frame
  std::int32_t pendingLineY = 0;
  int placedIndex = 0;
  bool placing = false;
  int hoverLane = 0;  // 0 at the start of every frame
};
struct BoxSelect {
  bool active = false;
  int anchorX = 0;
  int anchorY = 0;
};
extern PlacementState placement;
extern BoxSelect boxSelect;

bool PointerInEditArea();
void RunGridSettingsRows();
void RunEditArea();

//---------------------------------------------------------------- files.cpp

extern std::int32_t SaveNumber;
extern std::int32_t LoadNumber;

// The level file text (LF line ends) of the chart: one line per note, repeats of the note
// before in time and lane left out.
std::string FormatLevelText(const EditChart& chart);
std::string FormatConfigText(std::int32_t cursor, const GridSettings& grid);
// Reads up to six config lines into cursor and grid; a line cut off by the end of the file and
// the ones after it leave their values alone. Returns the number of lines read.
int ReadConfigText(const std::string& bytes, std::int32_t* cursor, GridSettings* grid);
// Fills the chart from level file bytes (lanes above 5 dropped, the unterminated tail ignored),
// sorted, with long notes cut where the next note of their lane begins.
void ReadLevelText(const std::string& bytes, EditChart* chart);
// The parts of a load, for set n: its music in place of the one loaded (n -1: none; a missing
// file is said in a message box); its level file into the chart, sorted, long notes cut (false
// when it cannot be read: the chart is then empty); its config into the cursor and grid (false
// when it cannot be read: nothing changes).
void LoadMusicOfSet(std::int32_t n);
bool ReadLevelOfSet(std::int32_t n);
bool ReadConfigOfSet(std::int32_t n);
void LoadChartFiles();
// Writes configN.txt and LevelN.txt under SaveNumber; every part that failed is said, with why,
// in the message box and on standard error, and stays unsaved.
void SaveChartFiles();
// Why a file of `bytes` bytes could not be written under `name`, in the message's words (ja)
// and standard error's (en), from what the disk shows after the failure.
struct WriteProblem {
  std::string ja;
  std::string en;
};
WriteProblem WhyNotWritten(const char* name, std::size_t bytes);
void RunLoadCommand();
void RunSaveCommand();
void RunFileNumberRows();

//---------------------------------------------------------------- playback.cpp

constexpr int kListRows = 32;

extern std::int32_t ClickRefTime;
extern std::int32_t NextClickTime;  // -1 = metronome off
extern std::int32_t ListTop;

// The grid-relative time of the first beat after time t; with a tempo map, its tick.
std::int32_t NextBeatAfter(std::int32_t t, const GridSettings& grid);
// The click the metronome sounds this frame: 0 none, 1 accent, 2 beat; updates its state.
int MetronomeStep();
void RunPlayback();
void RunRewind();
void RunMetronome();
void RunNoteList();
// The seek bar spans the end of the last slot's note or the music's length, whichever is later.
std::int64_t MusicLengthTicks();  // 0 without music
void RunSeekBar();

//---------------------------------------------------------------- draw.cpp

void DrawEditorScreen();

//---------------------------------------------------------------- command.cpp

namespace kit {
struct DataFolderSetup;
}
// Where the editor works (kit::EnterDataFolder): `given`, else with userData
// $XDG_DATA_HOME/kestrune-scoremaker seeded with the installed demo set, else the folder it is
// started in; installedData is the installed data relative to the program's folder.
kit::DataFolderSetup EditorDataFolders(const char* installedData, const std::string& given,
                                       bool userData);
// The program's command line: --help, --version, [--user-data] [DIR]; then the editor. Returns
// the exit status: 0, 1 when the editor cannot run, 2 for a command line it does not understand.
int ScoreMakerCommand(int argc, char** argv, const char* installedData);

//---------------------------------------------------------------- undo.cpp

// Every change to the chart or its grid settings is a step of the edit history. A step takes in
// the changes of one press: it opens with the first change after a key (not Ctrl, Shift or Alt)
// or mouse button goes down and closes at the next such press, so a drag or a held repeating
// control is one step. Each step keeps only the slots it changed and the grid settings, with the
// selection and focus either side.
constexpr int kMaxUndoSteps = 4096;
constexpr std::size_t kUndoBudgetBytes = std::size_t{64} << 20;  // the oldest steps go beyond it

// Frame start: a new press closes the open step; the selection is noted for a step to come.
void BeginEditFrame();
// Frame end: a chart that differs from the history's last state opens a step (the redo steps
// are dropped then) or goes on in the open one.
void NoteChartEdits();
// The open step is complete.
void CloseEditStep();
// Back one step / forward one step, with the selection and focus of that moment; false when
// there is none.
bool UndoEdit();
bool RedoEdit();
// Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo; repeating while held.
void RunUndoKeys();
// A load starts a new history from the chart as it stands.
void ForgetEditHistory();
// Steps that can be undone (the open one too) and redone.
int UndoStepCount();
int RedoStepCount();
// Memory the history holds, steps and their slots and selections.
std::size_t EditHistoryBytes();

//---------------------------------------------------------------- unsaved.cpp

// The chart or the grid settings differ from what was last loaded or saved (undone back to it,
// it is clean again).
bool ChartHasUnsavedChanges();
// The chart and the grid as they are now count as saved; ChartLoaded also starts a new edit
// history. PartsSaved: only the parts a save wrote (the level file holds the chart, the config
// file the grid).
void ChartSaved();
void PartsSaved(bool level, bool config);
void ChartLoaded();
// Before unsaved changes would be thrown away: asks (はい saves under SaveNumber, いいえ lets
// them go, キャンセル keeps them), after writing the recovery file. True when the caller may go
// on: nothing was unsaved, the save succeeded, or the user let the changes go.
bool MayDiscardUnsavedWork();
// The close box and Escape: false when the editor ends this frame. Escape with nothing unsaved
// ends it at once; with unsaved changes it asks first; Escape also closes the help panel.
bool EditorMayGoOn();
// Frame end: the window title shows unsaved changes with " *", the recovery file is kept.
void KeepWorkSafe();
// At the end of the run: unsaved changes the user did not let go stay in the recovery file,
// otherwise it is removed.
void FinishWorkAtExit();
void ResetUnsavedState();

//---------------------------------------------------------------- recovery.cpp

constexpr double kRecoverySeconds = 60.0;  // unsaved changes reach the recovery file this often

// "Level<n>.recover.txt" for the set under SaveNumber: the chart in the level format, then the
// lines "#music M" (the set whose music is loaded, -1 none), "#config C B O BPM D S" and, with a
// tempo map, "#tempo TICK,BPM,BEATS" a section ("#tempo none" when the work has no map but the
// set's tempoN.txt exists; no such line at all: the set's own map, as earlier editors wrote).
std::string RecoveryFileName(std::int32_t number);
// Writes the work to the recovery file of SaveNumber (the one of an earlier number goes); false
// when it could not be written, or when that file was left for later at start.
bool WriteRecoveryFile();
// Removes the recovery file this run wrote, if any.
void RemoveRecoveryFile();
// Whether a recovery file's bytes can be restored; why not, when they cannot.
bool CheckRecoveryText(const std::string& bytes, std::string* why);
// At start: what killed recovery writes left is removed; a recovery file newer than its level
// file is offered (はい loads it with the music and grid it was made with, いいえ removes it,
// キャンセル or no answer at all leaves it for another time, and this run writes nothing over
// it). Unreadable, empty, corrupt or oversized recovery files are offered not at all; standard
// error says why.
void OfferRecovery();
// Copies the level file about to be overwritten to "<name>.bak" unless it already holds
// `newBytes` (a file larger than the readers take is not copied); false when an old file could
// not be kept, with `why` in the message's words.
bool BackUpLevelFile(const char* name, const std::string& newBytes, std::string* why = nullptr);
void ResetRecoveryState();

//---------------------------------------------------------------- waveform.cpp

// The music's loudness drawn faintly behind the lanes, one row a tick; Ctrl+W shows or hides
// it, hidden at start. The envelope is worked out once per music by the kit's helper thread.
bool WaveformShown();
void RunWaveformKey();
// Starts or collects the envelope of the current music; never waits for it.
void UpdateWaveform();
// True once the envelope of the current music is ready.
bool WaveformReady();
void DrawWaveform();
void ResetWaveform();

//---------------------------------------------------------------- tempo.cpp

// The grid of a tempo map, as GridLinesBetween gives it (which calls this when the map is set):
// each section's lines from its start, rounded to the nearest tick; a row where lines crowd is
// visited once, as the strongest kind that falls on it.
void TempoGridLinesBetween(std::int32_t cursor, const GridSettings& grid, std::int64_t top,
                           std::int64_t bottom, const GridVisitor& visit);
int TempoSnappedLineY(std::int32_t cursor, const GridSettings& grid, int pointerY);
// The first beat after tick t, and whether a beat opens a measure of its section.
std::int32_t TempoNextBeatAfter(const TempoMap& map, std::int32_t t);
bool TempoBeatOpensMeasure(const TempoMap& map, std::int32_t tick);
// The section the cursor lies in, or nullptr without a map.
const TempoSection* TempoSectionAtCursor();
// A tempo as the file writes it: 120, 174.5.
std::string TempoText(double bpm);
// With a map, the beats, offset and BPM rows change the section at the cursor (its measure, its
// start between its neighbours' and not past the cursor, its tempo); false without one.
bool RunTempoMapRows();
// Ctrl+T: a new section at the cursor, as the one it falls in (the first Ctrl+T makes the map
// from the single tempo); Ctrl+Shift+T removes the section at the cursor (the last one gone, the
// grid is the single tempo again).
void RunTempoSectionKeys();
std::string TempoFileName(std::int32_t n);
// The map of set n, or none when tempoN.txt is absent. A damaged one is named (message box and
// standard error), moved aside as tempoN.txt.damaged, and the grid keeps its single tempo.
void ReadTempoOfSet(std::int32_t n);
// A save's part: writes the map as tempoN.txt; without a map an old tempoN.txt is moved aside as
// tempoN.txt.bak so that the set reads back as saved. False, with a line for the message, when
// that failed.
bool SaveTempoOfSet(std::int32_t n, std::string* failedLines);

//---------------------------------------------------------------- rate.cpp

// The music's playback rate in percent: R steps 100, 75, 50, 25 (Shift+R back). A plain change
// of rate, so the pitch falls with it. The cursor and the metronome follow the music's own
// position, so they stay exact at every rate.
int PlaybackRatePercent();
// Sets the rate on the loaded music (a load calls it for the new music).
void ApplyPlaybackRate();
void RunRateKey();
// Beside the cursor's time, only when the rate is not 100 %.
void DrawPlaybackRate();
void ResetPlaybackRate();

//---------------------------------------------------------------- notesounds.cpp

// N turns the note sounds on and off (off at start): while the music plays, each play note's
// head clicks at its exact sample frame of the music (kit::PlaySoundWith), at every rate; the
// notes of a chord click together, so a chord sounds louder.
bool NoteSoundsOn();
void RunNoteSoundKey();
// After the playback: hands the notes about to pass the cursor to the mixer.
void RunNoteSounds();
// The music frames handed to the mixer since playback last started, in order.
const std::vector<long>& HandedNoteFrames();
void ResetNoteSounds();

//---------------------------------------------------------------- navigate.cpp

// A measure of the tempo at the cursor, in ticks.
double MeasureTicksAtCursor();
// While stopped: PageUp / PageDown move the cursor a measure later / earlier (repeating while
// held), Home to 0, End to the end of the music.
void RunNavigationKeys();

//---------------------------------------------------------------- snapcolour.cpp

// C shows the snap colours (off at start): notes and grid lines are painted by the finest beat
// division they fall on, 1/1, 1/2, 1/3, 1/4, 1/6, 1/8, 1/12 or 1/16, grey for none of them.
constexpr int kSnapKinds = 8;
bool SnapColoursShown();
void RunSnapColourKey();
void ResetSnapColours();
// The coarsest division of the beat (1, 2, 3, 4, 6, 8, 12, 16) one of whose lines, written at
// its nearest tick, is `tick`, in the grid's tempo (the map's section there); 0 for none.
int SnapDivisionOf(std::int32_t tick, const GridSettings& grid);
unsigned SnapColour(int division);

//---------------------------------------------------------------- selection.cpp

// The grid line nearest before / after time t (t itself when there is none), as snapping finds
// lines: with the grid's settings or its tempo map.
std::int32_t GridTimeBefore(std::int32_t t);
std::int32_t GridTimeAfter(std::int32_t t);
// Lanes 1..5 become 5..1; bar lines stay. Refused whole, as the moves are, when a note would land
// on or overlap one that stays (MoveSelection).
void MirrorSelection();
// Each selected note to the grid line after (direction 1) or before (-1) its time, not below 0;
// false, nothing moved and the refusal told, when a note would land on or overlap one that stays
// (MoveSelection).
bool ShiftSelectionInTime(int direction);
// Every selected play note a lane right (1) or left (-1); false, nothing moved, when one would
// leave lanes 1..5, or land on or overlap a note that stays (then told, as above).
bool ShiftSelectionLanes(int direction);
// M mirrors; Ctrl+Up / Ctrl+Down a grid line later / earlier, Ctrl+Right / Ctrl+Left a lane
// (repeating while held). Each press, held or not, is one step of the edit history.
void RunSelectionTools();

//---------------------------------------------------------------- taptempo.cpp

// T tapped on the beats: the mean tempo of the latest taps (up to 16; a pause over 2 s starts
// anew) is written in the BPM row beside its value; Shift+T takes it as the BPM (with a tempo
// map, the section at the cursor's, to a hundredth) and starts anew.
double TappedTempo();  // 0 before two taps
void RunTapTempoKeys();
void DrawTappedTempo();
void ResetTapTempo();

//---------------------------------------------------------------- beatfind.cpp

// B shows or hides the tempo finder (hidden at start): shown, it reads the loaded music and
// analyses it on a thread of its own, then lists three tempo candidates with their first beats
// (beat/beat.h) over the foot of the note list; 1, 2 or 3 takes one as the BPM and the grid
// offset (with a tempo map, the first section's), one step of the edit history. A new music
// forgets the candidates.
namespace beat {
struct TempoCandidates;
}
bool BeatFinderShown();
// The candidates of the loaded music once found, else null.
const beat::TempoCandidates* FoundTempoCandidates();
// The single tempo's BPM (rounded) and offset, or the map's first section, from candidate index.
void TakeTempoCandidate(int index);
void RunBeatFinderKeys();
void DrawBeatFinder();
void ResetBeatFinder();

//---------------------------------------------------------------- density.cpp

// I shows the chart's density (off at start): beside the seek bar, each of its rows' notes per
// second over the stretch of the song it stands for, and at the top of the timeline a line of
// the play notes, the long notes and the densest second (its count and where it begins).
struct ChartCounts {
  int notes = 0;
  int longNotes = 0;
  int densest = 0;  // the most play notes whose heads lie within one second (100 ticks)
  std::int32_t densestFrom = 0;
};
bool DensityShown();
void RunDensityKey();
ChartCounts CountChart();
void DrawDensity();
void ResetDensity();

//---------------------------------------------------------------- testplay.cpp

// The lane speed a test play runs at: the editor knows no song's own speed.
constexpr int kTestPlaySpeed = 100;
// The game program: $KESTRUNE_GAME_PROGRAM when set, else the installed `kestrune` beside the
// editor, else the build's game/Kestrune beside its folder; empty when none can be run.
std::string FindGameProgram();
// A measure (of the tempo at the cursor) before the cursor, not below 0.
std::int32_t TestPlayStartTick();
// The tick of the game's "test-play stop=TICK ..." line and the line itself; false without one.
bool ReadTestPlayStop(const std::string& output, std::int32_t* stop, std::string* summary);
// F5: the chart as a temporary level file, the loaded music, the start tick and the speed go to
// the game's --test-play, and the editor waits for it; then the cursor stands where the play
// stopped, the summary line is shown, and the chart is as it was. Failures are said.
void RunTestPlay();
void RunTestPlayKey();

//---------------------------------------------------------------- help.cpp

// F1 shows a panel of every key and mouse control; F1 or Escape hides it. While it is shown the
// editor's controls hear nothing (playback still follows the music).
bool HelpShown();
void HideHelp();
void RunHelpKey();
// Every key and button reads as up for the handlers that follow.
void MuteEditorInput();
void DrawHelpPanel();
// The panel's lines, key column and text column.
int HelpLineCount();
const char* HelpKeys(int line);
const char* HelpText(int line);
// Where a line's text is written (its top row).
int HelpRowY(int line);

//---------------------------------------------------------------- zoom.cpp

// The timeline shows 0.25, 0.5, 1, 2 or 4 pixels a tick (1 at start; kept across loads, never
// saved): Ctrl+= / Ctrl+- (or the keypad's + and -) and Ctrl+wheel over the timeline step it,
// Ctrl+0 goes back to 1. The cursor stays on the judgement line. Every tick-to-row and
// row-to-tick of the timeline's drawing and pointer goes through the functions below; the grid
// functions above keep their one-pixel rows, which these scale.
int ZoomQuarters();  // quarter pixels a tick: 1, 2, 4, 8 or 16
bool ZoomIsOnePixel();
// The whole ticks nearest to `pixels` at this zoom, at least 1.
std::int64_t TicksSpanningPixels(std::int64_t pixels);
double ZoomPixelsPerTick();
void SetZoomStep(int step);  // 0 (0.25) .. 4 (4 pixels), kept to those
// The row of a tick (rows below the judgement line for ticks before the cursor).
std::int64_t RowOfTime(std::int32_t cursor, std::int64_t tick);
// The first tick of row y (at a zoom below 1 a row holds several), and the last; TimeAtRow is the
// first as a 32-bit time.
std::int64_t TickAtRow(std::int32_t cursor, std::int64_t y);
std::int64_t LastTickAtRow(std::int32_t cursor, std::int64_t y);
std::int32_t TimeAtRow(std::int32_t cursor, std::int64_t y);
// The tick of the nearest grid line below row y at this zoom, found in the one-pixel grid (so a
// note snaps to the same tick at every zoom); the tick of row y when there is none.
std::int64_t SnappedTickAtRow(std::int32_t cursor, const GridSettings& grid, int y);
// The grid of the strip at this zoom with each line's tick: at 1 pixel a tick GridLines' own;
// else from the bottom up, each row once as the strongest line on it.
using ViewGridVisitor = std::function<bool(int y, std::int32_t tick, GridLineKind kind)>;
void ViewGridLines(std::int32_t cursor, const GridSettings& grid, const ViewGridVisitor& visit);
void RunZoomKeys();
void DrawZoomLevel();  // under the playback rate, only when not 1 pixel a tick
void ResetZoom();

//---------------------------------------------------------------- drag.cpp

// A left press on a selected note (its head, or a long note's body) drags the whole selection:
// in time so that the note pressed on lands on the grid line nearest the pointer (Alt: on the
// pointer's tick), and across lanes with the pointer's lane, the play notes kept together in lanes
// 1..5 and bar lines in theirs; no note goes below tick 0. It is drawn where it would go while
// the button is held, and done at the release as one step of the edit history; a shift that would
// put a note on the spot of another left in place, or make the chart's overlap rule cut one, is
// refused, drawn in red while held and told for three seconds after the release.
struct SelectionDragView {
  bool active = false;
  std::int32_t timeShift = 0;
  int laneShift = 0;
  bool refused = false;
};
SelectionDragView SelectionDragShown();
// A selected note as the drag would leave it.
EditNote DraggedNote(const EditNote& note, const SelectionDragView& view);
// At a left press in the timeline: true, and the drag begins, when it lies on a selected note.
bool StartSelectionDrag();
// Every frame before the timeline's mouse: true while the drag holds the button; at the release
// the selection moves, or the refusal is told.
bool RunSelectionDrag();
// Whether the chart with its notes as `after` (slot for slot; the selected ones moved) keeps
// every note whole: no moved note on the time and lane of another, and none cut by the chart's
// overlap rule, or cutting one, where the cut and the cutting note are not moved together.
bool MoveKeepsNotesWhole(const EditNote* after);
// The selected notes become those of `after` and the chart is sorted, or, where that would not
// keep every note whole, nothing moves and the refusal is told for three seconds (false). The
// drag and the selection's keys both move through it.
bool MoveSelection(const EditNote* after);
bool SelectionDragRefused();  // the refusal is on screen
void DrawSelectionDragRefusal();
void ResetSelectionDrag();
