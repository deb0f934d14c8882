// commands.cpp -- the four commands: new (make a song folder), edit (set up the editor), import
// (take a chart back from the editor) and check
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "kit.h"
#include "song.h"

namespace songtool {
namespace {

constexpr double kFadeInSeconds = 0.3;
constexpr double kFadeOutSeconds = 1.5;
constexpr float kMusicQuality = 0.5f;
constexpr float kIntroQuality = 0.3f;
constexpr int kFallbackBpm = 120;
constexpr int kFastestBpmOption = 999;  // the largest --bpm
constexpr int kMaxEditorNumber = 99999;
// The editor's grid: beats per measure, lines per beat (eighths), finer lines per line.
constexpr int kGridBeats = 4, kGridDivision = 2, kGridSubdivision = 1;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "kestrune-song: %s\n", message.c_str());
  return status;
}

// Musics under the game folder, found as the game finds it.
std::string MusicsOf(const std::string& game) {
  std::string musics = FindFileNoCase(game, "Musics");
  return musics.empty() ? JoinPath(game, "Musics") : musics;
}

bool WriteNew(const std::string& path, const std::string& bytes, std::string* error) {
  return WriteFileReplacing(path, bytes, error);
}

// The song's music: music.ogg, or music/music.ogg as the game also takes.
std::string SongMusicPath(const std::string& dir) {
  std::string music = FindFileNoCase(dir, "music.ogg");
  if (!music.empty()) return music;
  std::string sub = FindFileNoCase(dir, "music");
  return !sub.empty() && IsDirectory(sub) ? FindFileNoCase(sub, "music.ogg") : "";
}

// The onsets of a sound file: all of them for the tempo, the beat band's for the beats.
bool Onsets(const std::string& path, std::vector<float>* onsets, std::vector<float>* beatBand,
            int* rate, std::string* error) {
  Audio audio;
  if (!ReadAudioFile(path, &audio, error)) return false;
  *onsets = OnsetEnvelope(audio);
  *beatBand = OnsetEnvelope(audio, kBeatBandHz);
  *rate = audio.rate;
  return true;
}

//---------------------------------------------------------------- new

struct NewPlan {
  SongValues values;  // texts in UTF-8
  Audio audio;
  int sourceRate = 0;  // the music file's own rate
  std::int64_t previewFirst = 0, previewCount = 0;
};

