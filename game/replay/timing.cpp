// timing.cpp -- records the timing of a play and keeps the last plays of each level in its file
#include "replay/timing.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "kit.h"
#include "play/play.h"
#include "replay/recordtext.h"
#include "shell/shell.h"

PlayTiming playTiming;

namespace {

using recordtext::ReadInt;
using recordtext::Words;

constexpr const char* kTimingHeader = "kestrune-timing 1";
// Any moment or distance beyond these is not a play's: a hostile or damaged value.
constexpr double kLargestSongMs = 1e8;
constexpr double kLargestDistanceMs = 1e6;

double TicksToMs(double ticks) { return ticks * 1000.0 / playState.ticksPerSecond; }

void AddEvent(const TimingEvent& e) {
  if (playTiming.count < kMaxTimingEvents) playTiming.events[playTiming.count++] = e;
}

void ReleaseAt(int laneIndex, double playTime) {
  const int k = playTiming.heldLong[laneIndex];
  playTiming.heldLong[laneIndex] = -1;
  const Note& n = chart.notes[k];
  const double end = static_cast<double>(n.time) + n.length;
  AddEvent({.note = k,
            .lane = static_cast<std::int8_t>(n.lane),
            .kind = kTimingRelease,
            .songMs = TicksToMs(end),
            .distanceMs = TicksToMs(playTime - end)});
}

bool ReadMs(std::string_view s, double largest, double* out) {
  double v = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (error != std::errc{} || end != s.data() + s.size() || !std::isfinite(v) ||
      std::fabs(v) > largest)
    return false;
  *out = v;
  return true;
}

// "name=value" with a whole value in range.
bool ReadField(std::string_view word, std::string_view name, std::int64_t low, std::int64_t high,
               std::int64_t* out) {
  if (word.size() <= name.size() + 1 || word.substr(0, name.size()) != name ||
      word[name.size()] != '=')
    return false;
  return ReadInt(word.substr(name.size() + 1), low, high, out);
}

bool ParsePlayLine(const std::vector<std::string_view>& w, TimingPlay* play, std::int64_t* count) {
  std::int64_t score = 0, offset = 0;
  if (w.size() != 5 || w[0] != "play" || !ReadField(w[1], "score", INT32_MIN, INT32_MAX, &score) ||
      !ReadField(w[2], "audio_offset_ms", -1000, 1000, &offset) ||
      (w[3] != "judge_at=frame" && w[3] != "judge_at=press") ||
      !ReadField(w[4], "events", 0, kMaxTimingEvents, count))
    return false;
  play->score = static_cast<std::int32_t>(score);
  play->audioOffsetMs = static_cast<std::int32_t>(offset);
  play->judgeAtPress = w[3] == "judge_at=press";
  return true;
}

bool ParseEventLine(const std::vector<std::string_view>& w, TimingEvent* e) {
  if (w.empty()) return false;
  std::size_t fields = 0;
  if (w[0] == "hit") {
    e->kind = kTimingHit, fields = 6;
  } else if (w[0] == "release") {
    e->kind = kTimingRelease, fields = 5;
  } else if (w[0] == "miss") {
    e->kind = kTimingMiss, fields = 4;
  } else {
    return false;
  }
  std::int64_t note = 0, lane = 0, grade = -1;
  if (w.size() != fields || !ReadInt(w[1], 0, kMaxNotes - 1, &note) ||
      !ReadInt(w[2], 1, kChartLanes, &lane) || !ReadMs(w[3], kLargestSongMs, &e->songMs))
    return false;
  e->distanceMs = 0.0;
  if (fields >= 5 && !ReadMs(w[4], kLargestDistanceMs, &e->distanceMs)) return false;
  if (fields == 6 && !ReadInt(w[5], 0, 3, &grade)) return false;
  e->note = static_cast<std::int32_t>(note);
  e->lane = static_cast<std::int8_t>(lane);
  e->grade = static_cast<std::int8_t>(grade);
  return true;
}

}  // namespace

void ResetPlayTiming() {
  playTiming.count = 0;
  for (std::int32_t& k : playTiming.heldLong) k = -1;
}

void RecordTimingHit(int note, int lane, double at, int grade) {
  const Note& n = chart.notes[note];
  AddEvent({.note = note,
            .lane = static_cast<std::int8_t>(lane),
            .kind = kTimingHit,
            .grade = static_cast<std::int8_t>(grade),
            .songMs = TicksToMs(n.time),
            .distanceMs = TicksToMs(at - n.time)});
  if (n.length > 0 && lane >= 1 && lane <= kChartLanes) {
    // A second long note hit in the lane before the first was let go ends the first here.
    if (playTiming.heldLong[lane - 1] >= 0) ReleaseAt(lane - 1, at);
    playTiming.heldLong[lane - 1] = note;
  }
}

void RecordTimingReleases(const bool down[kChartLanes], double playTime) {
  for (int i = 0; i < kChartLanes; i++) {
    if (playTiming.heldLong[i] >= 0 && !down[i]) ReleaseAt(i, playTime);
  }
}

