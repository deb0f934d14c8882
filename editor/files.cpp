// files.cpp -- the numbered music, level and config files: load, save and their messages
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "chart.h"
#include "editor.h"
#include "kit.h"

std::int32_t SaveNumber = 0;
std::int32_t LoadNumber = 0;

namespace {

constexpr int kNameBuffer = 32;
// Six numbers take a few dozen bytes; the rest of a larger file is never read.
constexpr std::size_t kConfigFileBytes = 65536;
// A save needs about this much room beyond its bytes (the file system's blocks, a new entry).
constexpr std::uintmax_t kSpareDiskBytes = 65536;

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

void LoadMusicOfSet(std::int32_t n) {
  // The old music is stopped and released before the new one takes its place.
  if (editorAssets.music != kNoMusic) {
    kit::StopSound(editorAssets.music);
    kit::FreeSound(editorAssets.music);
  }
  editorAssets.music = kNoMusic;
  editorAssets.musicSet = -1;
  playing = false;
  NextClickTime = -1;
  if (n < 0) return;
  char name[kNameBuffer] = {};
  FormatName(name, "music%d.ogg", n);
  editorAssets.music = kit::LoadSound(name, 3);
  if (editorAssets.music == -1) {
    kit::ShowMessageBox("音声ファイルが見つかりません", "ERROR");
    return;
  }
  editorAssets.musicSet = n;
  if (PlaybackRatePercent() != 100) ApplyPlaybackRate();
}

bool ReadLevelOfSet(std::int32_t n) {
  for (EditNote& note : editChart.notes) note = EditNote{};
  editChart.count = 0;
  char name[kNameBuffer] = {};
  FormatName(name, "Level%d.txt", n);
  if (!ReadLevelFile(name, &editChart)) return false;
  SortChart();
  CutOverlaps(&editChart);
  return true;
}

bool ReadConfigOfSet(std::int32_t n) {
  char name[kNameBuffer] = {};
  FormatName(name, "config%d.txt", n);
  std::string config;
  if (!kit::ReadFileHead(name, kConfigFileBytes, &config)) return false;
  ReadConfigText(config, &CursorTime, &gridSettings);
  ResumeTime = CursorTime;
  return true;
}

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

  if (!ShiftHeld()) LoadMusicOfSet(n);
  if (!ReadLevelOfSet(n)) {
    kit::ShowMessageBox("ファイルが存在しません", "ロード失敗");
    SaveNumber = LoadNumber;
    ChartLoaded();
    return;
  }
  if (!ReadConfigOfSet(n)) gridSettings = GridSettings{};
  ReadTempoOfSet(n);
  SaveNumber = LoadNumber;
  ChartLoaded();
}

WriteProblem WhyNotWritten(const char* name, std::size_t bytes) {
  namespace fs = std::filesystem;
  if (!kit::WritesAllowed()) {
    return {"この実行では書き込みが止められています", "writes are turned off in this run"};
  }
  std::error_code ec;
  const fs::path path = kit::ResolvePath(name);
  const fs::file_status link = fs::symlink_status(path, ec);
  if (fs::is_symlink(link)) {
    return {"リンクで、そのリンク先に書き込めませんでした",
            "it is a link, and its target could not be written"};
  }
  const fs::file_status status = fs::status(path, ec);
  if (fs::is_directory(status)) {
    return {"同じ名前のフォルダがあります", "a folder of that name is in the way"};
  }
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    return {"同じ名前のファイルではないもの（パイプや装置）があります",
            "something that is not a file (a pipe or a device) has that name"};
  }
  const fs::perms write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (fs::exists(status) && (status.permissions() & write) == fs::perms::none) {
    return {"ファイルが読み取り専用です", "the file is read-only"};
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const fs::file_status place = fs::status(folder, ec);
  if (!fs::exists(status) && (place.permissions() & write) == fs::perms::none) {
    return {"フォルダに新しいファイルを作れません", "the folder takes no new file"};
  }
  const fs::space_info space = fs::space(folder, ec);
  if (!ec && space.available < bytes + kSpareDiskBytes) {
    return {"ディスクの空きが足りません", "the disk is full"};
  }
  return {"システムが書き込みを拒みました", "the system refused the write"};
}

namespace {

// One failed part of a save: on the message's lines and on standard error.
void NoteFailedPart(std::string* lines, const char* name, const WriteProblem& why) {
  *lines += std::string("\n") + name + ": " + why.ja;
  std::fprintf(stderr, "KestruneScoreMaker: cannot save %s: %s\n", name, why.en.c_str());
}

// What a save did, for its message.
struct SaveOutcome {
  const char* config = "";
  const char* level = "";
  bool configSaved = false;
  bool levelSaved = false;
  std::string failed;      // a line for each part that failed
  std::string backupLine;  // why the backup was not made, or empty
};

// "セーブ完了" only when every part was written; otherwise every failed part and what was saved.
void ShowSaveOutcome(const SaveOutcome& save) {
  if (save.failed.empty()) {
    kit::ShowMessageBox(("セーブ完了" + save.backupLine).c_str(), "セーブ");
    return;
  }
  std::string text = "セーブ失敗" + save.failed;
  if (save.levelSaved) text += save.backupLine + "\n（" + save.level + " は保存しました）";
  if (!save.levelSaved && save.configSaved) {
    text += std::string("\n（") + save.config + " は保存しました）";
  }
  kit::ShowMessageBox(text.c_str(), "ERROR");
}

}  // namespace

void SaveChartFiles() {
  const std::int32_t n = SaveNumber;
  char configName[kNameBuffer] = {};
  char levelName[kNameBuffer] = {};
  FormatName(configName, "config%d.txt", n);
  FormatName(levelName, "Level%d.txt", n);
  SaveOutcome save;
  save.config = configName;
  save.level = levelName;
  const std::string config = kit::ToCrLf(FormatConfigText(CursorTime, gridSettings));
  save.configSaved = kit::WriteFileAtomic(configName, config);
  if (!save.configSaved) {
    NoteFailedPart(&save.failed, configName, WhyNotWritten(configName, config.size()));
  }
  // The grid counts as saved only with its tempo map.
  const bool gridSaved = SaveTempoOfSet(n, &save.failed) && save.configSaved;
  const std::string level = kit::ToCrLf(FormatLevelText(editChart));
  // The file saved over stays as Level<n>.txt.bak; without it the save still goes ahead.
  std::string backupWhy;
  if (!BackUpLevelFile(levelName, level, &backupWhy)) {
    save.backupLine =
        std::string("\nバックアップ ") + levelName + ".bak は作れませんでした: " + backupWhy;
  }
  save.levelSaved = kit::WriteFileAtomic(levelName, level);
  if (!save.levelSaved) {
    NoteFailedPart(&save.failed, levelName, WhyNotWritten(levelName, level.size()));
  }
  PartsSaved(save.levelSaved, gridSaved);
  ShowSaveOutcome(save);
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