// A new folder beside Musics, held locked while it is built; the unheld ones that runs cut short
// left there go first.
std::string StagingFolder(const std::string& musics, int* hold) {
  const std::string game = ParentPath(AbsolutePath(musics));
  RemoveLeftovers(game, kStagingMark);
  std::string pattern = JoinPath(game, std::string(kStagingMark) + "XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) return "";
  *hold = HoldTemporary(pattern);
  return pattern;
}

bool BuildSongFolder(const NewOptions& o, const NewPlan& plan, const std::string& dir, bool* utf8,
                     std::string* error) {
  std::string music;
  if (plan.audio.isOggVorbis) {
    std::string why;
    if (!ReadWholeFile(o.music, kMaxMusicFileBytes, &music, &why)) {
      *error = o.music + ": " + why;
      return false;
    }
  } else if (!EncodeOgg(plan.audio, 0, plan.audio.frames, 0, 0, kMusicQuality, &music, error)) {
    return false;
  }
  std::string intro;
  if (!EncodeOgg(plan.audio, plan.previewFirst, plan.previewCount, kFadeInSeconds, kFadeOutSeconds,
                 kIntroQuality, &intro, error)) {
    return false;
  }
  std::string credit = JoinPath(dir, "credit.png");
  bool creditMade = o.credit.empty()
                        ? MakeCreditPlate(plan.values.title, plan.values.composer, credit, error)
                        : MakeCreditFromImage(o.credit, credit, error);
  return creditMade && WriteNew(JoinPath(dir, "music.ogg"), music, error) &&
         WriteNew(JoinPath(dir, "intro.ogg"), intro, error) &&
         WriteNew(JoinPath(dir, "Setting.txt"), FormatSettingFile(plan.values, utf8), error);
}

// Puts the finished folder in place; never over a folder that appeared meanwhile.
bool MoveIntoPlace(const std::string& staging, const std::string& target, std::string* error) {
  if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  *error = "cannot move the new folder into place as " + target + ": " + std::strerror(errno);
  return false;
}

bool CheckCreditImage(const std::string& path, std::string* error, int* status) {
  if (!IsFile(path)) {
    *status = kExitUnreadable;
    *error = "cannot read the credit image " + path;
    return false;
  }
  int w = 0, h = 0;
  std::string why;
  if (!ReadPngSize(path, &w, &h, &why)) {
    *status = kExitProblem;
    *error = path + ": " + why;
    return false;
  }
  return true;
}

// A beat heard at half or double its speed fits the music as well: both are named.
std::string TempoCandidates(int bpm) {
  std::string text = "it may be";
  if (bpm * 2 <= kFastestBpmOption) text += " " + std::to_string(bpm * 2);
  if (bpm * 2 <= kFastestBpmOption && bpm / 2 >= 1) text += " or";
  if (bpm / 2 >= 1) text += " " + std::to_string((bpm + 1) / 2);
  return text + " BPM instead (double or half time)";
}

bool PlanTempo(const NewOptions& o, NewPlan* plan) {
  if (o.bpm > 0) {
    plan->values.bpm = o.bpm;
    return true;
  }
  TempoEstimate t = EstimateTempo(OnsetEnvelope(plan->audio), plan->audio.rate);
  if (t.found) {
    plan->values.bpm = static_cast<int>(std::lround(t.bpm));
    std::printf("tempo: %d BPM, estimated from the music; %s (give --bpm to set it)\n",
                plan->values.bpm, TempoCandidates(plan->values.bpm).c_str());
  } else {
    plan->values.bpm = kFallbackBpm;
    std::printf(
        "tempo: no steady beat found in the music; Setting.txt says %d BPM (give --bpm "
        "to set it)\n",
        kFallbackBpm);
  }
  return true;
}

bool PlanPreview(const NewOptions& o, NewPlan* plan, std::string* error) {
  const Audio& a = plan->audio;
  double seconds = static_cast<double>(a.frames) / a.rate;
  double start = o.previewStart >= 0 ? o.previewStart : seconds / 3.0;
  if (start >= seconds) {
    *error = "--preview-start " + std::to_string(start) + " s is past the end of the music (" +
             std::to_string(seconds) + " s)";
    return false;
  }
  double length = std::min(o.previewLength, seconds);
  // A default start near the end moves back so that the preview keeps its length.
  if (o.previewStart < 0 && start + length > seconds) start = seconds - length;
  plan->previewFirst = static_cast<std::int64_t>(start * a.rate);
  plan->previewCount = std::min<std::int64_t>(static_cast<std::int64_t>(length * a.rate),
                                              a.frames - plan->previewFirst);
  return true;
}

bool PlanTexts(const NewOptions& o, NewPlan* plan, std::string* error) {
  plan->values.title = o.hasTitle ? o.title : o.folder;
  plan->values.composer = o.composer;
  bool utf8 = !FitsShiftJis(plan->values.title) || !FitsShiftJis(plan->values.composer);
  if (plan->values.title.empty()) {
    *error = "--title is empty; the select would show no name";
    return false;
  }
  std::string problem = TextValueProblem(plan->values.title, utf8);
  if (problem.empty()) problem = TextValueProblem(plan->values.composer, utf8);
  if (!problem.empty()) {
    bool title = !TextValueProblem(plan->values.title, utf8).empty();
    *error = std::string(title ? "the title" : "the composer") + " \"" +
             (title ? plan->values.title : plan->values.composer) + "\" " + problem;
    return false;
  }
  return true;
}

void PrintNewSummary(const NewOptions& o, const NewPlan& plan, const std::string& target,
                     bool utf8) {
  const Audio& a = plan.audio;
  std::printf("made %s/\n", target.c_str());
  std::printf("  Setting.txt  \"%s\", %d BPM, %d s, offset %d, no level made yet (%s)\n",
              plan.values.title.c_str(), plan.values.bpm, plan.values.lengthSeconds,
              plan.values.chartOffset, utf8 ? "UTF-8" : "Shift-JIS");
  if (utf8) {
    std::printf(
        "  (the title or composer has characters Shift-JIS lacks: Setting.txt is UTF-8, "
        "which the game reads)\n");
  }
  std::string how = a.isOggVorbis ? "copied as it is" : "encoded as Ogg Vorbis";
  if (plan.sourceRate != a.rate) {
    how = "resampled from " + std::to_string(plan.sourceRate) + " Hz and encoded as Ogg Vorbis";
  }
  std::printf("  music.ogg    %s, %.1f s at %d Hz\n", how.c_str(),
              static_cast<double>(a.frames) / a.rate, a.rate);
  std::printf("  intro.ogg    %.1f s from %.1f s\n",
              static_cast<double>(plan.previewCount) / a.rate,
              static_cast<double>(plan.previewFirst) / a.rate);
  std::printf("  credit.png   %d x %d, %s\n", kCreditWidth, kCreditHeight,
              o.credit.empty() ? "a plate with the title" : ("from " + o.credit).c_str());
  std::printf("next: kestrune-song edit %s 1 --editor EDITOR_FOLDER\n", o.folder.c_str());
}

//---------------------------------------------------------------- edit and import

std::string EditorFile(const std::string& editor, const char* pattern, int n) {
  char name[64] = {};
  std::snprintf(name, sizeof name, pattern, n);
  std::string found = FindFileNoCase(editor, name);
  return found.empty() ? JoinPath(editor, name) : found;
}

// The editor's sets whose music is the song's music.
std::vector<int> SetsHoldingMusic(const std::string& editor, const std::string& music) {
  std::vector<int> sets;
  for (int n = 0; n <= kMaxEditorNumber; n++) {
    std::string path = EditorFile(editor, "music%d.ogg", n);
    if (!IsFile(path)) {
      // Sets are numbered from 0 up; a long gap ends the search.
      if (n > 1000) break;
      continue;
    }
    std::string bytes;
    std::string error;
    // Only a file of the music's size can hold it: no other is read.
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != music.size() || ec) continue;
    if (ReadWholeFile(path, music.size(), &bytes, &error) && bytes == music) sets.push_back(n);
  }
  return sets;
}

