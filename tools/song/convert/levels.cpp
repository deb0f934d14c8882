// levels.cpp -- which charts of a song become levels 1 to 4, the columns' lanes, the notes that
// cannot stay, the bar lines, and the star and speed rules
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>

#include "convert.h"

namespace songtool {
namespace {

constexpr char kLaneKeys[kPlayLanes + 1] = {'-', 'D', 'F', 'J', 'K', 'L'};

// The lane of each column (and of the scratch after them), 0 = left out; empty = not converted.
std::vector<int> LaneMap(const SourceChart& c, const ConvertOptions& o, int* group,
                         std::string* why) {
  std::vector<int> map;
  if (c.columns == kPlayLanes) {
    *group = 0;
    for (int i = 1; i <= kPlayLanes; i++) map.push_back(i);
  } else if (c.columns == 4) {
    *group = 1;
    map.assign(o.fourLanes, o.fourLanes + 4);
  } else if (c.columns > 0 && c.columns < static_cast<int>(o.keyMaps.size()) &&
             static_cast<int>(o.keyMaps[c.columns].size()) == c.columns) {
    *group = 2;
    map = o.keyMaps[c.columns];
  } else {
    *why = std::to_string(c.columns) + " columns: not converted (give --keys " +
           std::to_string(c.columns) + "=LANES to fold them onto the five lanes)";
    return {};
  }
  map.push_back(o.scratchLane);
  return map;
}

std::string LaneWords(const std::vector<int>& map, int columns, bool scratch) {
  std::string out;
  for (int c = 0; c < columns; c++) {
    if (!out.empty()) out += " ";
    out += std::to_string(c + 1) + ">";
    out += map[c] == 0 ? std::string("out") : std::string(1, kLaneKeys[map[c]]);
  }
  if (scratch)
    out += std::string(" scratch>") +
           (map[columns] == 0 ? "out" : std::string(1, kLaneKeys[map[columns]]));
  return out;
}

// The spread choice of k of n sorted things: the first, the last and the rest evenly between.
std::vector<int> Spread(int n, int k) {
  std::vector<int> picks;
  if (k >= n) {
    for (int i = 0; i < n; i++) picks.push_back(i);
    return picks;
  }
  for (int i = 0; i < k; i++) {
    int at = k == 1 ? 0 : static_cast<int>(std::lround(static_cast<double>(i) * (n - 1) / (k - 1)));
    picks.push_back(at);
  }
  return picks;
}

LevelPlan MakeLevel(const SourceChart& c, int index, const std::vector<int>& map) {
  LevelPlan plan;
  plan.chart = index;
  plan.stars = StarsOf(c);
  plan.speed = SpeedOf(c);
  plan.lanes = LaneWords(map, c.columns, c.hasScratch);
  struct Placed {
    std::int32_t tick, length, lane;
    double ms, endMs;
  };
  std::vector<Placed> placed;
  for (const SourceNote& n : c.notes) {
    int lane = n.column >= 0 && n.column < static_cast<int>(map.size()) ? map[n.column] : 0;
    if (lane == 0) {
      if (n.column == c.columns)
        plan.scratchDropped++;
      else
        plan.dropped++;
      continue;
    }
    std::int32_t tick = MsToTick(n.ms);
    if (n.ms < 0 || tick < 0) {
      plan.droppedBefore++;
      continue;
    }
    std::int32_t length = n.endMs > n.ms ? std::max(0, MsToTick(n.endMs) - tick) : 0;
    placed.push_back({tick, length, lane, n.ms, n.endMs});
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.tick < b.tick; });
  std::int32_t busy[kPlayLanes + 1];
  std::fill(std::begin(busy), std::end(busy), -1);
  std::vector<Placed> kept;
  for (const Placed& p : placed) {
    if (p.tick <= busy[p.lane]) {
      plan.droppedCollisions++;
      continue;
    }
    busy[p.lane] = p.tick + p.length;
    kept.push_back(p);
  }
  if (static_cast<int>(kept.size()) > kMaxRecords) {
    plan.droppedOver = static_cast<int>(kept.size()) - kMaxRecords;
    plan.overFromTick = kept[kMaxRecords].tick;
    kept.resize(kMaxRecords);
  }
  for (const Placed& p : kept) {
    plan.largestRoundingMs = std::max(plan.largestRoundingMs, std::fabs(p.ms - p.tick * 10.0));
    if (p.length > 0) {
      plan.largestRoundingMs =
          std::max(plan.largestRoundingMs, std::fabs(p.endMs - (p.tick + p.length) * 10.0));
    }
  }
  std::vector<Record> bars;
  std::int32_t lastTick = -1;
  for (double ms : c.barLines) {
    std::int32_t t = MsToTick(ms);
    if (t < 0 || t == lastTick) continue;
    bars.push_back({t, 0, 0});
    lastTick = t;
  }
  if (kept.size() + bars.size() > static_cast<std::size_t>(kMaxRecords)) {
    plan.droppedBars = static_cast<int>(bars.size());
    bars.clear();
  }
  // Bar lines first at a shared moment: the game keeps the file's order within a tick.
  std::size_t b = 0;
  for (const Placed& p : kept) {
    while (b < bars.size() && bars[b].time <= p.tick) plan.records.push_back(bars[b++]);
    plan.records.push_back({p.tick, p.lane, p.length});
  }
  while (b < bars.size()) plan.records.push_back(bars[b++]);
  return plan;
}

}  // namespace

