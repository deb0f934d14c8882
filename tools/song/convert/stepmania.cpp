// stepmania.cpp -- StepMania simfiles (.sm, .ssc): the song's tags, per-chart timing in .ssc,
// notes on measures of any number of rows placed through the tempo map
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert.h"

namespace songtool {
namespace {

constexpr double kBeatsPerMeasure = 4;

struct Tag {
  std::string key;  // upper case
  std::string value;
};

// The #KEY:VALUE; tags in file order, comments dropped. A tag left open ends at the next line
// that starts with '#', as StepMania reads such files.
std::vector<Tag> ReadTags(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const std::string& line : SplitLines(bytes)) {
    std::size_t comment = line.find("//");
    text += (comment == std::string::npos ? line : line.substr(0, comment)) + "\n";
  }
  std::vector<Tag> tags;
  std::size_t pos = 0;
  while ((pos = text.find('#', pos)) != std::string::npos) {
    std::size_t colon = text.find(':', pos);
    if (colon == std::string::npos) break;
    Tag t;
    t.key = text.substr(pos + 1, colon - pos - 1);
    for (char& c : t.key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::size_t end = colon + 1;
    while (end < text.size() && text[end] != ';') {
      if (text[end] == '\n' && end + 1 < text.size() && text[end + 1] == '#') break;
      end++;
    }
    t.value = text.substr(colon + 1, end - colon - 1);
    tags.push_back(t);
    pos = end;
  }
  return tags;
}

std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= s.size()) {
    std::size_t next = s.find(c, pos);
    if (next == std::string::npos) next = s.size();
    parts.push_back(s.substr(pos, next - pos));
    pos = next + 1;
  }
  return parts;
}

// "beat=value,beat=value" pairs; entries that are no numbers are skipped.
std::vector<std::pair<double, double>> Pairs(const std::string& value) {
  std::vector<std::pair<double, double>> out;
  for (const std::string& item : Split(value, ',')) {
    std::vector<std::string> kv = Split(item, '=');
    double a = 0, b = 0;
    if (kv.size() >= 2 && ParseNumber(kv[0], &a) && ParseNumber(kv[1], &b)) out.push_back({a, b});
  }
  return out;
}

struct Timing {
  bool hasOffset = false, hasBpms = false;
  double offsetSeconds = 0;
  std::string bpms, stops, delays, warps, signatures, fakes;
};

void TakeTiming(const Tag& t, Timing* timing) {
  if (t.key == "OFFSET") timing->hasOffset = ParseNumber(t.value, &timing->offsetSeconds);
  if (t.key == "BPMS") {
    timing->bpms = t.value;
    timing->hasBpms = true;
  }
  if (t.key == "STOPS" || t.key == "FREEZES") timing->stops = t.value;
  if (t.key == "DELAYS") timing->delays = t.value;
  if (t.key == "WARPS") timing->warps = t.value;
  if (t.key == "TIMESIGNATURES") timing->signatures = t.value;
  if (t.key == "FAKES") timing->fakes = t.value;
}

TempoMap MapOf(const Timing& t, std::vector<std::pair<double, double>>* fakes) {
  TempoMap m;
  m.offsetMs = -t.offsetSeconds * 1000.0;
  for (auto [beat, bpm] : Pairs(t.bpms)) {
    // A negative tempo is how old files wrote a warp; those beats are passed over.
    if (bpm > 0) m.bpms.push_back({beat, bpm});
  }
  if (m.bpms.empty()) m.bpms.push_back({0, 120});
  std::stable_sort(m.bpms.begin(), m.bpms.end(),
                   [](const TempoMap::Bpm& a, const TempoMap::Bpm& b) { return a.beat < b.beat; });
  for (auto [beat, s] : Pairs(t.stops)) {
    if (s > 0) m.stops.push_back({beat, s * 1000.0});
  }
  for (auto [beat, s] : Pairs(t.delays)) {
    if (s > 0) m.delays.push_back({beat, s * 1000.0});
  }
  for (auto [beat, length] : Pairs(t.warps)) {
    if (length > 0) m.warps.push_back({beat, length});
  }
  for (const std::string& item : Split(t.signatures, ',')) {
    std::vector<std::string> f = Split(item, '=');
    double beat = 0, num = 4, den = 4;
    if (f.size() >= 3 && ParseNumber(f[0], &beat) && ParseNumber(f[1], &num) &&
        ParseNumber(f[2], &den) && num >= 1 && den >= 1) {
      // The editor's grid counts quarter beats: 6/8 is three of them.
      m.meters.push_back({beat, std::max(1, static_cast<int>(std::lround(num * 4 / den)))});
    }
  }
  *fakes = Pairs(t.fakes);
  return m;
}

