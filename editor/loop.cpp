// loop.cpp -- the editor's start-up, frame loop and the order of its handlers
#include <cstdio>
#include <string>
#include <vector>

#include "editor.h"
#include "kit.h"

std::int32_t CursorTime = 0;
std::int32_t ResumeTime = 0;
bool playing = false;
int DragMode = DragNone;
bool SeekDragging = false;
EditorAssets editorAssets;
unsigned EditLaneColours[kEditLanes] = {};
unsigned EditDarkLaneColours[kEditLanes] = {};
unsigned ListColours[2] = {};

namespace {

constexpr const char* kAccentClickSound = "Date/click1.ogg";
constexpr const char* kBeatClickSound = "Date/click2.ogg";

// Start-up's question about recovery files waits for the first frame's messages, where a
// script's frame-0 lines (its answer) take effect.
bool recoveryPending = false;

// The editor runs on without a picture or sound, but a window with nothing on it says nothing
// of why: the files missing and the folders looked in are told in a message box and on
// standard error.
void ReportMissingAssets() {
  std::vector<const char*> missing;
  if (editorAssets.background == -1) missing.push_back(kBackgroundPicture);
  if (editorAssets.nodes[0] == -1) missing.push_back(kNodePicture);
  if (editorAssets.accentClick == -1) missing.push_back(kAccentClickSound);
  if (editorAssets.beatClick == -1) missing.push_back(kBeatClickSound);
  if (missing.empty()) return;
  std::string files;
  for (const char* name : missing) files += std::string(files.empty() ? "" : ", ") + name;
  std::string places;
  for (const std::string& place : kit::DataFolderPlaces()) {
    places += std::string(places.empty() ? "" : ", ") + place;
  }
  std::fprintf(stderr, "KestruneScoreMaker: missing %s (looked in %s)\n", files.c_str(),
               places.c_str());
  const std::string text = "エディタのファイルが見つかりません: " + files +
                           "\n探した場所: " + places + "\n画面や音の一部がないまま続けます";
  kit::ShowMessageBox(text.c_str(), "ERROR");
}

}  // namespace

void MakeEditorColours() {
  const int lane[kEditLanes][3] = {{0, 0, 0},     {255, 0, 0}, {255, 64, 0},
                                   {255, 255, 0}, {0, 255, 0}, {0, 0, 255}};
  const int dark[kEditLanes][3] = {{0, 0, 0},     {128, 0, 0}, {128, 32, 0},
                                   {128, 128, 0}, {0, 128, 0}, {0, 0, 128}};
  for (int k = 0; k < kEditLanes; k++) {
    EditLaneColours[k] = kit::Colour(lane[k][0], lane[k][1], lane[k][2]);
    EditDarkLaneColours[k] = kit::Colour(dark[k][0], dark[k][1], dark[k][2]);
  }
  ListColours[0] = kit::Colour(0, 0, 0);
  ListColours[1] = kit::Colour(255, 0, 0);
}

void ResetEditorState() {
  CursorTime = 0;
  ResumeTime = 0;
  playing = false;
  DragMode = DragNone;
  SeekDragging = false;
  editorInput = EditorInput{};
  for (EditNote& n : editChart.notes) n = EditNote{};
  editChart.count = 0;
  ClearSelection();
  FocusIndex = 0;
  Clipboard.clear();
  gridSettings = GridSettings{};
  placement = PlacementState{};
  boxSelect = BoxSelect{};
  SaveNumber = 0;
  LoadNumber = 0;
  ClickRefTime = 0;
  NextClickTime = -1;
  ListTop = 0;
  ForgetEditHistory();
  ResetUnsavedState();
  ResetRecoveryState();
  ResetWaveform();
  HideHelp();
  ResetPlaybackRate();
  ResetNoteSounds();
  ResetSnapColours();
  ResetTapTempo();
  ResetBeatFinder();
  ResetDensity();
  ResetZoom();
  ResetSelectionDrag();
}

bool StartEditor() {
  MakeEditorColours();
  kit::SetWindowTitle("KestruneScoreMaker");
  kit::SetWindowed(true);
  // The class the menu entry names as its StartupWMClass, so that docks show the editor's icon.
  kit::SetWindowClass("org.kestrune.KestruneScoreMaker");
  kit::SetWindowIcon("Date/icon.png");
  kit::SetScreenSize(kEditorWidth, kEditorHeight);
  // Closing the window with unsaved changes asks first.
  kit::SetCloseGuard(true);
  if (!kit::Init()) return false;
  kit::ResetDrawTarget();
  ResetEditorState();
  editorAssets = EditorAssets{};
  editorAssets.background = kit::LoadImage(kBackgroundPicture);
  kit::LoadImageCells(kNodePicture, kNodeCells, kNodeCells, 1, kNodeCellWidth, kNodeCellHeight,
                      editorAssets.nodes);
  editorAssets.accentClick = kit::LoadSound(kAccentClickSound, 3);
  editorAssets.beatClick = kit::LoadSound(kBeatClickSound, 3);
  ReportMissingAssets();
  recoveryPending = true;
  return true;
}

void RunEditorHandlers() {
  BeginEditFrame();
  RunHelpKey();
  const EditorInput heard = editorInput;
  if (HelpShown()) MuteEditorInput();
  RunLoadCommand();
  RunSaveCommand();
  RunClipboardCommands();
  RunUndoKeys();
  RunPlayback();
  RunRewind();
  RunMetronome();
  RunNoteSounds();
  RunNoteList();
  RunSeekBar();
  RunNotePanel();
  RunGridSettingsRows();
  RunTempoSectionKeys();
  RunTestPlayKey();
  RunRateKey();
  RunNoteSoundKey();
  RunNavigationKeys();
  RunSnapColourKey();
  RunSelectionTools();
  RunTapTempoKeys();
  RunBeatFinderKeys();
  RunDensityKey();
  RunFileNumberRows();
  if (!Held(editorInput.left)) DragMode = DragNone;
  RunZoomKeys();
  RunEditArea();
  RunDeleteKey();
  RunWaveformKey();
  editorInput = heard;
  NoteChartEdits();
  KeepWorkSafe();
  DrawEditorScreen();
}

bool EditorFrame() {
  if (kit::Present() != 0) return false;
  if (kit::ProcessMessages() != 0) return false;
  if (recoveryPending) {
    recoveryPending = false;
    OfferRecovery();
  }
  if (kit::ClearScreen() != 0) return false;
  if (PollEditorInput() != 0) return false;
  if (!EditorMayGoOn()) return false;
  RunEditorHandlers();
  return true;
}

int ScoreMakerMain() {
  if (!StartEditor()) return 1;
  while (EditorFrame()) {
  }
  FinishWorkAtExit();
  kit::Shutdown();
  return 0;
}
