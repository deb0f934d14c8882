// writer.cpp -- one converted song written as a song folder, whole or not at all: levels,
// Setting.txt, tempo.txt, music.ogg, intro.ogg and credit.png, then checked as the game reads it
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "convert.h"

namespace songtool {
namespace {

constexpr float kMusicQuality = 0.5f;
constexpr float kIntroQuality = 0.3f;
constexpr double kPreviewSeconds = 15;
constexpr double kLongestPreviewSeconds = 30;
constexpr double kFadeIn = 0.3, kFadeOut = 1.5;
constexpr double kLongestMusicSeconds = 30 * 60;
// A sound file larger than this is no song's music (30 minutes of 8-channel 96 kHz WAV fit).
constexpr std::uintmax_t kMaxAudioFileBytes = 1ull << 30;
constexpr std::size_t kMaxFolderNameBytes = 120;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "kestrune-song: %s\n", message.c_str());
  return status;
}

std::string MusicsFolder(const std::string& game) {
  std::string musics = FindFileNoCase(game, "Musics");
  return musics.empty() ? JoinPath(game, "Musics") : musics;
}

// The title or composer as Setting.txt can hold it: no control bytes, at most 63 bytes.
std::string FitText(std::string text, bool utf8, bool* cut) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  text = Trim(text);
  while (!text.empty() && !TextValueProblem(text, utf8).empty()) {
    text = CutUtf8(text, text.size() - 1);
    *cut = true;
  }
  return text;
}

bool ReadSongAudio(const std::string& path, Audio* audio, std::string* error) {
  std::error_code ec;
  std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) {
    *error = "the audio file " + path + " is missing (" + ec.message() + ")";
    return false;
  }
  if (size > kMaxAudioFileBytes) {
    *error = "the audio file " + path + " is " + std::to_string(size >> 20) +
             " MB, larger than any song's music (at most 1024 MB)";
    return false;
  }
  std::string why;
  if (!ReadAudioFile(path, audio, &why)) {
    *error = "the audio file " + path + ": " + why;
    return false;
  }
  if (static_cast<double>(audio->frames) / audio->rate > kLongestMusicSeconds) {
    *error = "the audio file " + path + " is longer than 30 minutes";
    return false;
  }
  return true;
}

// The tempo the song spends the most time at, for Setting.txt.
std::int32_t MainBpm(const std::vector<TempoRow>& rows, double endMs) {
  std::vector<TempoRow> sorted = rows;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TempoRow& a, const TempoRow& b) { return a.ms < b.ms; });
  double best = 0, bestBpm = 120;
  for (std::size_t i = 0; i < sorted.size(); i++) {
    double until = i + 1 < sorted.size() ? sorted[i + 1].ms : std::max(endMs, sorted[i].ms + 1);
    double span = until - sorted[i].ms;
    if (span > best) {
      best = span;
      bestBpm = sorted[i].bpm;
    }
  }
  return std::clamp(static_cast<std::int32_t>(std::lround(bestBpm)), 1, 999);
}

struct Built {
  Audio music;
  std::string musicBytes;  // the encoded (or copied) music.ogg
  std::string introBytes;
  double introFrom = 0, introSeconds = 0;
  std::string musicWords;
};

bool BuildMusic(const SourceSong& song, const SourceChart& chart, Built* b,
                std::vector<std::string>* report, std::string* error) {
  if (!chart.soundEvents.empty() && song.audio.empty()) {
    if (!RenderKeysounds(song, chart, &b->music, report, error)) return false;
    b->musicWords = "rendered from " + std::to_string(song.sounds.size()) + " keysounds";
  } else {
    if (song.audio.empty()) {
      *error = "the chart names no audio file";
      return false;
    }
    if (!ReadSongAudio(song.audio, &b->music, error)) return false;
    b->musicWords = BaseName(song.audio) + " (" + std::to_string(b->music.rate) + " Hz)";
    if (!ResampleAudio(&b->music, kSongRate, error)) return false;
  }
  if (b->music.isOggVorbis && b->music.rate == kSongRate) {
    if (!ReadWholeFile(song.audio, kMaxMusicFileBytes, &b->musicBytes, error)) return false;
    b->musicWords += ", copied as it is";
  } else {
    if (!EncodeOgg(b->music, 0, b->music.frames, 0, 0, kMusicQuality, &b->musicBytes, error))
      return false;
    b->musicWords += ", encoded as Ogg Vorbis at 44100 Hz";
  }
  return true;
}