int ColumnsOf(const std::string& type) {
  static const std::pair<const char*, int> kTypes[] = {
      {"dance-single", 4}, {"pump-single", 5},  {"dance-solo", 6},     {"pump-halfdouble", 6},
      {"dance-double", 8}, {"pump-double", 10}, {"kb7-single", 7},     {"dance-threepanel", 3},
      {"pump-couple", 10}, {"dance-couple", 8}, {"techno-single4", 4}, {"techno-single5", 5},
  };
  for (const auto& [name, columns] : kTypes) {
    if (LowerAscii(Trim(type)) == name) return columns;
  }
  return 0;
}

int DifficultyRank(const std::string& name) {
  static const char* const kNames[] = {"beginner", "easy", "medium", "hard", "challenge", "edit"};
  std::string n = LowerAscii(Trim(name));
  for (int i = 0; i < 6; i++) {
    if (n == kNames[i]) return i;
  }
  return 2;
}

struct ChartText {
  std::string type, description, difficulty, meter, notes;
  Timing timing;
  bool ownTiming = false;
};

// The notes of a chart's note data through the map.
void PlaceNotes(const ChartText& text, const TempoMap& map,
                const std::vector<std::pair<double, double>>& fakes, SourceChart* chart) {
  int columns = ColumnsOf(text.type);
  std::vector<std::string> measures = Split(text.notes, ',');
  int mines = 0, lifts = 0, fakeNotes = 0, keysounds = 0, warped = 0, rolls = 0, unended = 0;
  std::vector<int> open;  // per column: the note index of an open hold, or -1
  double lastBeat = 0;
  for (std::size_t m = 0; m < measures.size(); m++) {
    std::vector<std::string> rows;
    for (const std::string& raw : Split(measures[m], '\n')) {
      std::string row;
      // Attached data ({...} and [...]) belongs to the note before it.
      int depth = 0;
      for (char c : raw) {
        if (c == '{' || c == '[')
          depth++;
        else if (c == '}' || c == ']')
          depth = std::max(0, depth - 1);
        else if (depth == 0 && c != ' ' && c != '\t' && c != '\r')
          row += c;
      }
      if (!row.empty()) rows.push_back(row);
    }
    for (std::size_t r = 0; r < rows.size(); r++) {
      if (columns == 0) columns = static_cast<int>(rows[r].size());
      if (open.empty()) open.assign(static_cast<std::size_t>(columns), -1);
      double beat =
          (static_cast<double>(m) + static_cast<double>(r) / rows.size()) * kBeatsPerMeasure;
      bool fake = std::any_of(fakes.begin(), fakes.end(), [beat](const auto& f) {
        return beat >= f.first - 1e-6 && beat < f.first + f.second - 1e-6;
      });
      bool inWarp = BeatWarped(map, beat);
      for (int c = 0; c < columns && c < static_cast<int>(rows[r].size()); c++) {
        char k = rows[r][c];
        if (k == '0') continue;
        if (k == 'M' || k == 'm')
          mines++;
        else if (k == 'L' || k == 'l')
          lifts++;
        else if (k == 'F' || k == 'f')
          fakeNotes++;
        else if (k == 'K' || k == 'k')
          keysounds++;
        if (k == '3' && open[c] >= 0) {
          chart->notes[open[c]].endMs = BeatMs(map, beat);
          open[c] = -1;
          continue;
        }
        if (k != '1' && k != '2' && k != '4') continue;
        if (fake || inWarp) {
          (inWarp ? warped : fakeNotes)++;
          continue;
        }
        if (open[c] >= 0) unended++;
        open[c] = -1;
        SourceNote n;
        n.ms = BeatMs(map, beat);
        n.column = c;
        chart->notes.push_back(n);
        if (k == '2' || k == '4') open[c] = static_cast<int>(chart->notes.size()) - 1;
        if (k == '4') rolls++;
        lastBeat = std::max(lastBeat, beat);
      }
    }
  }
  for (int o : open) unended += o >= 0 ? 1 : 0;
  chart->columns = columns;
  auto say = [&](int n, const char* one, const char* many, const char* what) {
    if (n > 0) chart->notices.push_back(Counted(n, one, many) + what);
  };
  say(mines, "mine", "mines", " left out");
  say(lifts, "lift", "lifts", " left out");
  say(fakeNotes, "fake note", "fake notes", " left out");
  say(keysounds, "keysound-only note", "keysound-only notes", " left out");
  say(warped, "note", "notes", " inside warps left out (they cannot be hit)");
  say(rolls, "roll", "rolls", " made long notes");
  say(unended, "hold", "holds", " without an end made taps");
  if (map.bpms.size() > 1)
    chart->features.push_back(
        Counted(static_cast<int>(map.bpms.size()) - 1, "tempo change", "tempo changes"));
  if (!map.stops.empty())
    chart->features.push_back(Counted(static_cast<int>(map.stops.size()), "stop", "stops"));
  if (!map.delays.empty())
    chart->features.push_back(Counted(static_cast<int>(map.delays.size()), "delay", "delays"));
  if (!map.warps.empty())
    chart->features.push_back(Counted(static_cast<int>(map.warps.size()), "warp", "warps"));
  if (text.ownTiming) chart->features.push_back("timing of its own");
  // Bar lines on every measure of the time signatures, up to the last note's.
  double beat = 0;
  while (beat <= lastBeat + 1e-6 && chart->barLines.size() < 100000) {
    if (!BeatWarped(map, beat)) chart->barLines.push_back(BeatMs(map, beat));
    int perMeasure = 4;
    for (const TempoMap::Meter& mt : map.meters) {
      if (mt.beat <= beat + 1e-6) perMeasure = mt.beatsPerMeasure;
    }
    beat += perMeasure;
  }
  chart->tempo = TempoRowsOf(map);
}

}  // namespace

