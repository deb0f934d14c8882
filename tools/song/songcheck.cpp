// songcheck.cpp -- checks a song folder or a whole Musics folder: the song's files, its settings
// and every level, then plays each level with the bot in a scratch game folder
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "kit.h"
#include "song.h"

namespace songtool {
namespace {

// What the game's sound loader accepts.
constexpr int kMaxChannels = 2;
constexpr long kMaxRate = 384000;
constexpr std::int64_t kMaxSoundFrames = std::int64_t{1} << 28;
constexpr std::size_t kMaxSettingBytes = 1 << 16;
// The select's plate for the credit image: it is drawn unscaled, and the composer line sits
// right below.
constexpr int kMaxCreditWidth = kCreditWidth;
constexpr int kMaxCreditHeight = kCreditHeight;

void AddSongProblem(SongReport* song, const std::string& file, int line, const char* kind,
                    const std::string& message) {
  song->problems.push_back(Problem{file, line, kind, message});
}

// A scratch game folder whose Musics/ links to the songs being checked, for the game's paths.
struct Scratch {
  std::string dir;
  std::string home;  // the working folder to go back to
  bool ready = false;
  int hold = -1;  // the lock that keeps other runs from taking it for a leftover
};

bool MakeScratch(Scratch* scratch, std::string* error) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  // Scratch folders of checks cut short hold only links to the songs they played.
  RemoveLeftovers(folder, kScratchMark);
  std::string pattern = JoinPath(folder, std::string(kScratchMark) + "XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) {
    *error = "cannot make a scratch folder for the play: " + pattern;
    return false;
  }
  scratch->dir = pattern;
  scratch->hold = HoldTemporary(pattern);
  char cwd[4096] = {};
  scratch->home = getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
  std::string musics = JoinPath(scratch->dir, "Musics");
  scratch->ready = mkdir(musics.c_str(), 0755) == 0;
  if (!scratch->ready) *error = "cannot make " + musics;
  return scratch->ready;
}

void DropScratch(Scratch* scratch) {
  if (scratch->dir.empty()) return;
  RemoveTree(scratch->dir);
  ReleaseTemporary(scratch->hold);
  scratch->hold = -1;
  scratch->dir.clear();
}

// The name the song gets in the scratch folder: its own when the game takes it.
std::string PlayName(const std::string& folder, int index) {
  if (FolderNameProblem(folder) == nullptr) return folder;
  return "song" + std::to_string(index);
}

void CheckText(SongReport* song, const std::string& file, int line, const char* what,
               const std::string& stored, bool mayBeEmpty) {
  if (stored.empty()) {
    if (!mayBeEmpty)
      AddSongProblem(song, file, line, "title", std::string("the ") + what + " is empty");
    return;
  }
  std::string shown = kit::ToUtf8(stored);
  if (shown.find("\xEF\xBF\xBD") != std::string::npos) {
    AddSongProblem(song, file, line, what,
                   std::string("the ") + what +
                       " holds bytes that are neither Shift-JIS nor UTF-8 text; the select shows "
                       "them as \xEF\xBF\xBD (save the file as Shift-JIS or UTF-8)");
  }
}

// The settings file: the title and composer the select shows and numbers that read differently
// from how they look.
void CheckSettings(const std::string& bytes, SongReport* song) {
  const std::string file = "Setting.txt";
  int stopLine = 0;
  std::vector<SettingValueSpot> spots = FindSettingValues(bytes, &stopLine);
  if (stopLine > 0) {
    AddSongProblem(song, file, stopLine, "stops-reading",
                   "holds the byte 0xFF, where the game stops reading the file");
  }
  if (spots.size() < 5) {
    AddSongProblem(song, file, 0, "setting-short",
                   "does not hold the five leading lines (title, composer, tempo, length, offset)");
  }
  int titleLine = spots.size() > 0 ? spots[0].line : 0;
  if (!spots.empty()) {
    std::string raw = bytes.substr(spots[0].begin, spots[0].end - spots[0].begin);
    raw.erase(std::remove(raw.begin(), raw.end(), '\t'), raw.end());
    if (raw.size() > static_cast<std::size_t>(kSongTextBytes)) {
      AddSongProblem(song, file, titleLine, "title",
                     "the title is " + std::to_string(raw.size()) +
                         " bytes; the game keeps only the first 63");
    }
  }
  CheckText(song, file, titleLine, "title", song->values.title, false);
  CheckText(song, file, spots.size() > 1 ? spots[1].line : 0, "composer", song->values.composer,
            true);
  for (std::size_t i = 2; i < spots.size(); i++) {
    std::string value = bytes.substr(spots[i].begin, spots[i].end - spots[i].begin);
    if (value.find('-') != std::string::npos) {
      AddSongProblem(song, file, spots[i].line, "minus-sign",
                     "holds a minus sign, which the game skips: \"" + value + "\" reads as a " +
                         "number 0 or above");
    }
  }
}

void CheckSoundFile(SongReport* song, const std::string& dir, const char* name, const char* kind,
                    const char* missing) {
  std::string path = FindFileNoCase(dir, name);
  if (path.empty()) {
    AddSongProblem(song, name, 0, (std::string(kind) + "-missing").c_str(), missing);
    return;
  }
  MusicFacts facts = ReadOggFacts(path);
  if (!facts.readable) {
    AddSongProblem(song, BaseName(path), 0, (std::string(kind) + "-unreadable").c_str(),
                   "the game cannot play it: " + facts.problem);
  }
}

void CheckCredit(SongReport* song, const std::string& dir) {
  std::string path = FindFileNoCase(dir, "credit.png");
  if (path.empty()) {
    AddSongProblem(song, "credit.png", 0, "credit-missing",
                   "is missing: the select shows no credit image for this song");
    return;
  }
  int w = 0, h = 0;
  std::string error;
  if (!ReadPngSize(path, &w, &h, &error) || !PngDecodes(path, &error)) {
    AddSongProblem(song, BaseName(path), 0, "credit-unreadable", "cannot be read: " + error);
    return;
  }
  if (w > kMaxCreditWidth || h > kMaxCreditHeight) {
    AddSongProblem(song, BaseName(path), 0, "credit-too-large",
                   "is " + std::to_string(w) + " x " + std::to_string(h) +
                       "; the select draws it unscaled in a 400 x 68 place, so it covers the "
                       "composer line or the panel's edge (make it 400 x 68)");
  }
}

void CheckLevel(const std::string& dir, int level, const std::string& settingBytes,
                const std::string& playName, const CheckOptions& options, bool canPlay,
                SongReport* song) {
  LevelReport r;
  r.level = level;
  r.stars = song->values.stars[level - 1];
  r.speed = song->values.speed[level - 1];
  r.clearRate = song->values.clearRate[level - 1];
  std::string name = "level" + std::to_string(level) + ".txt";
  std::string path = FindFileNoCase(dir, name);
  r.file = path.empty() ? name : BaseName(path);
  if (path.empty()) {
    if (r.stars > 0) {
      r.problems.push_back(Problem{name, 0, "level-missing",
                                   "Setting.txt gives level " + std::to_string(level) + " " +
                                       std::to_string(r.stars) +
                                       " stars but there is no level file: choosing it shows the "
                                       "load-error notice"});
    }
    song->levels.push_back(r);
    return;
  }
  LoadedChart chart;
  std::vector<int> lines;
  CheckLevelFile(path, r.file, song->values, song->music, &r, &chart, &lines);
  std::string label = "Star" + std::to_string(level);
  if (r.stars == 0) {
    r.problems.push_back(Problem{"Setting.txt", 0, "level-not-offered",
                                 label + " is 0, so the select shows level " +
                                     std::to_string(level) + " as not made and never plays " +
                                     r.file});
  } else if (r.speed == 0) {
    r.problems.push_back(
        Problem{"Setting.txt", 0, "speed-zero",
                "Speed" + std::to_string(level) + " is 0; the game plays it as speed 1, a crawl"});
  }
  if (r.clearRate > 10000) {
    r.problems.push_back(Problem{
        "Setting.txt", 0, "clear-out-of-reach",
        "Clear" + std::to_string(level) + " is above 10000 (100 %): nobody can clear this level"});
  }
  if (options.play && canPlay && r.analysed) {
    r.bot = PlayLevelWithBot(playName, settingBytes, level);
    r.botRan = true;
    AddBotFindings(chart, lines, &r);
  }
  song->levels.push_back(r);
}

void CheckSong(const std::string& dir, const std::string& shown, int index,
               const CheckOptions& options, Scratch* scratch, bool botReady, SongReport* song) {
  song->path = shown;
  song->folder = BaseName(AbsolutePath(dir));
  const char* nameProblem = FolderNameProblem(song->folder);
  if (nameProblem != nullptr) {
    AddSongProblem(song, "", 0, "folder-name",
                   std::string("the game leaves this folder out: ") + nameProblem);
  }
  std::string settingPath = FindFileNoCase(dir, "Setting.txt");
  std::string bytes;
  std::string error;
  if (settingPath.empty() || !ReadFileBytes(settingPath, &bytes, &error, kMaxSettingBytes)) {
    AddSongProblem(song, "Setting.txt", 0, "setting-missing",
                   settingPath.empty() ? "is missing: the game does not list this folder"
                                       : "cannot be read: " + error);
    return;
  }
  song->hasSettings = true;
  song->values = ReadSongValues(bytes);
  CheckSettings(bytes, song);

  std::string music = FindFileNoCase(dir, "music.ogg");
  if (music.empty()) {
    std::string sub = FindFileNoCase(dir, "music");
    if (!sub.empty() && IsDirectory(sub)) music = FindFileNoCase(sub, "music.ogg");
  }
  song->musicFile = music.empty() ? "music.ogg" : music.substr(dir.size() + 1);
  if (music.empty()) {
    AddSongProblem(song, "music.ogg", 0, "music-missing",
                   "is missing: every level of this song shows the load-error notice");
  } else {
    song->music = ReadOggFacts(music);
    if (!song->music.readable) {
      AddSongProblem(song, song->musicFile, 0, "music-unreadable",
                     "the game cannot play it: " + song->music.problem);
    } else if (song->music.rate != kSongRate) {
      const double tickMs = 1000.0 * kTickFrames / song->music.rate;
      char text[512] = {};
      std::snprintf(text, sizeof text,
                    "runs at %d Hz, not 44100 Hz: a tick of 441 samples is then %.2f ms, so the "
                    "editor's grid, which counts ticks as 1/100 s, drifts from the music and "
                    "charts made on it miss the beats (make the song again with kestrune-song "
                    "new, which resamples to 44100 Hz)",
                    song->music.rate, tickMs);
      AddSongProblem(song, song->musicFile, 0, "music-rate", text);
    }
  }
  CheckSoundFile(song, dir, "intro.ogg", "intro", "is missing: the select plays no preview");
  CheckCredit(song, dir);

  std::string playName = PlayName(song->folder, index);
  bool canPlay = false;
  if (botReady && song->music.readable && scratch->ready) {
    std::string link = JoinPath(JoinPath(scratch->dir, "Musics"), playName);
    canPlay = symlink(AbsolutePath(dir).c_str(), link.c_str()) == 0;
  }
  for (int level = 1; level <= kLevels; level++) {
    CheckLevel(dir, level, bytes, playName, options, canPlay, song);
  }
}

// The folders of a Musics folder as the game takes them: name order, at most 16 songs.
void CheckLibrary(const std::string& musics, const std::string& shown, const CheckOptions& options,
                  Scratch* scratch, bool botReady, CheckReport* report) {
  int songs = 0;
  std::vector<std::string> names = ListFolders(musics);
  for (const std::string& name : names) {
    std::string dir = JoinPath(musics, name);
    std::string where = JoinPath(shown, name);
    const char* nameProblem = FolderNameProblem(name);
    if (nameProblem != nullptr) {
      report->problems.push_back(Problem{
          where, 0, "folder-name", std::string("the game leaves this folder out: ") + nameProblem});
      continue;
    }
    if (FindFileNoCase(dir, "Setting.txt").empty()) {
      report->problems.push_back(
          Problem{where, 0, "not-a-song", "holds no Setting.txt, so the game does not list it"});
      continue;
    }
    if (songs >= LibraryCapacity()) {
      report->problems.push_back(Problem{where, 0, "library-full",
                                         "the game lists only the first " +
                                             std::to_string(LibraryCapacity()) +
                                             " songs in name order; this one is left out"});
      continue;
    }
    SongReport song;
    CheckSong(dir, where, songs, options, scratch, botReady, &song);
    report->songs.push_back(song);
    songs++;
  }
  if (songs == 0) {
    report->problems.push_back(
        Problem{shown, 0, "no-songs", "holds no song; the game's select needs at least one"});
  }
}

}  // namespace