void FinishPlayTiming() {
  for (int i = 0; i < kChartLanes; i++) {
    if (playTiming.heldLong[i] >= 0) ReleaseAt(i, playState.playTime);
  }
  const int last = std::min(chart.lineCount, kMaxNotes - 1);
  for (int k = 0; k <= last; ++k) {
    const Note& n = chart.notes[k];
    if (n.time == kSpareTime || n.lane == 0 || n.unhit == 0) continue;
    AddEvent({.note = k,
              .lane = static_cast<std::int8_t>(n.lane),
              .kind = kTimingMiss,
              .songMs = TicksToMs(n.time)});
  }
}

TimingPlay CurrentTimingPlay(std::int32_t score) {
  TimingPlay play{.score = score,
                  .audioOffsetMs = Options.audioOffsetMs,
                  .judgeAtPress = Options.judgeAtPress,
                  .events = {}};
  play.events.assign(playTiming.events, playTiming.events + playTiming.count);
  return play;
}

std::string TimingFileText(const std::vector<TimingPlay>& plays) {
  std::string text = std::string(kTimingHeader) + "\n";
  char line[160];
  for (const TimingPlay& p : plays) {
    std::snprintf(line, sizeof line, "play score=%d audio_offset_ms=%d judge_at=%s events=%zu\n",
                  p.score, p.audioOffsetMs, p.judgeAtPress ? "press" : "frame", p.events.size());
    text += line;
    for (const TimingEvent& e : p.events) {
      if (e.kind == kTimingHit) {
        std::snprintf(line, sizeof line, "hit %d %d %.2f %.2f %d\n", e.note, e.lane, e.songMs,
                      e.distanceMs, e.grade);
      } else if (e.kind == kTimingRelease) {
        std::snprintf(line, sizeof line, "release %d %d %.2f %.2f\n", e.note, e.lane, e.songMs,
                      e.distanceMs);
      } else {
        std::snprintf(line, sizeof line, "miss %d %d %.2f\n", e.note, e.lane, e.songMs);
      }
      text += line;
    }
    text += "end\n";
  }
  return text;
}

bool ParseTimingFile(const std::string& bytes, std::vector<TimingPlay>* plays, std::string* why) {
  plays->clear();
  std::string_view rest(bytes);
  int lineNumber = 0;
  TimingPlay play;
  std::int64_t expected = 0;
  bool inPlay = false;
  auto fail = [&](const char* what) {
    *why = "line " + std::to_string(lineNumber) + ": " + what;
    plays->clear();
    return false;
  };
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return lineNumber++, fail("the file ends inside a line");
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != kTimingHeader) return fail("not a timing file of this version");
      continue;
    }
    const std::vector<std::string_view> w = Words(line);
    if (!inPlay) {
      play = TimingPlay{};
      if (!ParsePlayLine(w, &play, &expected)) return fail("a play's line was expected");
      play.events.reserve(static_cast<std::size_t>(expected));
      inPlay = true;
    } else if (w.size() == 1 && w[0] == "end") {
      if (static_cast<std::int64_t>(play.events.size()) != expected)
        return fail("the play holds another number of moments than it says");
      plays->push_back(std::move(play));
      if (plays->size() > kKeptTimingPlays) plays->erase(plays->begin());
      inPlay = false;
    } else {
      TimingEvent e;
      if (static_cast<std::int64_t>(play.events.size()) >= expected || !ParseEventLine(w, &e))
        return fail("a damaged moment");
      play.events.push_back(e);
    }
  }
  if (lineNumber == 0) return fail("the file is empty");
  if (inPlay) return fail("the last play has no end");
  return true;
}

void AddTimingPlay(std::vector<TimingPlay>* plays, TimingPlay play) {
  plays->push_back(std::move(play));
  while (plays->size() > kKeptTimingPlays) plays->erase(plays->begin());
}

void SavePlayTiming(const SongEntry& e, int level, const TimingPlay& play) {
  char path[kSongPathBytes] = {};
  std::snprintf(path, sizeof path, "Musics\\%s\\timing%d.txt", e.folder, (level & 3) + 1);
  std::vector<TimingPlay> plays;
  std::string bytes;
  if (kit::ReadFileHead(path, kMaxTimingFileBytes + 1, &bytes)) {
    std::string why;
    if (bytes.size() > kMaxTimingFileBytes) why = "longer than 32 MB";
    if (!why.empty() || !ParseTimingFile(bytes, &plays, &why)) {
      // Set aside whole, so that nothing of it is lost to the new file.
      std::string aside = std::string(path) + ".damaged";
      std::fprintf(stderr, "kestrune: the timing file %s is damaged (%s); kept as %s\n", path,
                   why.c_str(), aside.c_str());
      if (!SaveFile(aside.c_str(), bytes, "the damaged timing file")) return;
      plays.clear();
    }
  }
  AddTimingPlay(&plays, play);
  SaveFile(path, TimingFileText(plays), "the timing of the play");
}