bool BuildIntro(const SourceSong& song, Built* b, std::string* error) {
  const Audio* from = &b->music;
  Audio preview;
  if (!song.previewAudio.empty()) {
    std::string why;
    if (ReadSongAudio(song.previewAudio, &preview, &why) &&
        ResampleAudio(&preview, kSongRate, &why)) {
      from = &preview;
    }
  }
  double seconds = static_cast<double>(from->frames) / from->rate;
  double length = song.previewLengthMs > 0 ? song.previewLengthMs / 1000.0 : kPreviewSeconds;
  length = std::min({length, kLongestPreviewSeconds, seconds});
  double start = 0;
  if (from == &b->music) {
    bool given = song.previewMs >= 0 && song.previewMs / 1000.0 < seconds;
    start = given ? song.previewMs / 1000.0 : seconds / 3.0;
    // The source's own preview point stays; a made-up one moves back to keep the length.
    if (given)
      length = std::min(length, seconds - start);
    else if (start + length > seconds)
      start = std::max(0.0, seconds - length);
  }
  b->introFrom = start;
  b->introSeconds = length;
  std::int64_t first = static_cast<std::int64_t>(start * from->rate);
  std::int64_t count =
      std::min<std::int64_t>(static_cast<std::int64_t>(length * from->rate), from->frames - first);
  return EncodeOgg(*from, first, std::max<std::int64_t>(count, 1), kFadeIn, kFadeOut, kIntroQuality,
                   &b->introBytes, error);
}

bool BuildCredit(const SourceSong& song, const SongValues& v, const std::string& dir,
                 std::string* words, std::string* error) {
  std::string out = JoinPath(dir, "credit.png");
  if (!song.image.empty()) {
    std::string why;
    std::string png = song.image;
    std::string converted = JoinPath(dir, ".credit-source.png");
    if (!IsPng(song.image) && ImageToPng(song.image, converted, &why)) png = converted;
    bool made = MakeCreditFromImage(png, out, &why);
    std::remove(converted.c_str());
    if (made) {
      *words = "from " + BaseName(song.image);
      return true;
    }
    *words = "a plate with the title (" + BaseName(song.image) + " could not be used: " + why + ")";
  } else {
    *words = "a plate with the title";
  }
  return MakeCreditPlate(v.title, v.composer, out, error);
}

bool WriteLevels(const std::vector<LevelPlan>& plans, const std::string& dir, std::string* error) {
  static Note notes[kMaxNotes];
  for (std::size_t l = 0; l < plans.size(); l++) {
    int count = 0;
    for (const Record& r : plans[l].records) {
      if (count >= kMaxNotes) break;
      notes[count].time = r.time;
      notes[count].lane = r.lane;
      notes[count].length = r.length;
      count++;
    }
    std::string name = "level" + std::to_string(l + 1) + ".txt";
    if (!WriteFileReplacing(JoinPath(dir, name), FormatLevelText(notes, count), error))
      return false;
  }
  return true;
}

void ReportLevels(const SourceSong& song, const std::vector<LevelPlan>& plans,
                  std::vector<std::string>* report) {
  for (std::size_t l = 0; l < plans.size(); l++) {
    const LevelPlan& p = plans[l];
    const SourceChart& c = song.charts[p.chart];
    char line[512];
    std::snprintf(line, sizeof line,
                  "  level %zu: chart %d (%s), %zu records, star %d, speed %d, lanes %s", l + 1,
                  p.chart + 1, c.name.c_str(), p.records.size(), p.stars, p.speed, p.lanes.c_str());
    report->push_back(line);
    auto dropped = [&](int n, const char* one, const char* many, const char* why) {
      if (n > 0) report->push_back("    dropped " + Counted(n, one, many) + why);
    };
    dropped(p.droppedCollisions, "note", "notes", " landing on a lane already holding a note");
    dropped(p.droppedBefore, "note", "notes", " before the music starts");
    dropped(p.scratchDropped, "scratch note", "scratch notes",
            " (give --scratch LANE to keep them)");
    dropped(p.dropped, "note", "notes", " of columns mapped to no lane");
    if (p.droppedBars > 0) {
      report->push_back("    left out its " + std::to_string(p.droppedBars) +
                        " bar lines: the notes alone fill the 4096 records");
    }
    if (p.droppedOver > 0) {
      report->push_back("    left out " + Counted(p.droppedOver, "note", "notes") + " from " +
                        TicksAsClock(p.overFromTick, kSongRate) +
                        " on: a level holds at most 4096 records");
    }
    std::snprintf(line, sizeof line, "    timing: largest rounding %.2f ms", p.largestRoundingMs);
    report->push_back(line);
    for (const std::string& f : c.features) report->push_back("    timing: " + f);
    for (const std::string& n : c.notices) report->push_back("    note: " + n);
  }
}

bool MoveIntoPlace(const std::string& staging, const std::string& target, std::string* error) {
  if (renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  *error = "cannot move the new folder into place as " + target + ": " + std::strerror(errno);
  return false;
}

}  // namespace

std::string SafeFolderName(const std::string& title) {
  std::string name;
  for (char c : title) {
    unsigned char u = static_cast<unsigned char>(c);
    bool bad = u < 0x20 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
               c == '<' || c == '>' || c == '|' || u == 0x7F;
    name += bad ? '_' : c;
  }
  name = Trim(name);
  while (!name.empty() && (name[0] == '.' || name[0] == ' ')) name.erase(0, 1);
  name = CutUtf8(name, kMaxFolderNameBytes);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  return name.empty() ? "song" : name;
}