bool SetIsFree(const std::string& editor, int n) {
  return !Exists(EditorFile(editor, "music%d.ogg", n)) &&
         !Exists(EditorFile(editor, "Level%d.txt", n)) &&
         !Exists(EditorFile(editor, "config%d.txt", n));
}

// A file of the set may be written when it is absent or already holds these bytes.
bool MayWrite(const std::string& path, const std::string& bytes) {
  if (!Exists(path)) return true;
  std::string old;
  std::string error;
  return ReadWholeFile(path, bytes.size(), &old, &error) && old == bytes;
}

struct SongFiles {
  std::string dir;
  std::string settingPath;
  std::string settingBytes;
  SongValues values;
  std::string musicPath;
  std::string music;
};

int LoadSong(const std::string& game, const std::string& folder, SongFiles* song) {
  std::string musics = MusicsOf(game);
  song->dir = FindFileNoCase(musics, folder);
  if (song->dir.empty() || !IsDirectory(song->dir)) {
    return Fail(kExitUnreadable, "cannot read the song folder " + JoinPath(musics, folder));
  }
  song->settingPath = FindFileNoCase(song->dir, "Setting.txt");
  std::string error;
  if (song->settingPath.empty() ||
      !ReadFileBytes(song->settingPath, &song->settingBytes, &error, 1 << 16)) {
    return Fail(kExitProblem, JoinPath(song->dir, "Setting.txt") +
                                  " is missing or unreadable: is this a song folder?");
  }
  song->values = ReadSongValues(song->settingBytes);
  song->musicPath = SongMusicPath(song->dir);
  if (song->musicPath.empty()) {
    return Fail(kExitProblem, JoinPath(song->dir, "music.ogg") + " is missing");
  }
  if (!ReadWholeFile(song->musicPath, kMaxMusicFileBytes, &song->music, &error)) {
    return Fail(kExitProblem, song->musicPath + " cannot be used: " + error);
  }
  return kExitOk;
}

