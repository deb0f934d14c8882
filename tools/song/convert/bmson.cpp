// bmson.cpp -- bmson charts (JSON): notes on pulses of `resolution` a beat, bpm_events,
// stop_events, long notes by their `l`, and every sound channel's slices as keysounds
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "convert.h"

namespace songtool {
namespace {

using Json = nlohmann::json;

constexpr int kScratchLane = 8;  // beat-* modes put the scratch on x = 8

double Number(const Json& j, const char* key, double otherwise) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : otherwise;
}

std::string Text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

bool ParseBmsonText(const std::string& bytes, const std::string& shown, SourceSong* song,
                    SourceChart* chart, std::string* error) {
  Json doc = Json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    *error = shown + ": not a bmson file (not JSON)";
    return false;
  }
  const Json info = doc.value("info", Json::object());
  if (!info.is_object()) {
    *error = shown + ": not a bmson file (no info)";
    return false;
  }
  double resolution = Number(info, "resolution", 240);
  if (resolution <= 0) resolution = 240;
  chart->file = shown;
  TempoMap map;
  map.bpms.push_back({0, Number(info, "init_bpm", 130)});
  if (map.bpms[0].bpm <= 0) map.bpms[0].bpm = 130;
  auto beatOf = [resolution](const Json& e) { return Number(e, "y", 0) / resolution; };
  const Json bpms = doc.value("bpm_events", Json::array());
  std::vector<std::pair<double, double>> changes;
  for (const Json& e : bpms.is_array() ? bpms : Json::array()) {
    if (e.is_object() && Number(e, "bpm", 0) > 0)
      changes.push_back({beatOf(e), Number(e, "bpm", 0)});
  }
  std::stable_sort(changes.begin(), changes.end());
  for (auto [beat, bpm] : changes) {
    if (map.bpms.back().beat == beat)
      map.bpms.back().bpm = bpm;
    else
      map.bpms.push_back({beat, bpm});
  }
  const Json stops = doc.value("stop_events", Json::array());
  for (const Json& e : stops.is_array() ? stops : Json::array()) {
    double pulses = e.is_object() ? Number(e, "duration", 0) : 0;
    if (pulses <= 0) continue;
    double beat = beatOf(e);
    map.stops.push_back({beat, pulses / resolution * 60000.0 / BpmAt(map, beat)});
  }
  std::string mode = LowerAscii(Text(info, "mode_hint"));
  if (mode.empty()) mode = "beat-7k";
  bool beatMode = mode.rfind("beat-", 0) == 0;
  int columns = mode == "beat-5k"   ? 5
                : mode == "beat-7k" ? 7
                : mode == "popn-5k" ? 5
                : mode == "popn-9k" ? 9
                                    : 0;
  int maxLane = 0;
  double lastBeat = 0;
  const Json channels = doc.value("sound_channels", Json::array());
  for (const Json& ch : channels.is_array() ? channels : Json::array()) {
    if (!ch.is_object()) continue;
    std::string name = Text(ch, "name");
    int sound = -1;
    if (!name.empty()) {
      std::string path = ResolveSourceFile(song->folder, name);
      for (std::size_t i = 0; i < song->sounds.size() && sound < 0; i++) {
        if (!path.empty() && song->sounds[i] == path) sound = static_cast<int>(i);
      }
      if (sound < 0) {
        song->sounds.push_back(path);
        song->soundVolume.push_back(1.0);
        sound = static_cast<int>(song->sounds.size()) - 1;
      }
    }
    const Json notes = ch.value("notes", Json::array());
    std::vector<Json> sorted;
    for (const Json& n : notes.is_array() ? notes : Json::array()) {
      if (n.is_object()) sorted.push_back(n);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json& a, const Json& b) {
      return Number(a, "y", 0) < Number(b, "y", 0);
    });
    double playStart = 0;
    for (std::size_t i = 0; i < sorted.size(); i++) {
      const Json& n = sorted[i];
      double beat = beatOf(n);
      double ms = BeatMs(map, beat);
      auto c = n.find("c");
      bool continues = c != n.end() && c->is_boolean() && c->get<bool>();
      // A slice that continues plays on from where the channel's sound got to.
      if (!continues) playStart = ms;
      // The channel's next slice, at a later pulse, cuts this one.
      double cut = -1;
      for (std::size_t k = i + 1; k < sorted.size() && cut < 0; k++) {
        if (Number(sorted[k], "y", 0) > Number(n, "y", 0)) cut = BeatMs(map, beatOf(sorted[k]));
      }
      if (sound >= 0) chart->soundEvents.push_back({ms, sound, ms - playStart, cut});
      int x = static_cast<int>(Number(n, "x", 0));
      if (x <= 0) continue;
      SourceNote note;
      note.ms = ms;
      note.column = x - 1;
      double l = Number(n, "l", 0);
      if (l > 0) note.endMs = BeatMs(map, beat + l / resolution);
      if (beatMode && x == kScratchLane) {
        chart->hasScratch = true;
        note.column = -2;  // placed after the keys once their count is known
      } else {
        maxLane = std::max(maxLane, x);
      }
      lastBeat = std::max(lastBeat, beat + l / resolution);
      chart->notes.push_back(note);
    }
  }
  if (columns == 0) columns = std::max(1, maxLane);
  for (SourceNote& n : chart->notes) {
    if (n.column == -2) n.column = columns;
  }
  chart->columns = columns;
  const Json lines = doc.value("lines", Json::array());
  if (lines.is_array() && !lines.empty()) {
    for (const Json& l : lines) {
      if (l.is_object()) chart->barLines.push_back(BeatMs(map, beatOf(l)));
    }
  } else {
    for (double b = 0; b <= lastBeat && chart->barLines.size() < 100000; b += 4) {
      chart->barLines.push_back(BeatMs(map, b));
    }
  }
  chart->tempo = TempoRowsOf(map);
  double level = Number(info, "level", -1);
  chart->difficulty = level;
  chart->difficultyScale = 12;
  chart->name = Text(info, "chart_name").empty() ? shown : Text(info, "chart_name");
  if (map.bpms.size() > 1)
    chart->features.push_back(
        Counted(static_cast<long long>(map.bpms.size()) - 1, "tempo change", "tempo changes"));
  if (!map.stops.empty())
    chart->features.push_back(Counted(static_cast<long long>(map.stops.size()), "stop", "stops"));
  if (!chart->soundEvents.empty())
    chart->features.push_back(std::to_string(chart->soundEvents.size()) + " keysound slices");
  if (song->title.empty()) {
    std::string sub = Text(info, "subtitle");
    song->title = Text(info, "title") + (sub.empty() ? "" : " " + sub);
    song->artist = Text(info, "artist");
  }
  if (song->previewAudio.empty() && !Text(info, "preview_music").empty()) {
    song->previewAudio = ResolveSourceFile(song->folder, Text(info, "preview_music"));
  }
  for (const char* key : {"banner_image", "eyecatch_image", "back_image"}) {
    if (song->image.empty() && !Text(info, key).empty())
      song->image = ResolveSourceFile(song->folder, Text(info, key));
  }
  if (chart->notes.empty() && chart->soundEvents.empty()) {
    *error = shown + ": holds no notes";
    return false;
  }
  return true;
}

bool ReadBmsonChart(const std::string& file, SourceSong* song, std::string* error) {
  std::string bytes;
  if (!ReadChartFile(file, &bytes, error)) return false;
  SourceChart chart;
  if (!ParseBmsonText(bytes, BaseName(file), song, &chart, error)) return false;
  song->charts.push_back(std::move(chart));
  return true;
}

}  // namespace songtool
