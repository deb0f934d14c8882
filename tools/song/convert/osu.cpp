// osu.cpp -- osu!mania beatmaps (.osu): hit objects in milliseconds of the audio, columns from
// x, holds from type bit 128, the tempo from the uninherited timing points
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "convert.h"

namespace songtool {
namespace {

constexpr int kOsuHold = 128;
constexpr int kOsuWidth = 512;
constexpr int kOsuManiaMode = 3;
constexpr int kMaxOsuKeys = 18;

std::vector<std::string> SplitOn(const std::string& s, char c) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (true) {
    std::size_t next = s.find(c, pos);
    parts.push_back(s.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return parts;
}

// "Key: value" of a section line.
bool KeyValue(const std::string& line, std::string* key, std::string* value) {
  std::size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  *key = Trim(line.substr(0, colon));
  *value = Trim(line.substr(colon + 1));
  return true;
}

}  // namespace

bool ParseOsuChart(const std::string& bytes, const std::string& shown, SourceSong* song,
                   SourceChart* chart, std::string* error) {
  std::vector<std::string> lines = SplitLines(bytes);
  if (lines.empty() || Trim(lines[0]).rfind("osu file format v", 0) != 0) {
    *error = shown + ": not an osu! beatmap (no \"osu file format\" line)";
    return false;
  }
  chart->file = shown;
  std::string section;
  int mode = 0;
  double keys = 0, od = -1;
  std::string title, titleUnicode, artist, artistUnicode, version, audio, background;
  double preview = -1;
  struct Object {
    double x, time, end;
    bool hold;
  };
  std::vector<Object> objects;
  int badLines = 0;
  for (const std::string& raw : lines) {
    std::string line = Trim(raw);
    if (line.empty() || line.compare(0, 2, "//") == 0) continue;
    if (line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    std::string key, value;
    if (section == "General" || section == "Metadata" || section == "Difficulty") {
      if (!KeyValue(line, &key, &value)) continue;
      double v = 0;
      if (key == "Mode" && ParseNumber(value, &v)) mode = static_cast<int>(v);
      if (key == "AudioFilename") audio = value;
      if (key == "PreviewTime" && ParseNumber(value, &v)) preview = v;
      if (key == "Title") title = value;
      if (key == "TitleUnicode") titleUnicode = value;
      if (key == "Artist") artist = value;
      if (key == "ArtistUnicode") artistUnicode = value;
      if (key == "Version") version = value;
      if (key == "CircleSize" && ParseNumber(value, &v)) keys = v;
      if (key == "OverallDifficulty" && ParseNumber(value, &v)) od = v;
    } else if (section == "Events") {
      // The background: 0,0,"file",x,y
      std::vector<std::string> f = SplitOn(line, ',');
      if (f.size() >= 3 && Trim(f[0]) == "0" && background.empty()) {
        std::string name = Trim(f[2]);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
          name = name.substr(1, name.size() - 2);
        background = name;
      }
    } else if (section == "TimingPoints") {
      std::vector<std::string> f = SplitOn(line, ',');
      double time = 0, beatLength = 0, meter = 4, uninherited = 1;
      if (f.size() < 2 || !ParseNumber(f[0], &time) || !ParseNumber(f[1], &beatLength)) {
        badLines++;
        continue;
      }
      if (f.size() >= 3) ParseNumber(f[2], &meter);
      if (f.size() >= 7) ParseNumber(f[6], &uninherited);
      // Inherited points (negative beat lengths) change scroll speed only.
      if (uninherited == 0 || beatLength <= 0) continue;
      chart->tempo.push_back(
          {time, 60000.0 / beatLength, std::clamp(static_cast<int>(meter), 1, 32)});
    } else if (section == "HitObjects") {
      std::vector<std::string> f = SplitOn(line, ',');
      double x = 0, y = 0, time = 0, type = 0;
      if (f.size() < 4 || !ParseNumber(f[0], &x) || !ParseNumber(f[1], &y) ||
          !ParseNumber(f[2], &time) || !ParseNumber(f[3], &type)) {
        badLines++;
        continue;
      }
      Object o{x, time, -1, (static_cast<int>(type) & kOsuHold) != 0};
      if (o.hold) {
        // x,y,time,type,hitSound,endTime:hitSample
        double end = 0;
        if (f.size() < 6 || !ParseNumber(SplitOn(f[5], ':')[0], &end)) {
          badLines++;
          continue;
        }
        o.end = end;
      }
      objects.push_back(o);
    }
  }
  chart->name = version.empty() ? BaseName(shown) : version;
  if (mode != kOsuManiaMode) {
    chart->skipped = "not an osu!mania chart (mode " + std::to_string(mode) + ")";
  }
  int columns = static_cast<int>(std::lround(keys));
  if (chart->skipped.empty() && (columns < 1 || columns > kMaxOsuKeys)) {
    chart->skipped = "CircleSize " + std::to_string(keys) + " is no key count";
  }
  chart->columns = columns;
  chart->difficulty = od;
  chart->difficultyScale = 10;
  chart->starsWithDensity = true;
  for (const Object& o : objects) {
    if (columns < 1) break;
    SourceNote n;
    n.ms = o.time;
    n.column = std::clamp(static_cast<int>(std::floor(o.x * columns / kOsuWidth)), 0, columns - 1);
    if (o.hold && o.end > o.time) n.endMs = o.end;
    chart->notes.push_back(n);
  }
  if (badLines > 0) {
    chart->notices.push_back(Counted(badLines, "line", "lines") + " of " + shown +
                             " could not be read and were left out");
  }
  int tempoChanges = 0;
  for (std::size_t i = 1; i < chart->tempo.size(); i++) {
    if (chart->tempo[i].bpm != chart->tempo[i - 1].bpm) tempoChanges++;
  }
  if (tempoChanges > 0)
    chart->features.push_back(Counted(tempoChanges, "tempo change", "tempo changes"));
  double last = 0;
  for (const SourceNote& n : chart->notes) last = std::max(last, std::max(n.ms, n.endMs));
  chart->barLines = BarLinesOfRows(chart->tempo, last);
  // The song's texts from the first chart that has them.
  if (song->title.empty()) song->title = !titleUnicode.empty() ? titleUnicode : title;
  if (song->artist.empty()) song->artist = !artistUnicode.empty() ? artistUnicode : artist;
  if (song->audio.empty() && !audio.empty()) {
    std::string found = ResolveSourceFile(song->folder, audio);
    song->audio = found.empty() ? JoinPath(song->folder, audio) : found;
  }
  if (song->previewMs < 0 && preview >= 0) song->previewMs = preview;
  if (song->image.empty() && !background.empty()) {
    song->image = ResolveSourceFile(song->folder, background);
  }
  return true;
}

bool ReadOsuSong(const std::string& folder, const std::vector<std::string>& files, SourceSong* song,
                 std::string* error) {
  song->format = "osu!";
  song->folder = folder;
  for (const std::string& file : files) {
    std::string bytes, why;
    if (!ReadChartFile(file, &bytes, &why)) {
      song->notices.push_back(why);
      continue;
    }
    SourceChart chart;
    if (!ParseOsuChart(bytes, BaseName(file), song, &chart, &why)) {
      song->notices.push_back(why);
      continue;
    }
    song->charts.push_back(std::move(chart));
  }
  if (song->charts.empty()) {
    *error =
        song->notices.empty() ? folder + ": no .osu chart could be read" : song->notices.back();
    return false;
  }
  return true;
}

}  // namespace songtool