int ConvertSong(const SourceSong& song, const ConvertOptions& o, std::string* madeFolder) {
  std::vector<std::string> report;
  report.push_back("song: " + song.folder + " (" + song.format + ")");
  for (const std::string& n : song.notices) report.push_back("  note: " + n);
  std::vector<LevelPlan> plans = PlanLevels(song, o, &report);
  auto flush = [&report]() {
    for (const std::string& line : report) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    report.clear();
  };
  if (plans.empty()) {
    flush();
    return Fail(kExitProblem, song.folder + ": no chart can be converted; nothing was written");
  }

  SongValues v;
  std::string title = song.title.empty() ? BaseName(song.folder) : song.title;
  bool utf8 = !FitsShiftJis(title) || !FitsShiftJis(song.artist);
  bool cut = false;
  v.title = FitText(title, utf8, &cut);
  v.composer = FitText(song.artist, utf8, &cut);
  if (v.title.empty()) v.title = "song";
  if (cut) report.push_back("  note: the title or artist was cut to the 63 bytes the game keeps");
  std::string name = o.folder.empty() ? SafeFolderName(title) : o.folder;
  const char* nameProblem = FolderNameProblem(name);
  if (nameProblem != nullptr) {
    flush();
    return Fail(kExitProblem, "the folder name \"" + name + "\" cannot be a song: " + nameProblem);
  }
  std::string musics = MusicsFolder(o.game);
  std::string target = JoinPath(musics, name);
  std::string clash = IsDirectory(musics) ? FindFileNoCase(musics, name) : "";
  if (!clash.empty()) {
    flush();
    return Fail(kExitProblem, clash +
                                  " already exists; nothing was changed (give --folder NAME, "
                                  "or remove that folder first)");
  }
  Built b;
  std::string error;
  const SourceChart& first = song.charts[plans[0].chart];
  if (!BuildMusic(song, first, &b, &report, &error)) {
    flush();
    return Fail(kExitProblem, song.folder + ": " + error + "; nothing was written");
  }
  if (!BuildIntro(song, &b, &error)) {
    flush();
    return Fail(kExitProblem, song.folder + ": the preview: " + error + "; nothing was written");
  }
  double musicMs = 1000.0 * static_cast<double>(b.music.frames) / b.music.rate;
  v.bpm = MainBpm(first.tempo, musicMs);
  v.lengthSeconds = static_cast<std::int32_t>(b.music.frames / b.music.rate);
  v.chartOffset = 0;
  for (int l = 0; l < kLevels; l++) {
    bool made = l < static_cast<int>(plans.size());
    v.speed[l] = made ? plans[l].speed : kDefaultSpeed;
    v.stars[l] = made ? plans[l].stars : 0;
    v.clearRate[l] = kDefaultClear;
  }

  if (!IsDirectory(musics) && mkdir(musics.c_str(), 0755) != 0) {
    flush();
    return Fail(kExitUnreadable, "cannot make " + musics + ": " + std::strerror(errno));
  }
  std::string staging = JoinPath(ParentPath(AbsolutePath(musics)), ".kestrune-song-convert-XXXXXX");
  if (mkdtemp(staging.data()) == nullptr) {
    flush();
    return Fail(kExitUnreadable, "cannot write in " + ParentPath(musics));
  }
  chmod(staging.c_str(), 0755);
  std::string creditWords;
  bool written = false;
  std::string settingText = FormatSettingFile(v, &utf8);
  written =
      WriteLevels(plans, staging, &error) &&
      WriteFileReplacing(JoinPath(staging, "Setting.txt"), settingText, &error) &&
      WriteFileReplacing(JoinPath(staging, "tempo.txt"), FormatTempoFile(first.tempo), &error) &&
      WriteFileReplacing(JoinPath(staging, "music.ogg"), b.musicBytes, &error) &&
      WriteFileReplacing(JoinPath(staging, "intro.ogg"), b.introBytes, &error) &&
      BuildCredit(song, v, staging, &creditWords, &error) && MoveIntoPlace(staging, target, &error);
  if (!written) {
    RemoveTree(staging);
    flush();
    return Fail(kExitProblem, error + "; nothing was written");
  }
  ReportLevels(song, plans, &report);
  char line[512];
  report.push_back("  title: \"" + v.title + "\", artist \"" + v.composer + "\"" +
                   (song.textEncoding.empty() ? "" : " (read as " + song.textEncoding + ")") +
                   "; Setting.txt in " + (utf8 ? "UTF-8" : "Shift-JIS"));
  report.push_back("  music.ogg: " + b.musicWords);
  std::snprintf(line, sizeof line, "  intro.ogg: %.1f s from %.1f s%s", b.introSeconds, b.introFrom,
                song.previewAudio.empty() ? "" : " of the preview file");
  report.push_back(line);
  report.push_back("  credit.png: " + creditWords);
  report.push_back("made " + target + "/");
  flush();
  *madeFolder = target;

  CheckReport check;
  CheckOptions options;
  options.play = o.play;
  if (!CheckPath(target, options, &check, &error)) return Fail(kExitUnreadable, error);
  std::fputs(FormatReportText(check).c_str(), stdout);
  std::fflush(stdout);
  if (check.botUnavailable && o.play) return kExitUnreadable;
  return ProblemCount(check) == 0 ? kExitOk : kExitProblem;
}

}  // namespace songtool