MusicFacts ReadOggFacts(const std::string& path) {
  MusicFacts facts;
  std::string why;
  // Opened as the game's loader opens it: only a regular file, and only up to the last Ogg page
  // of its tail, so that a file padded with megabytes of zeros is read as quickly as the game
  // reads it.
  const int fd = OpenForReading(path, &why);
  if (fd < 0) {
    facts.problem = "it cannot be opened (" + why + ")";
    return facts;
  }
  ::close(fd);
  kit::SoundFileFacts sound;
  if (!kit::ReadSoundFileFacts(path.c_str(), &sound, &why)) {
    facts.problem = why;
    return facts;
  }
  facts.frames = sound.frames;
  facts.rate = sound.rate;
  facts.channels = sound.channels;
  const long first = sound.firstFramesDecode ? 1 : 0;
  if (facts.channels < 1 || facts.channels > kMaxChannels) {
    facts.problem = std::to_string(facts.channels) + " channels; the game plays mono or stereo";
  } else if (facts.rate < 1 || facts.rate > kMaxRate) {
    facts.problem = "a sample rate of " + std::to_string(facts.rate) + " Hz";
  } else if (facts.frames <= 0 || facts.frames > kMaxSoundFrames) {
    facts.problem = "its length cannot be read, or it is longer than the game plays";
  } else if (first <= 0) {
    facts.problem = "its first samples do not decode";
  } else {
    facts.readable = true;
  }
  return facts;
}