bool ParseStepManiaText(const std::string& bytes, bool ssc, const std::string& shown,
                        SourceSong* song, std::string* error) {
  std::vector<Tag> tags = ReadTags(bytes);
  Timing songTiming;
  std::vector<ChartText> charts;
  std::string title, artist, translit, artistTranslit, music, banner, background;
  double sampleStart = -1, sampleLength = -1;
  bool inChart = false;
  for (const Tag& t : tags) {
    if (ssc && t.key == "NOTEDATA") {
      charts.push_back({});
      inChart = true;
      continue;
    }
    if (inChart) {
      ChartText& c = charts.back();
      if (t.key == "STEPSTYPE")
        c.type = t.value;
      else if (t.key == "DESCRIPTION")
        c.description = t.value;
      else if (t.key == "CHARTNAME" && c.description.empty())
        c.description = t.value;
      else if (t.key == "DIFFICULTY")
        c.difficulty = t.value;
      else if (t.key == "METER")
        c.meter = t.value;
      else if (t.key == "NOTES" || t.key == "NOTES2")
        c.notes = t.value;
      else {
        TakeTiming(t, &c.timing);
        if (t.key == "BPMS" || t.key == "STOPS" || t.key == "DELAYS" || t.key == "WARPS" ||
            t.key == "OFFSET" || t.key == "FAKES") {
          c.ownTiming = true;
        }
      }
      continue;
    }
    if (t.key == "TITLE")
      title = t.value;
    else if (t.key == "TITLETRANSLIT")
      translit = t.value;
    else if (t.key == "ARTIST")
      artist = t.value;
    else if (t.key == "ARTISTTRANSLIT")
      artistTranslit = t.value;
    else if (t.key == "MUSIC")
      music = t.value;
    else if (t.key == "BANNER")
      banner = t.value;
    else if (t.key == "BACKGROUND")
      background = t.value;
    else if (t.key == "SAMPLESTART")
      ParseNumber(t.value, &sampleStart);
    else if (t.key == "SAMPLELENGTH")
      ParseNumber(t.value, &sampleLength);
    else if (t.key == "NOTES" && !ssc) {
      // type:description:difficulty:meter:radar:notes
      std::vector<std::string> f = Split(t.value, ':');
      if (f.size() < 6) continue;
      ChartText c;
      c.type = f[0];
      c.description = Trim(f[1]);
      c.difficulty = f[2];
      c.meter = f[3];
      c.notes = f[5];
      charts.push_back(c);
    } else {
      TakeTiming(t, &songTiming);
    }
  }
  if (charts.empty()) {
    *error = shown + ": holds no chart (#NOTES)";
    return false;
  }
  std::string encoding;
  song->title = DecodeTitleText(Trim(title.empty() ? translit : title), &encoding);
  song->artist = DecodeTitleText(Trim(artist.empty() ? artistTranslit : artist), &encoding);
  if (!Trim(music).empty()) {
    std::string found = ResolveSourceFile(song->folder, music);
    song->audio = found.empty() ? JoinPath(song->folder, Trim(music)) : found;
  }
  if (sampleStart >= 0) song->previewMs = sampleStart * 1000.0;
  if (sampleLength > 0) song->previewLengthMs = sampleLength * 1000.0;
  song->image = ResolveSourceFile(song->folder, banner);
  if (song->image.empty()) song->image = ResolveSourceFile(song->folder, background);
  for (ChartText& c : charts) {
    Timing timing = songTiming;
    // A chart's own tags replace the song's, one kind at a time.
    if (c.timing.hasOffset) timing.offsetSeconds = c.timing.offsetSeconds, timing.hasOffset = true;
    if (c.timing.hasBpms) timing.bpms = c.timing.bpms;
    if (!c.timing.stops.empty()) timing.stops = c.timing.stops;
    if (!c.timing.delays.empty()) timing.delays = c.timing.delays;
    if (!c.timing.warps.empty()) timing.warps = c.timing.warps;
    if (!c.timing.signatures.empty()) timing.signatures = c.timing.signatures;
    if (!c.timing.fakes.empty()) timing.fakes = c.timing.fakes;
    std::vector<std::pair<double, double>> fakes;
    TempoMap map = MapOf(timing, &fakes);
    SourceChart chart;
    chart.file = shown;
    std::string type = Trim(c.type);
    chart.name =
        type + " " + Trim(c.difficulty) + (c.description.empty() ? "" : " " + c.description);
    double meter = -1;
    if (ParseNumber(c.meter, &meter)) chart.difficulty = meter;
    chart.difficultyScale = StartsWithNoCase(type, "pump") ? 20 : 10;
    chart.order = DifficultyRank(c.difficulty);
    PlaceNotes(c, map, fakes, &chart);
    song->charts.push_back(std::move(chart));
  }
  return true;
}

bool ReadStepManiaSong(const std::string& file, SourceSong* song, std::string* error) {
  song->format = "StepMania";
  song->folder = ParentPath(file);
  std::string bytes;
  if (!ReadChartFile(file, &bytes, error)) return false;
  std::string name = LowerAscii(BaseName(file));
  bool ssc = name.size() > 4 && name.compare(name.size() - 4, 4, ".ssc") == 0;
  return ParseStepManiaText(bytes, ssc, BaseName(file), song, error);
}

}  // namespace songtool