double NotesPerSecond(const SourceChart& chart) {
  if (chart.notes.empty()) return 0;
  double first = chart.notes.front().ms, last = first;
  for (const SourceNote& n : chart.notes) {
    first = std::min(first, n.ms);
    last = std::max(last, n.ms);
  }
  return static_cast<double>(chart.notes.size()) / std::max(1.0, (last - first) / 1000.0);
}

std::int32_t StarsOf(const SourceChart& c) {
  double nps = NotesPerSecond(c);
  double stars = 0;
  if (c.difficulty < 0) {
    stars = nps;
  } else if (c.starsWithDensity) {
    stars = c.difficulty / 2.0 + nps / 2.0;
  } else {
    stars = c.difficulty * 10.0 / std::max(1.0, c.difficultyScale);
  }
  return std::clamp(static_cast<std::int32_t>(std::lround(stars)), 1, 10);
}

std::int32_t SpeedOf(const SourceChart& c) {
  double nps = NotesPerSecond(c);
  return std::clamp(100 + 10 * static_cast<std::int32_t>(std::lround(nps - 4.0)), 80, 200);
}

std::vector<LevelPlan> PlanLevels(const SourceSong& song, const ConvertOptions& o,
                                  std::vector<std::string>* report) {
  struct Candidate {
    int index, group;
    std::vector<int> map;
  };
  std::vector<Candidate> candidates;
  for (int i = 0; i < static_cast<int>(song.charts.size()); i++) {
    const SourceChart& c = song.charts[i];
    std::string line = "  chart " + std::to_string(i + 1) + ": " + c.file +
                       (c.name.empty() || c.name == c.file ? "" : " [" + c.name + "]") + ", " +
                       std::to_string(c.columns) + " columns" + (c.hasScratch ? " + scratch" : "") +
                       ", " + std::to_string(c.notes.size()) + " notes";
    if (c.difficulty >= 0) {
      char d[32];
      std::snprintf(d, sizeof d, ", difficulty %g", c.difficulty);
      line += d;
    }
    std::string why = c.skipped;
    int group = 0;
    std::vector<int> map;
    if (why.empty()) map = LaneMap(c, o, &group, &why);
    if (why.empty() && c.notes.empty()) why = "no notes";
    bool wanted =
        o.charts.empty() || std::find(o.charts.begin(), o.charts.end(), i + 1) != o.charts.end();
    if (!why.empty()) {
      line += ": " + why;
    } else if (!wanted) {
      line += ": not among --charts";
    } else {
      candidates.push_back({i, group, map});
    }
    report->push_back(line);
  }
  if (o.charts.empty()) {
    // Easiest first, 5-lane charts before the others.
    auto key = [&song](const Candidate& c) {
      const SourceChart& s = song.charts[c.index];
      return std::make_tuple(c.group, StarsOf(s), s.order, NotesPerSecond(s));
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&key](const Candidate& a, const Candidate& b) { return key(a) < key(b); });
    if (candidates.size() > static_cast<std::size_t>(kLevels)) {
      // The best group fills the levels; the next ones only what it leaves.
      std::vector<Candidate> chosen;
      std::size_t at = 0;
      while (at < candidates.size() && chosen.size() < static_cast<std::size_t>(kLevels)) {
        std::size_t end = at;
        while (end < candidates.size() && candidates[end].group == candidates[at].group) end++;
        int room = kLevels - static_cast<int>(chosen.size());
        for (int p : Spread(static_cast<int>(end - at), room)) chosen.push_back(candidates[at + p]);
        at = end;
      }
      for (const Candidate& c : candidates) {
        bool taken = std::any_of(chosen.begin(), chosen.end(),
                                 [&c](const Candidate& x) { return x.index == c.index; });
        if (!taken) {
          report->push_back("  chart " + std::to_string(c.index + 1) +
                            " left out: only four levels (choose with --charts)");
        }
      }
      candidates = chosen;
    }
  } else {
    std::vector<Candidate> ordered;
    for (int want : o.charts) {
      for (const Candidate& c : candidates) {
        if (c.index + 1 == want) ordered.push_back(c);
      }
    }
    candidates = ordered;
    if (candidates.size() > static_cast<std::size_t>(kLevels)) candidates.resize(kLevels);
  }
  std::vector<LevelPlan> plans;
  for (const Candidate& c : candidates)
    plans.push_back(MakeLevel(song.charts[c.index], c.index, c.map));
  return plans;
}

}  // namespace songtool
