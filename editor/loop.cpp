// loop.cpp -- the editor's start-up, frame loop and the order of its handlers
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
  editorAssets.accentClick = kit::LoadSound("Date/click1.ogg", 3);
  editorAssets.beatClick = kit::LoadSound("Date/click2.ogg", 3);
  OfferRecovery();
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
  RunNoteList();
  RunSeekBar();
  RunNotePanel();
  RunGridSettingsRows();
  RunFileNumberRows();
  if (!Held(editorInput.left)) DragMode = DragNone;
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