bool CheckPath(const std::string& path, const CheckOptions& options, CheckReport* report,
               std::string* error) {
  if (!IsDirectory(path)) {
    *error =
        "cannot read " + path + ": " + (Exists(path) ? "it is not a folder" : "no such folder");
    return false;
  }
  if (access(path.c_str(), R_OK | X_OK) != 0) {
    *error = "cannot read " + path + ": permission denied";
    return false;
  }
  // The play runs in the scratch folder: every path of the check is made absolute first.
  const std::string absolute = AbsolutePath(path);
  Scratch scratch;
  bool gameStarted = false;
  bool botReady = false;
  report->botAsked = options.play;
  if (options.play) {
    std::string why;
    gameStarted = MakeScratch(&scratch, &why) && StartHeadlessGame(&why);
    // The game's paths are relative to its folder.
    if (gameStarted && chdir(scratch.dir.c_str()) != 0) why = "cannot enter " + scratch.dir;
    botReady = gameStarted && why.empty();
    if (!botReady) {
      report->botUnavailable = true;
      report->botError = why;
    }
  }

  // A folder with Musics/ is a game folder: its own Setting.txt is the game's, not a song's.
  const std::string musics = FindFileNoCase(absolute, "Musics");
  if (!musics.empty() && IsDirectory(musics)) {
    CheckLibrary(musics, JoinPath(path, BaseName(musics)), options, &scratch, botReady, report);
  } else if (!FindFileNoCase(absolute, "Setting.txt").empty()) {
    SongReport song;
    CheckSong(absolute, path, 0, options, &scratch, botReady, &song);
    report->songs.push_back(song);
  } else {
    CheckLibrary(absolute, path, options, &scratch, botReady, report);
  }
  if (gameStarted) StopHeadlessGame();
  if (botReady && chdir(scratch.home.c_str()) != 0) {
    std::fprintf(stderr, "kestrune-song: cannot return to %s\n", scratch.home.c_str());
  }
  DropScratch(&scratch);
  return true;
}

int ProblemCount(const CheckReport& report) {
  std::size_t count = report.problems.size() + (report.botUnavailable ? 1 : 0);
  for (const SongReport& s : report.songs) {
    count += s.problems.size();
    for (const LevelReport& l : s.levels) count += l.problems.size();
  }
  return static_cast<int>(count);
}

}  // namespace songtool
