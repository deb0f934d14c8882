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

// The bot's view of one play lane: the notes it will press, in time order.
struct BotLane {
  std::vector<int> targets;  // chart positions
  std::size_t next = 0;
  float holdUntil = -1.0f;  // the tail of the long note being held
  bool down = false;        // the key as the previous frame left it
};

void CopyText(const char* field, std::string* out) { *out = field; }

// The lanes' targets: every note of a lane in time order, one press for notes of one lane at
// one time, as a player has one finger on each key.
void PlanTargets(BotLane lanes[kPlayLanes]) {
  int last = std::min(chart.lineCount, kMaxNotes - 1);
  for (int k = 0; k <= last; k++) {
    const Note& n = chart.notes[k];
    if (n.lane < 1 || n.lane > kPlayLanes || n.time == kSpareTime) continue;
    lanes[n.lane - 1].targets.push_back(k);
  }
  for (int i = 0; i < kPlayLanes; i++) {
    std::vector<int>& t = lanes[i].targets;
    std::stable_sort(t.begin(), t.end(),
                     [](int a, int b) { return chart.notes[a].time < chart.notes[b].time; });
    t.erase(std::unique(t.begin(), t.end(),
                        [](int a, int b) { return chart.notes[a].time == chart.notes[b].time; }),
            t.end());
  }
}

// Whether a press now (clock t, next frame's clock t + step) is the best the note can get.
bool PressDue(float t, double step, std::int32_t noteTime) {
  return static_cast<double>(t) + step / 2.0 >= static_cast<double>(noteTime);
}

// The key of one lane for the frame judged at clock t; records the presses' targets.
bool LaneKey(BotLane& lane, float t, double step, std::vector<int>* pressed) {
  // Notes already out of every judgement window are given up.
  while (lane.next < lane.targets.size() &&
         t - static_cast<float>(chart.notes[lane.targets[lane.next]].time) >= 15.0f) {
    lane.next++;
  }
  bool hasNext = lane.next < lane.targets.size();
  std::int32_t nextTime = hasNext ? chart.notes[lane.targets[lane.next]].time : 0;
  if (hasNext && PressDue(t, step, nextTime)) {
    // A press needs the key up in the frame before: release now, press in the next frame.
    if (lane.down) {
      lane.holdUntil = -1.0f;
      return false;
    }
    int k = lane.targets[lane.next++];
    pressed->push_back(k);
    const Note& n = chart.notes[k];
    lane.holdUntil = n.length > 0 ? static_cast<float>(n.time + n.length) : -1.0f;
    return true;
  }
  if (lane.holdUntil > t) {
    // Let go one frame early when the next note falls due in the next frame.
    bool nextDue = hasNext && PressDue(static_cast<float>(t + step), step, nextTime);
    return !nextDue;
  }
  lane.holdUntil = -1.0f;
  return false;
}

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

  BotLane lanes[kPlayLanes];
  PlanTargets(lanes);
  std::vector<std::pair<int, float>> presses;  // chart position, clock of its press
  std::vector<int> pressed;
  while (SceneCode == ScenePlay && result.frames < bound) {
    // The clock this frame's judgement reads: the music's position, unchanged until Present.
    bool judged = playState.frame > kIntroFrames;
    float t = judged ? SamplePlayClock() : 0.0f;
    pressed.clear();
    for (int i = 0; i < kPlayLanes; i++) {
      bool down = judged && LaneKey(lanes[i], t, step, &pressed);
      lanes[i].down = down;
      kit::ScriptSetKey(ButtonKeys[i], down);
    }
    for (int k : pressed) presses.emplace_back(k, t);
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

}  // namespace songtool