// The editor's grid for the song: its tempo, and where its measures fall in the music.
std::string GridConfig(const SongFiles& song, int* bpm, int* offset) {
  std::vector<float> onsets, beatBand;
  int rate = 0;
  std::string error;
  *bpm = song.values.bpm;
  *offset = 0;
  if (Onsets(song.musicPath, &onsets, &beatBand, &rate, &error)) {
    if (*bpm <= 0) {
      TempoEstimate t = EstimateTempo(onsets, rate);
      *bpm = t.found ? static_cast<int>(std::lround(t.bpm)) : kFallbackBpm;
    }
    // The editor's beat is 6000 / BPM ticks; its measure lines start at the offset, so the
    // offset is where the first sounded beat falls within a measure.
    double beat = 6000.0 / *bpm;
    double first = FirstSoundedBeat(beatBand, beat, EstimateBeatPhase(beatBand, beat));
    *offset = static_cast<int>(std::lround(first)) %
              std::max(1, static_cast<int>(std::lround(beat * kGridBeats)));
    if (rate != 44100) {
      std::printf(
          "note: the music runs at %d Hz; the editor's grid counts 441-sample ticks as "
          "if at 44100 Hz, so its lines drift from the beats\n",
          rate);
    }
  }
  if (*bpm <= 0) *bpm = kFallbackBpm;
  char text[128] = {};
  std::snprintf(text, sizeof text, "0\r\n%d\r\n%d\r\n%d\r\n%d\r\n%d\r\n", kGridBeats, *offset, *bpm,
                kGridDivision, kGridSubdivision);
  return text;
}

}  // namespace

int NewSong(const NewOptions& o) {
  if (!IsDirectory(o.game)) return Fail(kExitUnreadable, "cannot read the game folder " + o.game);
  const char* nameProblem = FolderNameProblem(o.folder);
  if (nameProblem != nullptr) {
    return Fail(kExitProblem,
                "the folder name \"" + o.folder + "\" cannot be a song: " + nameProblem);
  }
  std::string musics = MusicsOf(o.game);
  if (Exists(musics) && !IsDirectory(musics)) {
    return Fail(kExitProblem, musics + " is not a folder");
  }
  std::string target = JoinPath(musics, o.folder);
  std::string clash = IsDirectory(musics) ? FindFileNoCase(musics, o.folder) : "";
  if (!clash.empty()) {
    return Fail(kExitProblem, clash +
                                  " already exists; nothing was changed (choose another "
                                  "name, or remove that folder first)");
  }
  if (!IsFile(o.music)) return Fail(kExitUnreadable, "cannot read the music file " + o.music);
  NewPlan plan;
  std::string error;
  if (!PlanTexts(o, &plan, &error)) return Fail(kExitProblem, error + "; nothing was changed");
  int status = kExitOk;
  if (!o.credit.empty() && !CheckCreditImage(o.credit, &error, &status)) {
    return Fail(status, error + "; nothing was changed");
  }
  if (!ReadAudioFile(o.music, &plan.audio, &error)) {
    return Fail(kExitProblem, o.music + ": " + error + "; nothing was changed");
  }
  // The editor's grid and every chart time count ticks of 441 samples as 1/100 s: music at
  // another rate is resampled, and so encoded, rather than copied.
  plan.sourceRate = plan.audio.rate;
  if (!ResampleAudio(&plan.audio, kSongRate, &error)) {
    return Fail(kExitProblem, o.music + ": " + error + "; nothing was changed");
  }
  if (!PlanPreview(o, &plan, &error)) return Fail(kExitProblem, error + "; nothing was changed");
  PlanTempo(o, &plan);
  plan.values.lengthSeconds = static_cast<std::int32_t>(plan.audio.frames / plan.audio.rate);
  plan.values.chartOffset = o.offset;
  for (int l = 0; l < kLevels; l++) {
    plan.values.speed[l] = kDefaultSpeed;
    plan.values.stars[l] = 0;
    plan.values.clearRate[l] = kDefaultClear;
  }

  if (!IsDirectory(musics) && mkdir(musics.c_str(), 0755) != 0) {
    return Fail(kExitUnreadable, "cannot make " + musics + ": " + std::strerror(errno));
  }
  // Built beside Musics and moved in whole: the game never sees half a song.
  int hold = -1;
  std::string staging = StagingFolder(musics, &hold);
  if (staging.empty()) return Fail(kExitUnreadable, "cannot write in " + ParentPath(musics));
  chmod(staging.c_str(), 0755);
  bool utf8 = false;
  if (!BuildSongFolder(o, plan, staging, &utf8, &error) ||
      !MoveIntoPlace(staging, target, &error)) {
    RemoveTree(staging);
    ReleaseTemporary(hold);
    return Fail(kExitProblem, error + "; nothing was changed");
  }
  ReleaseTemporary(hold);
  PrintNewSummary(o, plan, target, utf8);
  return kExitOk;
}

