// files.cpp -- the numbered music, level and config files: load, save and their messages
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "editor.h"
#include "kit.h"
#include "play/play.h"

std::int32_t SaveNumber = 0;
std::int32_t LoadNumber = 0;

namespace {

constexpr int kNameBuffer = 32;
constexpr int kConfigLines = 6;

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
  char line[64] = {};
  for (int i = 0; i < chart.count && i < kMaxEditNotes; i++) {
    const EditNote& n = chart.notes[i];
    if (i > 0 && n.time == chart.notes[i - 1].time && n.lane == chart.notes[i - 1].lane) continue;
    std::snprintf(line, sizeof line, "%d\t,%d\t,%d\n", n.time, n.lane, n.length);
    text += line;
  }
  return text;
}

std::string FormatConfigText(std::int32_t cursor, const GridSettings& grid) {
  char text[128] = {};
  std::snprintf(text, sizeof text, "%d\n%d\n%d\n%d\n%d\n%d\n", cursor, grid.beatsPerMeasure,
                grid.offset, grid.bpm, grid.division, grid.subDivision);
  return text;
}

int ReadConfigText(const std::string& bytes, std::int32_t* cursor, GridSettings* grid) {
  std::int32_t* targets[kConfigLines] = {cursor, &grid->beatsPerMeasure, &grid->offset,
                                          &grid->bpm, &grid->division, &grid->subDivision};
  int line = 0;
  std::int64_t value = 0;
  bool negative = false;
  for (unsigned char c : bytes) {
    // Unlike the level reader, a 0xFF byte is no end mark here: it is skipped like any other.
    if (line >= kConfigLines) break;
    if (c == '\n') {
      *targets[line] = static_cast<std::int32_t>(negative ? -value : value);
      line++;
      value = 0;
      negative = false;
    } else if (c == '-') {
      negative = true;
    } else if (c >= '0' && c <= '9') {
      // Digits beyond the 32-bit range hold at its limit.
      value = std::min<std::int64_t>(value * 10 + (c - '0'), kLargestValue);
    }
  }
  return line;
}

void ReadLevelText(const std::string& bytes, EditChart* chart) {
  auto records = std::make_unique<ChartRecords>();
  ReadChartBytes(bytes, records.get());
  for (EditNote& n : chart->notes) n = EditNote{};
  chart->count = 0;
  // The tail record (text after the last line feed) is not a note of the editor's.
  for (int i = 0; i < records->lineCount && i < kMaxEditNotes; i++) {
    const Note& r = records->notes[i];
    if (r.lane < 0 || r.lane >= kEditLanes) continue;
    chart->notes[chart->count++] = EditNote{r.time, r.lane, r.length};
  }
}

namespace {

// A long note ends where the next note of its lane begins; bar lines are left alone.
void CutOverlaps(EditChart* chart) {
  int last[kEditLanes] = {-1, -1, -1, -1, -1, -1};
  for (int i = 0; i < chart->count; i++) {
    EditNote& n = chart->notes[i];
    if (n.lane < 1 || n.lane >= kEditLanes) continue;
    int p = last[n.lane];
    if (p >= 0) {
      EditNote& prev = chart->notes[p];
      if (n.time < static_cast<std::int64_t>(prev.time) + prev.length) {
        prev.length = n.time - prev.time;
      }
    }
    last[n.lane] = i;
  }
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
  std::string bytes;
  if (!kit::ReadWholeFile(name, &bytes)) {
    kit::ShowMessageBox("ファイルが存在しません", "ロード失敗");
    SaveNumber = LoadNumber;
    return;
  }
  ReadLevelText(bytes, &editChart);
  SortChart();
  CutOverlaps(&editChart);

  FormatName(name, "config%d.txt", n);
  std::string config;
  if (kit::ReadWholeFile(name, &config)) {
    ReadConfigText(config, &CursorTime, &gridSettings);
    ResumeTime = CursorTime;
  } else {
    gridSettings = GridSettings{};
  }
  SaveNumber = LoadNumber;
}

void SaveChartFiles() {
  const std::int32_t n = SaveNumber;
  char name[kNameBuffer] = {};
  FormatName(name, "config%d.txt", n);
  // A config that cannot be written is not reported; the level file matters more.
  kit::WriteFileAtomic(name, kit::ToCrLf(FormatConfigText(CursorTime, gridSettings)));
  FormatName(name, "Level%d.txt", n);
  if (!kit::WriteFileAtomic(name, kit::ToCrLf(FormatLevelText(editChart)))) {
    kit::ShowMessageBox("セーブ失敗", "ERROR");
    return;
  }
  kit::ShowMessageBox("セーブ完了", "セーブ");
}

void RunLoadCommand() {
  if ((CtrlHeld() && Pressed(editorInput.keys[kit::KeyO])) ||
      (Pressed(editorInput.left) && PointerIn(kLoadButton))) {
    LoadChartFiles();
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
