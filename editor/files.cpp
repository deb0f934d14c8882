// files.cpp -- the numbered music, level and config files: load, save and their messages
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "chart.h"
#include "editor.h"
#include "kit.h"

std::int32_t SaveNumber = 0;
std::int32_t LoadNumber = 0;

namespace {

constexpr int kNameBuffer = 32;
// Six numbers take a few dozen bytes; the rest of a larger file is never read.
constexpr std::size_t kConfigFileBytes = 65536;

void FormatName(char (&name)[kNameBuffer], const char* format, std::int32_t n) {
  std::snprintf(name, sizeof name, format, static_cast<int>(n));
}

void StepNumber(std::int32_t* value, const PanelRow& row) {
  if (!PointerIn(row.button)) return;
  if (Repeating(editorInput.left) && *value < kLargestValue) *value += 1;
  if (Repeating(editorInput.right)) *value -= 1;
  if (*value < 0) *value = 0;
}

}  // namespace

std::string FormatLevelText(const EditChart& chart) {
  std::string text;
  for (int i = 0; i < chart.count && i < kMaxEditNotes; i++) {
    const EditNote& n = chart.notes[i];
    if (i > 0 && n.time == chart.notes[i - 1].time && n.lane == chart.notes[i - 1].lane) continue;
    AppendLevelLine(&text, n.time, n.lane, n.length);
  }
  return text;
}

std::string FormatConfigText(std::int32_t cursor, const GridSettings& grid) {
  const std::int32_t values[kConfigLines] = {cursor,   grid.beatsPerMeasure, grid.offset,
                                             grid.bpm, grid.division,        grid.subDivision};
  return FormatConfigText(values);
}

int ReadConfigText(const std::string& bytes, std::int32_t* cursor, GridSettings* grid) {
  std::int32_t* const targets[kConfigLines] = {cursor,          &grid->beatsPerMeasure,
                                               &grid->offset,   &grid->bpm,
                                               &grid->division, &grid->subDivision};
  return ReadConfigText(bytes, targets);
}

namespace {

void TakeRecords(const ChartRecords& records, EditChart* chart) {
  for (EditNote& n : chart->notes) n = EditNote{};
  chart->count = 0;
  // The tail record (text after the last line feed) is not a note of the editor's.
  for (int i = 0; i < records.lineCount && i < kMaxEditNotes; i++) {
    const Note& r = records.notes[i];
    if (r.lane < 0 || r.lane >= kEditLanes) continue;
    chart->notes[chart->count++] = EditNote{r.time, r.lane, r.length};
  }
}

// Reads only as far as the chart goes: the file's size costs neither memory nor time.
bool ReadLevelFile(const char* name, EditChart* chart) {
  auto records = std::make_unique<ChartRecords>();
  ChartScan scan;
  BeginChartScan(&scan, records.get());
  const bool opened = kit::ReadFilePieces(
      name, kMaxChartFileBytes, [&scan, &records](const char* piece, std::size_t size) {
        return ScanChartPiece(piece, size, &scan, records.get());
      });
  if (!opened) return false;
  EndChartScan(scan, records.get());
  TakeRecords(*records, chart);
  return true;
}

}  // namespace

void ReadLevelText(const std::string& bytes, EditChart* chart) {
  auto records = std::make_unique<ChartRecords>();
  ReadChartBytes(bytes, records.get());
  TakeRecords(*records, chart);
}

namespace {

// A long note ends where the next note of its lane begins; bar lines are left alone.
void CutOverlaps(EditChart* chart) {
  static Note notes[kMaxEditNotes];
  for (int i = 0; i < chart->count; i++) {
    const EditNote& n = chart->notes[i];
    notes[i] = Note{n.time, n.lane, n.length};
  }
  ApplyOverlapRule(notes, chart->count);
  for (int i = 0; i < chart->count; i++) chart->notes[i].length = notes[i].length;
}

}  // namespace

void LoadChartFiles() {
  const std::int32_t n = LoadNumber;
  if (!Selection.order.empty()) {
    ClearSelection();
    FocusIndex = 0;
  }
  for (EditNote& note : editChart.notes) note = EditNote{};
  editChart.count = 0;
  ResumeTime = 0;
  CursorTime = 0;

  char name[kNameBuffer] = {};
  if (!ShiftHeld()) {
    // The old music is stopped and released before the new one takes its place.
    if (editorAssets.music != kNoMusic) {
      kit::StopSound(editorAssets.music);
      kit::FreeSound(editorAssets.music);
    }
    editorAssets.music = kNoMusic;
    playing = false;
    NextClickTime = -1;
    FormatName(name, "music%d.ogg", n);
    editorAssets.music = kit::LoadSound(name, 3);
    if (editorAssets.music == -1) kit::ShowMessageBox("音声ファイルが見つかりません", "ERROR");
  }

  FormatName(name, "Level%d.txt", n);
  if (!ReadLevelFile(name, &editChart)) {
    kit::ShowMessageBox("ファイルが存在しません", "ロード失敗");
    SaveNumber = LoadNumber;
    ChartLoaded();
    return;
  }
  SortChart();
  CutOverlaps(&editChart);

  FormatName(name, "config%d.txt", n);
  std::string config;
  if (kit::ReadFileHead(name, kConfigFileBytes, &config)) {
    ReadConfigText(config, &CursorTime, &gridSettings);
    ResumeTime = CursorTime;
  } else {
    gridSettings = GridSettings{};
  }
  SaveNumber = LoadNumber;
  ChartLoaded();
}

void SaveChartFiles() {
  const std::int32_t n = SaveNumber;
  char name[kNameBuffer] = {};
  FormatName(name, "config%d.txt", n);
  // A config that cannot be written is not reported; the level file matters more.
  kit::WriteFileAtomic(name, kit::ToCrLf(FormatConfigText(CursorTime, gridSettings)));
  FormatName(name, "Level%d.txt", n);
  const std::string level = kit::ToCrLf(FormatLevelText(editChart));
  // The file saved over stays as Level<n>.txt.bak; without it the save still goes ahead.
  const bool backedUp = BackUpLevelFile(name, level);
  if (!kit::WriteFileAtomic(name, level)) {
    kit::ShowMessageBox("セーブ失敗", "ERROR");
    return;
  }
  ChartSaved();
  if (backedUp) {
    kit::ShowMessageBox("セーブ完了", "セーブ");
    return;
  }
  char done[128] = {};
  std::snprintf(done, sizeof done, "セーブ完了\nバックアップ %s.bak は作れませんでした", name);
  kit::ShowMessageBox(done, "セーブ");
}

void RunLoadCommand() {
  if ((CtrlHeld() && Pressed(editorInput.keys[kit::KeyO])) ||
      (Pressed(editorInput.left) && PointerIn(kLoadButton))) {
    if (MayDiscardUnsavedWork()) LoadChartFiles();
  }
}

void RunSaveCommand() {
  if ((CtrlHeld() && Pressed(editorInput.keys[kit::KeyS])) ||
      (Pressed(editorInput.left) && PointerIn(kSaveButton))) {
    SaveChartFiles();
  }
}

void RunFileNumberRows() {
  StepNumber(&SaveNumber, kSaveNumberRow);
  StepNumber(&LoadNumber, kLoadNumberRow);
}