int SetUpEditor(const EditOptions& o) {
  SongFiles song;
  int status = LoadSong(o.game, o.folder, &song);
  if (status != kExitOk) return status;
  if (!IsDirectory(o.editor))
    return Fail(kExitUnreadable, "cannot read the editor folder " + o.editor);
  std::string level;
  std::string levelPath = FindFileNoCase(song.dir, "level" + std::to_string(o.level) + ".txt");
  std::string error;
  bool tooLarge = false;
  if (!levelPath.empty() &&
      !ReadWholeFile(levelPath, kMaxLevelFileBytes, &level, &error, &tooLarge)) {
    return Fail(tooLarge ? kExitProblem : kExitUnreadable,
                "cannot use " + levelPath + ": " + error +
                    (tooLarge ? " (no level file is); nothing was changed" : ""));
  }
  int bpm = 0, offset = 0;
  std::string config = GridConfig(song, &bpm, &offset);

  int n = o.number;
  if (n < 0) {
    for (n = 0; n <= kMaxEditorNumber && !SetIsFree(o.editor, n); n++) {
    }
  }
  std::string musicN = EditorFile(o.editor, "music%d.ogg", n);
  std::string levelN = EditorFile(o.editor, "Level%d.txt", n);
  std::string configN = EditorFile(o.editor, "config%d.txt", n);
  // A converted song's tempo map goes beside the config; an older one of another song goes.
  std::string tempo;
  std::string tempoPath = FindFileNoCase(song.dir, kTempoFile);
  if (!tempoPath.empty() && !ReadFileBytes(tempoPath, &tempo, &error, kMaxLevelFileBytes)) {
    return Fail(kExitUnreadable, "cannot read " + tempoPath + ": " + error);
  }
  std::string tempoN = EditorFile(o.editor, "tempo%d.txt", n);
  if (!MayWrite(musicN, song.music) || !MayWrite(levelN, level) || !MayWrite(configN, config)) {
    return Fail(kExitProblem, "the editor's set " + std::to_string(n) +
                                  " already holds other files (music, Level or config); "
                                  "nothing was changed (leave out --number to take a free set)");
  }
  std::vector<int> earlier = SetsHoldingMusic(o.editor, song.music);
  if (!WriteNew(musicN, song.music, &error) || !WriteNew(configN, config, &error) ||
      !WriteNew(levelN, level, &error)) {
    return Fail(kExitUnreadable, error);
  }
  if (!tempoPath.empty() && !WriteNew(tempoN, tempo, &error)) return Fail(kExitUnreadable, error);
  if (tempoPath.empty() && Exists(tempoN) && std::remove(tempoN.c_str()) != 0) {
    return Fail(kExitUnreadable, "cannot remove the stale " + tempoN + ": " + std::strerror(errno));
  }
  std::printf("%d\n", n);
  std::printf(
      "editor set %d: music%d.ogg, config%d.txt (grid %d BPM, measures from tick %d), "
      "Level%d.txt (%s)\n",
      n, n, n, bpm, offset, n,
      levelPath.empty() ? "empty" : ("from " + BaseName(levelPath)).c_str());
  if (!tempoPath.empty()) {
    std::printf("tempo%d.txt: the song's tempo map, which the grid follows\n", n);
  }
  for (int e : earlier) {
    if (e != n)
      std::printf(
          "note: set %d holds this song's music too (its Level%d.txt may hold "
          "earlier work)\n",
          e, e);
  }
  std::printf(
      "In KestruneScoreMaker set the load number to %d and press Ctrl+O; save with Ctrl+S.\n"
      "Then: kestrune-song import %s %d --editor %s --number %d --star N\n",
      n, o.folder.c_str(), o.level, o.editor.c_str(), n);
  return kExitOk;
}

