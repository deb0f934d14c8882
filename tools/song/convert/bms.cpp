// bms.cpp -- BMS charts (.bms, .bme, .bml): measures with their channel 02 lengths, tempo by
// channels 03 and 08, stops by 09, keys, long notes (channels 5x or #LNOBJ), keysounds, and the
// first branch of every #RANDOM
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "convert.h"

namespace songtool {
namespace {

constexpr int kMeasures = 1000;
constexpr int kIds = 36 * 36;
constexpr double kStopUnitsPerBeat = 48;  // #STOPxx counts 1/192 of a 4-beat measure

int Base36(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

int Id(const std::string& s, std::size_t at) {
  if (at + 2 > s.size()) return -1;
  int a = Base36(s[at]), b = Base36(s[at + 1]);
  return a < 0 || b < 0 ? -1 : a * 36 + b;
}

struct Object {
  int measure = 0;
  double position = 0;  // 0..1 of the measure
  int channel = 0;      // its two base-36 digits as one number
  int value = 0;
};

// The lines that count: a #RANDOM takes its first branch (#IF 1), nested ones too.
struct Branches {
  std::vector<int> random;  // the value of each open #RANDOM
  std::vector<bool> active;
  bool used = false;
  bool Active() const {
    return std::all_of(active.begin(), active.end(), [](bool b) { return b; });
  }
};

// Whether the line is a control of the branches (and follows it).
bool TakeBranch(const std::string& upper, const std::string& arg, Branches* b) {
  double v = 0;
  bool number = ParseNumber(arg, &v);
  if (upper == "RANDOM" || upper == "SETRANDOM") {
    b->random.push_back(upper == "SETRANDOM" && number ? static_cast<int>(v) : 1);
    b->used = b->used || upper == "RANDOM";
    return true;
  }
  if (upper == "IF") {
    int r = b->random.empty() ? 1 : b->random.back();
    b->active.push_back(number && static_cast<int>(v) == r);
    return true;
  }
  if (upper == "ELSEIF" || upper == "ELSE") {
    if (!b->active.empty()) {
      // Taken once: an earlier branch that matched keeps the rest out.
      bool was = b->active.back();
      int r = b->random.empty() ? 1 : b->random.back();
      b->active.back() = !was && (upper == "ELSE" || (number && static_cast<int>(v) == r));
      if (was) b->active.back() = false;
    }
    return true;
  }
  if (upper == "ENDIF" || upper == "END") {
    if (!b->active.empty()) b->active.pop_back();
    return true;
  }
  if (upper == "ENDRANDOM") {
    if (!b->random.empty()) b->random.pop_back();
    return true;
  }
  return false;
}

// The key column of a 1P channel (11..19 and the long notes' 51..59), -1 for none; 16 and 56 are
// the scratch, column 5 (after the keys) until the key count is known.
int ColumnOf(int lowDigit) {
  switch (lowDigit) {
    case 1:
      return 0;
    case 2:
      return 1;
    case 3:
      return 2;
    case 4:
      return 3;
    case 5:
      return 4;
    case 8:
      return 5;
    case 9:
      return 6;
    case 6:
      return 100;  // the scratch
    default:
      return -1;
  }
}

int SoundIndex(SourceSong* song, const std::string& folder, const std::string& name) {
  std::string path = ResolveSourceFile(folder, name);
  if (path.empty()) {
    // Charts often name .wav where the folder holds .ogg: players try the other endings.
    std::string stem = name;
    std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos) stem = stem.substr(0, dot);
    for (const char* ext : {".ogg", ".wav", ".flac", ".mp3"}) {
      path = ResolveSourceFile(folder, stem + ext);
      if (!path.empty()) break;
    }
  }
  for (std::size_t i = 0; i < song->sounds.size(); i++) {
    if (song->sounds[i] == path && !path.empty()) return static_cast<int>(i);
  }
  song->sounds.push_back(path);
  song->soundVolume.push_back(1.0);
  return static_cast<int>(song->sounds.size()) - 1;
}

}  // namespace

bool ParseBmsChart(const std::string& bytes, const std::string& shown, SourceSong* song,
                   SourceChart* chart, std::string* error) {
  chart->file = shown;
  std::string title, artist, subtitle;
  double bpm = 130, playLevel = -1, difficulty = -1, volume = 100;
  int lnobj = -1;
  std::vector<double> bpmTable(kIds, 0), stopTable(kIds, -1);
  std::vector<std::string> wavTable(kIds);
  std::vector<double> lengths(kMeasures, 1.0);
  std::vector<Object> objects;
  Branches branches;
  std::string preview, stageFile, banner;
  for (const std::string& raw : SplitLines(bytes)) {
    std::string line = Trim(raw);
    if (line.size() < 2 || line[0] != '#') continue;
    // #mmmcc:data, a measure's objects
    bool channelLine = line.size() > 7 && line[6] == ':' &&
                       std::isdigit(static_cast<unsigned char>(line[1])) &&
                       std::isdigit(static_cast<unsigned char>(line[2])) &&
                       std::isdigit(static_cast<unsigned char>(line[3]));
    if (channelLine) {
      if (!branches.Active()) continue;
      int measure = std::atoi(line.substr(1, 3).c_str());
      int channel = Id(line, 4);
      std::string data = Trim(line.substr(7));
      if (channel < 0) continue;
      if (channel == 2) {
        double ratio = 1;
        if (ParseNumber(data, &ratio) && ratio > 0) lengths[measure] = ratio;
        continue;
      }
      std::size_t pairs = data.size() / 2;
      for (std::size_t i = 0; i < pairs; i++) {
        int value = Id(data, i * 2);
        if (channel == 3)
          value = static_cast<int>(std::strtol(data.substr(i * 2, 2).c_str(), nullptr, 16));
        if (value <= 0) continue;
        objects.push_back({measure, static_cast<double>(i) / pairs, channel, value});
      }
      continue;
    }
    std::size_t space = line.find_first_of(" \t");
    std::string word = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
    std::string arg = space == std::string::npos ? "" : Trim(line.substr(space + 1));
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (TakeBranch(upper, arg, &branches) || !branches.Active()) continue;
    double v = 0;
    if (upper == "TITLE")
      title = arg;
    else if (upper == "SUBTITLE")
      subtitle = arg;
    else if (upper == "ARTIST")
      artist = arg;
    else if (upper == "BPM" && ParseNumber(arg, &v) && v > 0)
      bpm = v;
    else if (upper == "PLAYLEVEL" && ParseNumber(arg, &v))
      playLevel = v;
    else if (upper == "DIFFICULTY" && ParseNumber(arg, &v))
      difficulty = v;
    else if (upper == "VOLWAV" && ParseNumber(arg, &v) && v >= 0)
      volume = v;
    else if (upper == "LNOBJ")
      lnobj = Id(arg, 0);
    else if (upper == "PREVIEW")
      preview = arg;
    else if (upper == "STAGEFILE")
      stageFile = arg;
    else if (upper == "BANNER")
      banner = arg;
    else if (upper.size() == 5 && upper.compare(0, 3, "BPM") == 0 && ParseNumber(arg, &v)) {
      int id = Id(upper, 3);
      if (id >= 0) bpmTable[id] = v;
    } else if (upper.size() == 6 && upper.compare(0, 4, "STOP") == 0 && ParseNumber(arg, &v)) {
      int id = Id(upper, 4);
      if (id >= 0) stopTable[id] = v;
    } else if (upper.size() == 5 && upper.compare(0, 3, "WAV") == 0) {
      int id = Id(upper, 3);
      if (id >= 0) wavTable[id] = arg;
    }
  }
  // Measures and their beats.
  std::vector<double> measureBeat(kMeasures + 1, 0);
  int lastMeasure = 0;
  for (const Object& o : objects) lastMeasure = std::max(lastMeasure, o.measure);
  for (int m = 0; m < kMeasures; m++) measureBeat[m + 1] = measureBeat[m] + 4 * lengths[m];
  auto beatOf = [&](const Object& o) {
    return measureBeat[o.measure] + 4 * lengths[o.measure] * o.position;
  };
  std::stable_sort(objects.begin(), objects.end(),
                   [&](const Object& a, const Object& b) { return beatOf(a) < beatOf(b); });

  TempoMap map;
  map.bpms.push_back({0, bpm});
  std::vector<std::pair<double, double>> stopBeats;  // beat, units
  int tempoChanges = 0;
  for (const Object& o : objects) {
    double beat = beatOf(o);
    double to = 0;
    if (o.channel == 3)
      to = o.value;
    else if (o.channel == 8)
      to = bpmTable[o.value];
    else if (o.channel == 9 && stopTable[o.value] > 0)
      stopBeats.push_back({beat, stopTable[o.value]});
    if ((o.channel == 3 || o.channel == 8) && to > 0) {
      if (map.bpms.back().beat == beat)
        map.bpms.back().bpm = to;
      else
        map.bpms.push_back({beat, to});
      tempoChanges++;
    }
  }
  for (auto [beat, units] : stopBeats) {
    map.stops.push_back({beat, units / kStopUnitsPerBeat * 60000.0 / BpmAt(map, beat)});
  }
  for (int m = 0; m <= lastMeasure; m++) {
    if (m == 0 || lengths[m] != lengths[m - 1]) {
      map.meters.push_back(
          {measureBeat[m], std::max(1, static_cast<int>(std::lround(4 * lengths[m])))});
    }
  }

  // Notes, long notes and keysounds.
  bool sevenKeys = false, scratch = false, secondPlayer = false;
  for (const Object& o : objects) {
    int hi = o.channel / 36, lo = o.channel % 36;
    if ((hi == 1 || hi == 5) && (lo == 8 || lo == 9)) sevenKeys = true;
    if ((hi == 1 || hi == 5) && lo == 6) scratch = true;
    if (hi == 2 || hi == 6) secondPlayer = true;
  }
  int columns = sevenKeys ? 7 : 5;
  std::vector<int> openLn(8, -1);    // channels 5x: the open long note of each column
  std::vector<int> lastNote(8, -1);  // channels 1x: the last note, which #LNOBJ ends
  int lnobjEnds = 0, longNotes = 0, mines = 0, hidden = 0;
  std::map<int, int> soundOf;  // #WAV id -> the song's sound
  auto sound = [&](int id) {
    if (id <= 0 || id >= kIds || wavTable[id].empty()) return -1;
    auto it = soundOf.find(id);
    if (it != soundOf.end()) return it->second;
    int s = SoundIndex(song, song->folder, wavTable[id]);
    soundOf[id] = s;
    return s;
  };
  for (const Object& o : objects) {
    int hi = o.channel / 36, lo = o.channel % 36;
    double beat = beatOf(o);
    double ms = BeatMs(map, beat);
    if (o.channel == 1) {
      int s = sound(o.value);
      if (s >= 0) chart->soundEvents.push_back({ms, s, 0, -1});
      continue;
    }
    if (hi == 3 || hi == 4) hidden++;
    if (hi == 13 || hi == 14) mines++;  // D and E
    if (hi != 1 && hi != 5) continue;
    int column = ColumnOf(lo);
    if (column < 0) continue;
    int slot = column == 100 ? 7 : column;
    if (column == 100) column = columns;  // the scratch, after the keys
    if (hi == 1 && o.value == lnobj && lastNote[slot] >= 0) {
      chart->notes[lastNote[slot]].endMs = ms;
      lastNote[slot] = -1;
      lnobjEnds++;
      continue;
    }
    if (hi == 5 && openLn[slot] >= 0) {
      chart->notes[openLn[slot]].endMs = ms;
      openLn[slot] = -1;
      longNotes++;
      continue;
    }
    SourceNote n;
    n.ms = ms;
    n.column = column;
    chart->notes.push_back(n);
    int index = static_cast<int>(chart->notes.size()) - 1;
    if (hi == 5)
      openLn[slot] = index;
    else
      lastNote[slot] = index;
    int s = sound(o.value);
    if (s >= 0) chart->soundEvents.push_back({ms, s, 0, -1});
  }
  chart->columns = columns;
  chart->hasScratch = scratch;
  for (int m = 0; m <= lastMeasure + 1; m++) chart->barLines.push_back(BeatMs(map, measureBeat[m]));
  chart->tempo = TempoRowsOf(map);
  chart->difficulty = playLevel;
  chart->difficultyScale = 12;
  chart->order = difficulty >= 0 ? static_cast<int>(difficulty) : 0;
  chart->name = subtitle.empty() ? shown : subtitle;
  if (tempoChanges > 0)
    chart->features.push_back(Counted(tempoChanges, "tempo change", "tempo changes"));
  if (!map.stops.empty())
    chart->features.push_back(Counted(static_cast<long long>(map.stops.size()), "stop", "stops"));
  bool measureLengths = std::any_of(lengths.begin(), lengths.begin() + lastMeasure + 1,
                                    [](double l) { return l != 1.0; });
  if (measureLengths) chart->features.push_back("measures of other lengths (channel 02)");
  if (lnobjEnds > 0)
    chart->features.push_back(Counted(lnobjEnds, "long note", "long notes") + " by #LNOBJ");
  if (longNotes > 0)
    chart->features.push_back(Counted(longNotes, "long note", "long notes") + " by channels 5x");
  if (!chart->soundEvents.empty())
    chart->features.push_back(std::to_string(chart->soundEvents.size()) +
                              " keysounds and background sounds");
  if (branches.used) chart->notices.push_back("#RANDOM: the first branch (#IF 1) of each is taken");
  if (secondPlayer)
    chart->notices.push_back("the second player's side (channels 2x, 6x) is left out");
  if (hidden > 0)
    chart->notices.push_back(Counted(hidden, "invisible note", "invisible notes") + " left out");
  if (mines > 0) chart->notices.push_back(Counted(mines, "mine", "mines") + " left out");
  // The whole track is turned down as #VOLWAV says.
  for (double& v : song->soundVolume) v = volume / 100.0;
  std::string encoding;
  std::string texts = DecodeTitleText(title + "\n" + artist, &encoding);
  std::size_t nl = texts.find('\n');
  if (song->title.empty()) {
    song->title = Trim(texts.substr(0, nl));
    song->artist = nl == std::string::npos ? "" : Trim(texts.substr(nl + 1));
    song->textEncoding = encoding;
  }
  if (song->previewAudio.empty() && !preview.empty())
    song->previewAudio = ResolveSourceFile(song->folder, preview);
  if (song->image.empty())
    song->image = ResolveSourceFile(song->folder, !banner.empty() ? banner : stageFile);
  if (chart->notes.empty() && chart->soundEvents.empty()) {
    *error = shown + ": holds no notes";
    return false;
  }
  return true;
}

bool ReadBmsSong(const std::string& folder, const std::vector<std::string>& files, SourceSong* song,
                 std::string* error) {
  song->format = "BMS";
  song->folder = folder;
  for (const std::string& file : files) {
    std::string bytes, why;
    if (!ReadChartFile(file, &bytes, &why)) {
      song->notices.push_back(why);
      continue;
    }
    SourceChart chart;
    if (!ParseBmsChart(bytes, BaseName(file), song, &chart, &why)) {
      song->notices.push_back(why);
      continue;
    }
    song->charts.push_back(std::move(chart));
  }
  if (song->charts.empty()) {
    *error = song->notices.empty() ? folder + ": no BMS chart could be read" : song->notices.back();
    return false;
  }
  return true;
}

}  // namespace songtool
