// gamebridge.cpp -- what the tool asks of the game's own code: its readers and a bot's play
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "chart.h"
#include "kit.h"
#include "play/play.h"
#include "replay/replay.h"
#include "result/result.h"
#include "scenes.h"
#include "shell/shell.h"
#include "song.h"
#include "songs/songs.h"

// Where the installed programs' data lie, from the installed tool's folder.
// The installed game's data, relative to the programs' folder: the first of these folders
// (separated by ':') that holds a Date/, as the game itself takes it.
#ifndef KESTRUNE_INSTALLED_DATA
#define KESTRUNE_INSTALLED_DATA "../share/kestrune"
#endif

namespace songtool {
namespace {

void CopyText(const char* field, std::string* out) { *out = field; }

void ReleaseKeys() {
  for (int i = 0; i < kButtonCount; i++) kit::ScriptSetKey(ButtonKeys[i], false);
}

}  // namespace

SongValues ReadSongValues(const std::string& settingBytes) {
  SongEntry e;
  ReadSongSettings(settingBytes, &e);
  SongValues v;
  CopyText(e.title, &v.title);
  CopyText(e.composer, &v.composer);
  v.bpm = e.bpm;
  v.lengthSeconds = e.lengthSeconds;
  v.chartOffset = e.chartOffset;
  for (int l = 0; l < kLevels; l++) {
    v.speed[l] = e.speed[l];
    v.stars[l] = e.stars[l];
    v.clearRate[l] = e.clearRate[l];
  }
  return v;
}

const char* FolderNameProblem(const std::string& name) { return SongFolderNameProblem(name); }

int LibraryCapacity() { return kMaxSongs; }

std::string ProgramFolderOfTool() { return kit::ProgramFolder(); }

bool DefaultGameFolder(const std::string& programFolder, std::string* folder, std::string* error) {
  char here[4096] = {};
  if (getcwd(here, sizeof here) == nullptr) {
    *error = "no working folder";
    return false;
  }
  // The game's own rule: its data folder, made with the demo songs, when it is installed.
  kit::DataFolderSetup setup = GameDataFolders(KESTRUNE_INSTALLED_DATA, "");
  setup.program = "kestrune-song";
  setup.programFolder = programFolder;
  const kit::DataFolderResult place = kit::EnterDataFolder(setup);
  kit::ClearDataFallbacks();
  if (place == kit::DataUnchanged) {
    *folder = ".";
    return true;
  }
  char entered[4096] = {};
  const bool known = getcwd(entered, sizeof entered) != nullptr;
  const bool writable = kit::WritesAllowed();
  kit::SetWritesAllowed(true);
  if (chdir(here) != 0 || place == kit::DataFailed || !known || !writable) {
    *error = "cannot use the game's data folder " + kit::UserDataFolder("kestrune");
    return false;
  }
  *folder = entered;
  return true;
}

bool DefaultEditorFolder(const std::string& programFolder, std::string* folder,
                         std::string* error) {
  bool installed = false;
  const std::string folders = KESTRUNE_INSTALLED_DATA;
  for (std::size_t at = 0; at <= folders.size();) {
    std::size_t end = folders.find(':', at);
    if (end == std::string::npos) end = folders.size();
    const std::string data = folders.substr(at, end - at);
    installed = installed || IsDirectory(programFolder + "/" + data + "/editor/Date");
    at = end + 1;
  }
  if (IsDirectory(programFolder + "/Date") || !installed) {
    *error = "beside a build the editor's folder must be named";
    return false;
  }
  // The folder the installed editor works in from the desktop's menu; it adds its demo set there
  // at its next start.
  *folder = kit::UserDataFolder("kestrune-scoremaker");
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  if (folder->empty() || !IsDirectory(*folder)) {
    *error = "cannot make the editor's data folder " + *folder;
    return false;
  }
  return true;
}

bool LoadChartAsGame(const std::string& path, std::int32_t offset, LoadedChart* out) {
  auto cuts = std::make_unique<OverlapCuts>();
  if (!LoadChartFile(path.c_str(), offset, cuts.get())) return false;
  out->cuts.assign(cuts->cuts, cuts->cuts + cuts->count);
  out->lineCount = chart.lineCount;
  out->noteCount = chart.noteCount;
  out->maxScore = chart.maxScore;
  out->notes.clear();
  int last = std::min(chart.lineCount, kMaxNotes - 1);
  for (int k = 0; k <= last; k++) {
    const Note& n = chart.notes[k];
    out->notes.push_back(Record{n.time, n.lane, n.length});
  }
  return true;
}

bool StartHeadlessGame(std::string* error) {
  kit::ScriptedOptions options;
  options.skipDrawing = true;
  kit::UseScriptedDriver(options);
  kit::SetScreenSize(kScreenWidth, kScreenHeight);
  if (!kit::Init()) {
    *error = "the game's headless driver could not start (see the kit's message above)";
    return false;
  }
  Assets = AssetTable{};
  for (int& sound : LaneSounds) sound = -1;
  Settings.volume = 64;
  return true;
}

void StopHeadlessGame() { kit::Shutdown(); }

BotResult PlayLevelWithBot(const std::string& folder, const std::string& settingBytes, int level) {
  BotResult result;
  for (SongEntry& e : SongList) e = SongEntry{};
  SongEntry& song = SongList[0];
  ReadSongSettings(settingBytes, &song);
  std::snprintf(song.folder, sizeof song.folder, "%s", folder.c_str());
  SongCount = 1;
  CurrentSong = 0;
  CurrentLevel = level - 1;
  MusicHandle = -1;
  for (ButtonHold& b : ButtonState) b = ButtonHold{};
  ReleaseKeys();

  SceneCode = ScenePlayLoad;
  RunFrame();
  result.frames = 1;
  if (SceneCode != ScenePlay) {
    result.failure = "the game could not load the level file or the music";
    return result;
  }
  int rate = kit::GetSoundRate(MusicHandle);
  long length = kit::GetSoundLength(MusicHandle);
  double step = static_cast<double>(rate) / 60.0 / kTickFrames;
  // The intro, the music and a margin: a play that runs longer has gone wrong.
  long bound = kIntroFrames + (rate > 0 ? length * 60 / rate : 0) + 600;

  // The game's own bot; static, as its lanes hold a whole chart's positions.
  static Bot bot;
  PlanBot(&bot);
  std::vector<std::pair<int, float>> presses;  // chart position, clock of its press
  while (SceneCode == ScenePlay && result.frames < bound) {
    // The clock this frame's judgement reads: the music's position, unchanged until Present.
    bool judged = playState.frame > kIntroFrames;
    float t = judged ? SamplePlayClock() : 0.0f;
    bool down[kPlayLanes] = {};
    int pressed[kPlayLanes] = {};
    if (judged) BotKeys(&bot, t, step, down, pressed);
    for (int i = 0; i < kPlayLanes; i++) {
      kit::ScriptSetKey(ButtonKeys[i], down[i]);
      if (pressed[i] >= 0 && judged) presses.emplace_back(pressed[i], t);
    }
    RunFrame();
    result.frames++;
  }
  ReleaseKeys();
  if (SceneCode == ScenePlay) {
    result.failure = "the play did not end with the music";
    if (MusicHandle > 0) kit::FreeSound(MusicHandle);
    MusicHandle = -1;
    return result;
  }
  if (PlayScreenshot != 0) kit::FreeImage(PlayScreenshot);
  PlayScreenshot = 0;

  result.played = true;
  result.score = playResult.score;
  result.maxScore = chart.maxScore;
  for (int g = 0; g < 4; g++) result.gradeCount[g] = playResult.gradeCount[g];
  result.maxCombo = playResult.maxCombo;
  int last = std::min(chart.lineCount, kMaxNotes - 1);
  for (int k = 0; k <= last; k++) {
    const Note& n = chart.notes[k];
    if (n.lane < 1 || n.lane > kPlayLanes || n.time == kSpareTime) continue;
    if (n.unhit != 0) result.unhit.push_back(k);
  }
  for (const auto& [k, t] : presses) {
    if (chart.notes[k].unhit != 0) continue;
    float d = std::fabs(t - static_cast<float>(chart.notes[k].time));
    if (GradeOfDistance(static_cast<std::int32_t>(d)) > 0) result.offBest.push_back(k);
  }
  return result;
}

std::string ReplaySongFolder(const std::string& bytes) {
  std::string why;
  if (!ParseReplay(bytes, &replayWatch.replay, &why)) return "";
  return replayWatch.replay.folder;
}

namespace {

// More than any song's Setting.txt holds; the game reads no more of it either.
constexpr std::size_t kSettingFileBytes = 64 * 1024;

ReplayFigures FiguresOf(const ReplayResult& r) {
  ReplayFigures f{.score = r.score, .missCount = r.missCount, .maxCombo = r.maxCombo};
  for (int g = 0; g < 4; g++) f.gradeCount[g] = r.gradeCount[g];
  return f;
}

std::string DescribeReplayOptions(const ReplayOptions& o) {
  char rate[16] = {};
  FormatRate(o.ratePercent, rate, sizeof rate);
  char text[320] = {};
  std::snprintf(text, sizeof text,
                "rate %s, audio offset %+d ms (song's own %+d ms), visual offset %+d ms, "
                "judge_at=%s, scroll_ms=%d%s%s%s%s",
                rate, o.audioOffsetMs, o.songOffsetMs, o.visualOffsetMs,
                o.judgeAtPress ? "press" : "frame", o.scrollMs, o.mirror ? ", mirror" : "",
                o.random ? ", random" : "", o.noFail ? ", no-fail" : "",
                o.autoPlay ? ", auto" : "");
  std::string out = text;
  if (o.random) {
    int lanes[kModLanes] = {};
    RandomLanes(o.randomSeed, lanes);
    std::snprintf(text, sizeof text, " (seed %05u: lanes %d%d%d%d%d)", o.randomSeed, lanes[0],
                  lanes[1], lanes[2], lanes[3], lanes[4]);
    out += text;
  }
  return out;
}

}  // namespace

ReplayReport PlayReplayHeadless(const std::string& bytes, const std::string& folder) {
  ReplayReport report;
  std::string why;
  Replay& replay = replayWatch.replay;
  if (!ParseReplay(bytes, &replay, &why)) {
    report.refused = "the file is damaged: " + why;
    return report;
  }
  report.songFolder = folder;
  report.level = replay.level + 1;
  report.options = DescribeReplayOptions(replay.options);
  report.stored = FiguresOf(replay.result);

  for (SongEntry& e : SongList) e = SongEntry{};
  SongEntry& song = SongList[0];
  std::string settingBytes;
  const std::string settingPath = "Musics\\" + folder + "\\Setting.txt";
  if (!kit::ReadFileHead(settingPath.c_str(), kSettingFileBytes, &settingBytes)) {
    report.refused = "the song's Setting.txt cannot be read in Musics/" + folder;
    return report;
  }
  ReadSongSettings(settingBytes, &song);
  std::snprintf(song.folder, sizeof song.folder, "%s", folder.c_str());
  SongCount = 1;
  CurrentSong = 0;
  CurrentLevel = replay.level;
  report.refused = ReplayChartProblem(replay, song);
  if (!report.refused.empty()) return report;

  MusicHandle = -1;
  for (ButtonHold& b : ButtonState) b = ButtonHold{};
  ReleaseKeys();
  StartWatchingReplay();
  // The load, the play to the replay's end frame and the result's set-up, which counts the misses.
  const long bound = static_cast<long>(replay.endFrame) + 8;
  long frames = 0;
  while ((SceneCode == ScenePlayLoad || SceneCode == ScenePlay || SceneCode == SceneResultInit) &&
         frames < bound) {
    RunFrame();
    frames++;
  }
  if (SceneCode != SceneResult) {
    report.refused = "the play did not reach its result";
    StopWatchingReplay();
    return report;
  }
  report.played = ReplayFigures{.score = playResult.score,
                                .missCount = playResult.missCount,
                                .maxCombo = playResult.maxCombo};
  for (int g = 0; g < 4; g++) report.played.gradeCount[g] = playResult.gradeCount[g];
  const ReplayFigures& a = report.stored;
  const ReplayFigures& b = report.played;
  report.reproduces = a.score == b.score && a.missCount == b.missCount &&
                      a.maxCombo == b.maxCombo &&
                      std::equal(a.gradeCount, a.gradeCount + 4, b.gradeCount);
  const TimingSummary s = SummarizeTiming(CurrentTimingPlay(playResult.score));
  report.presses = s.presses;
  report.misses = s.misses;
  report.meanMs = s.meanMs;
  report.sdMs = s.sdMs;
  report.early = s.early;
  report.late = s.late;
  for (int l = 0; l < kPlayLanes; l++) {
    report.laneMeanMs[l] = s.laneMeanMs[l];
    report.laneCount[l] = s.laneCount[l];
  }
  StopWatchingReplay();
  if (PlayScreenshot != 0) kit::FreeImage(PlayScreenshot);
  PlayScreenshot = 0;
  SceneCode = SceneTitleInit;
  return report;
}

}  // namespace songtool