int ImportLevel(const ImportOptions& o) {
  SongFiles song;
  int status = LoadSong(o.game, o.folder, &song);
  if (status != kExitOk) return status;
  if (!IsDirectory(o.editor))
    return Fail(kExitUnreadable, "cannot read the editor folder " + o.editor);
  int n = o.number;
  if (n < 0) {
    std::vector<int> sets = SetsHoldingMusic(o.editor, song.music);
    if (sets.size() != 1) {
      std::string list;
      for (int s : sets) list += (list.empty() ? "" : ", ") + std::to_string(s);
      return Fail(kExitProblem, sets.empty() ? "no set in " + o.editor +
                                                   " holds this song's music; give --number N"
                                             : "several editor sets hold this song's music (" +
                                                   list + "); give --number N");
    }
    n = sets[0];
  }
  std::string source = EditorFile(o.editor, "Level%d.txt", n);
  std::string level;
  std::string error;
  bool tooLarge = false;
  if (!ReadWholeFile(source, kMaxLevelFileBytes, &level, &error, &tooLarge)) {
    if (tooLarge) {
      return Fail(kExitProblem,
                  source + " is larger than 1 MB: not a level file; nothing was changed");
    }
    return Fail(kExitUnreadable, "cannot read " + source + ": " + error);
  }
  ChartScan scan;
  ScanChartText(level, &scan);
  for (const LineScan& l : scan.lines) {
    if (l.binary > 0) {
      return Fail(kExitProblem, source + ":" + std::to_string(l.line) +
                                    ": holds control bytes: not a level file; nothing was changed");
    }
  }
  std::string settings = song.settingBytes;
  const std::pair<int, int> changes[3] = {
      {StarIndex(o.level), o.star}, {SpeedIndex(o.level), o.speed}, {ClearIndex(o.level), o.clear}};
  for (const auto& [index, value] : changes) {
    if (value < 0) continue;
    std::string changed;
    if (!SetSettingValue(settings, index, value, &changed, &error)) {
      return Fail(kExitProblem, song.settingPath + " " + error + "; nothing was changed");
    }
    settings = changed;
  }
  std::string name = "level" + std::to_string(o.level) + ".txt";
  std::string target = FindFileNoCase(song.dir, name);
  if (target.empty()) target = JoinPath(song.dir, name);
  std::string old;
  if (IsFile(target) && !ReadWholeFile(target, kMaxLevelFileBytes, &old, &error)) {
    // Kept as it is: replacing what cannot be copied to .bak would lose it.
    return Fail(kExitProblem, "cannot keep the song's " + target + " as .bak (" + error +
                                  "); move it away first; nothing was changed");
  }
  if (IsFile(target) && old != level) {
    if (!WriteNew(target + ".bak", old, &error)) return Fail(kExitUnreadable, error);
    std::printf("kept the previous %s as %s.bak\n", BaseName(target).c_str(),
                BaseName(target).c_str());
  }
  if (!WriteNew(target, level, &error)) return Fail(kExitUnreadable, error);
  if (settings != song.settingBytes && !WriteNew(song.settingPath, settings, &error)) {
    return Fail(kExitUnreadable, error);
  }
  std::printf("imported Level%d.txt as %s\n", n, target.c_str());
  return CheckCommand(song.dir, false, true);
}

int CheckCommand(const std::string& path, bool json, bool play) {
  CheckReport report;
  CheckOptions options;
  options.play = play;
  std::string error;
  if (!CheckPath(path, options, &report, &error)) return Fail(kExitUnreadable, error);
  std::string text = json ? FormatReportJson(report) : FormatReportText(report);
  std::fputs(text.c_str(), stdout);
  if (report.botUnavailable && play) return kExitUnreadable;
  return ProblemCount(report) == 0 ? kExitOk : kExitProblem;
}

}  // namespace songtool
