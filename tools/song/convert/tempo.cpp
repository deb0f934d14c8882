// tempo.cpp -- the tempo map of a converted chart: beats to milliseconds, exact until the one
// rounding to ticks, and the tempo.txt rows the editor's grid follows
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "convert.h"

namespace songtool {
namespace {

// Beats that differ by less than this are the same beat (they come from decimal texts).
constexpr double kSameBeat = 1e-6;
constexpr double kSameMs = 1e-6;

// Milliseconds the beats [from, to) take at the map's tempi, warps not yet taken out.
double PlainMs(const TempoMap& map, double from, double to) {
  if (to <= from) return 0;
  double ms = 0;
  const std::size_t n = map.bpms.size();
  for (std::size_t i = 0; i < n; i++) {
    // The first tempo also holds before its beat, the last after it.
    double start = i == 0 ? -1e300 : map.bpms[i].beat;
    double end = i + 1 < n ? map.bpms[i + 1].beat : 1e300;
    double a = std::max(start, from), b = std::min(end, to);
    if (b > a && map.bpms[i].bpm > 0) ms += (b - a) * 60000.0 / map.bpms[i].bpm;
  }
  if (n == 0) ms = (to - from) * 60000.0 / 120.0;
  return ms;
}

}  // namespace

double BpmAt(const TempoMap& map, double beat) {
  double bpm = map.bpms.empty() ? 120.0 : map.bpms.front().bpm;
  for (const TempoMap::Bpm& b : map.bpms) {
    if (b.beat <= beat + kSameBeat) bpm = b.bpm;
  }
  return bpm;
}

double BeatMs(const TempoMap& map, double beat) {
  double ms = map.offsetMs;
  ms += beat >= 0 ? PlainMs(map, 0, beat) : -PlainMs(map, beat, 0);
  for (const TempoMap::Warp& w : map.warps) {
    double end = std::min(beat, w.beat + w.beats);
    if (end > w.beat) ms -= PlainMs(map, w.beat, end);
  }
  for (const TempoMap::Pause& s : map.stops) {
    if (s.beat < beat - kSameBeat) ms += s.ms;
  }
  for (const TempoMap::Pause& d : map.delays) {
    if (d.beat <= beat + kSameBeat) ms += d.ms;
  }
  return ms;
}

bool BeatWarped(const TempoMap& map, double beat) {
  for (const TempoMap::Warp& w : map.warps) {
    if (beat >= w.beat - kSameBeat && beat < w.beat + w.beats - kSameBeat) return true;
  }
  return false;
}

std::vector<TempoRow> TempoRowsOf(const TempoMap& map) {
  std::vector<double> beats = {0};
  for (const TempoMap::Bpm& b : map.bpms) beats.push_back(b.beat);
  for (const TempoMap::Meter& m : map.meters) beats.push_back(m.beat);
  for (const TempoMap::Warp& w : map.warps) beats.push_back(w.beat + w.beats);
  std::sort(beats.begin(), beats.end());
  auto meterAt = [&map](double beat) {
    int meter = 4;
    for (const TempoMap::Meter& m : map.meters) {
      if (m.beat <= beat + kSameBeat) meter = m.beatsPerMeasure;
    }
    return meter;
  };
  std::vector<TempoRow> rows;
  for (double beat : beats) {
    if (beat < 0 || BeatWarped(map, beat)) continue;
    // The grid goes on from where the beat's pauses end.
    double ms = BeatMs(map, beat);
    for (const TempoMap::Pause& s : map.stops) {
      if (std::fabs(s.beat - beat) <= kSameBeat) ms += s.ms;
    }
    rows.push_back({ms, BpmAt(map, beat), meterAt(beat)});
  }
  // A pause starts the grid again at its end.
  for (const TempoMap::Pause& s : map.stops) {
    rows.push_back({BeatMs(map, s.beat) + s.ms, BpmAt(map, s.beat), meterAt(s.beat)});
  }
  for (const TempoMap::Pause& d : map.delays) {
    rows.push_back({BeatMs(map, d.beat), BpmAt(map, d.beat), meterAt(d.beat)});
  }
  return rows;
}

std::int32_t MsToTick(double ms) { return static_cast<std::int32_t>(std::lround(ms / 10.0)); }

std::string FormatTempoFile(std::vector<TempoRow> rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TempoRow& a, const TempoRow& b) { return a.ms < b.ms - kSameMs; });
  std::vector<TempoRow> kept;
  for (std::size_t i = 0; i < rows.size(); i++) {
    TempoRow r = rows[i];
    if (r.bpm <= 0) continue;
    if (r.ms < 0) {
      // Moved forward by whole measures, so that its bar lines stay where they were.
      double measure = 60000.0 / r.bpm * std::max(1, r.beatsPerMeasure);
      r.ms += std::ceil(-r.ms / measure - 1e-9) * measure;
      if (i + 1 < rows.size() && rows[i + 1].ms <= r.ms + kSameMs) continue;
    }
    if (!kept.empty() && MsToTick(kept.back().ms) == MsToTick(r.ms)) kept.pop_back();
    if (!kept.empty() && kept.back().bpm == r.bpm &&
        kept.back().beatsPerMeasure == r.beatsPerMeasure &&
        std::fabs(std::remainder(r.ms - kept.back().ms,
                                 60000.0 / r.bpm * std::max(1, r.beatsPerMeasure))) < 1e-6) {
      continue;  // the same grid going on
    }
    kept.push_back(r);
  }
  // The file's form is the chart library's, which the editor reads: values outside what it
  // takes are brought within it (a BMS measure of a fraction of a beat has one beat).
  ::TempoMap map;
  for (const TempoRow& r : kept) {
    if (map.sections.size() >= static_cast<std::size_t>(kMaxTempoSections)) break;
    ::TempoSection section;
    section.tick = MsToTick(r.ms);
    section.bpm = std::min(r.bpm, kMaxTempoBpm);
    section.beatsPerMeasure = std::clamp<std::int32_t>(r.beatsPerMeasure, 1, kMaxTempoBeats);
    map.sections.push_back(section);
  }
  return FormatTempoText(map);
}

std::vector<double> BarLinesOfRows(const std::vector<TempoRow>& rows, double endMs) {
  std::vector<TempoRow> sorted = rows;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TempoRow& a, const TempoRow& b) { return a.ms < b.ms; });
  std::vector<double> bars;
  for (std::size_t i = 0; i < sorted.size(); i++) {
    const TempoRow& r = sorted[i];
    if (r.bpm <= 0) continue;
    double measure = 60000.0 / r.bpm * std::max(1, r.beatsPerMeasure);
    double until = i + 1 < sorted.size() ? sorted[i + 1].ms - 1.0 : endMs;
    // A tempo too fast for bar lines to mean anything gets none.
    if (measure < 100.0) continue;
    for (long k = 0;; k++) {
      double at = r.ms + k * measure;
      if (at > until || bars.size() > 100000) break;
      if (at >= 0) bars.push_back(at);
    }
  }
  return bars;
}

}  // namespace songtool
