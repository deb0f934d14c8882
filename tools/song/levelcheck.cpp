// levelcheck.cpp -- finds what a chart maker should fix in one level file, each problem with its
// line, and the level's figures: notes, bar lines, span, flawless score, densest second, chords
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>

#include "song.h"

namespace songtool {
namespace {

// Lines reported for each kind of problem in one file; the rest are counted in one more line.
constexpr int kMaxLinesPerKind = 12;
// Judgement: a press below 4 ticks from its note earns the best grade, below 15 any.
constexpr double kBestGradeTicks = 4.0;
constexpr double kAnyGradeTicks = 15.0;
constexpr std::int32_t kSpareTime = 2147483647;
// Two presses of one key less than this apart are beyond a person's finger.
constexpr double kClosestPressSeconds = 0.060;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[1024] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

struct ProblemSink {
  LevelReport* report;
  std::map<std::string, int> perKind;
  void Add(int line, const char* kind, const std::string& message) {
    int& count = perKind[kind];
    count++;
    if (count > kMaxLinesPerKind) return;
    report->problems.push_back(Problem{report->file, line, kind, message});
  }
  // One line telling how many more of a kind were left out.
  void Finish() {
    for (const auto& [kind, count] : perKind) {
      if (count <= kMaxLinesPerKind) continue;
      report->problems.push_back(Problem{report->file, 0, kind,
                                         Format("%d more lines with the problem above (%s)",
                                                count - kMaxLinesPerKind, kind.c_str())});
    }
  }
};

std::int32_t Clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::min(v, kLargestRaw)); }

std::int32_t AddOffset(std::int32_t time, std::int32_t offset) {
  std::int64_t shifted = static_cast<std::int64_t>(time) + offset;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(shifted, -kLargestRaw - 1, kLargestRaw));
}

const char* FieldName(int f) { return f == 0 ? "time" : (f == 1 ? "lane" : "length"); }

// What the game reads on the line, for messages.
std::string ReadsAs(const LineScan& l) {
  return Format("%d,%d,%d", Clamp32(l.raw[0]), Clamp32(l.raw[1]), Clamp32(l.raw[2]));
}

void CheckLineText(const LineScan& l, ProblemSink* sink) {
  if (l.binary > 0) return;  // told once for the whole file
  if (!l.kept) {
    sink->Add(l.line, "lane-dropped",
              Format("lane %lld does not exist (0 is a bar line, 1 to 5 the play lanes): the game "
                     "drops this line",
                     static_cast<long long>(l.raw[1])));
  }
  if (l.minus) {
    sink->Add(l.line, "minus-sign",
              "holds a minus sign, which the game skips: the line reads as " + ReadsAs(l));
  }
  for (int f = 0; f < 3; f++) {
    if (l.raw[f] > kLargestRaw) {
      sink->Add(l.line, "number-too-large",
                Format("the %s is larger than 2147483647, the largest number the game keeps; it "
                       "reads as 2147483647",
                       FieldName(f)));
    }
  }
  if (!l.odd.empty()) {
    sink->Add(l.line, "skipped-characters",
              "holds \"" + l.odd + "\", which the game skips: the line reads as " + ReadsAs(l));
  }
  if (l.extraDigits) {
    sink->Add(l.line, "extra-field",
              "has more than three fields; the game ignores everything after the third comma");
  }
  if (l.blank && l.terminated) {
    sink->Add(l.line, "empty-line", "an empty line reads as a bar line at time 0");
  } else if (l.fields >= 2 && !l.hasDigits[0] && l.kept) {
    sink->Add(l.line, "empty-field", "the time is empty and reads as 0");
  } else if (l.fields >= 2 && !l.hasDigits[1] && l.hasDigits[0]) {
    sink->Add(l.line, "empty-field", "the lane is empty and reads as 0, a bar line");
  }
}

// The file line of each chart position, matched by time and lane in file order (the game's sort
// keeps the file order of equal times).
std::vector<int> PositionLines(const ChartScan& scan, const LoadedChart& chart, std::int32_t offset,
                               bool* matches) {
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<int>> byKey;
  int counted = 0;
  for (const LineScan& l : scan.lines) {
    if (!l.kept || !l.terminated) continue;
    byKey[{AddOffset(Clamp32(l.raw[0]), offset), Clamp32(l.raw[1])}].push_back(l.line);
    counted++;
  }
  std::map<std::pair<std::int32_t, std::int32_t>, std::size_t> used;
  std::vector<int> lines(chart.notes.size(), 0);
  *matches = counted == chart.lineCount;
  for (int k = 0; k < chart.lineCount && k < static_cast<int>(chart.notes.size()); k++) {
    std::pair<std::int32_t, std::int32_t> key{chart.notes[k].time, chart.notes[k].lane};
    auto it = byKey.find(key);
    std::size_t& u = used[key];
    if (it == byKey.end() || u >= it->second.size()) {
      *matches = false;
      continue;
    }
    lines[k] = it->second[u++];
  }
  if (chart.lineCount < static_cast<int>(chart.notes.size()) && scan.hasTail) {
    lines[chart.lineCount] = scan.tailLine;
  }
  return lines;
}

bool IsNote(const Record& r) { return r.lane >= 1 && r.lane <= kPlayLanes && r.time != kSpareTime; }

// What the game's overlap rule cut, as the game's loader reports it: nothing here decides a cut.
void CheckCuts(const LoadedChart& chart, const std::vector<int>& lines, ProblemSink* sink) {
  for (const OverlapCut& c : chart.cuts) {
    const Record& p = chart.notes[c.cut];
    const Record& n = chart.notes[c.by];
    if (n.time == p.time) continue;  // told with the notes of one lane at one time
    if (n.time < p.time) {
      // Only the unsorted last line comes before a record it follows.
      sink->Add(lines[c.cut], "cut-by-last-line",
                Format("the unsorted last line (line %d, time %d) is taken for the next note of "
                       "lane %d and cuts this long note (length %d) to %d, a tap; the flawless "
                       "score counts the full length, so it is out of reach by %d",
                       lines[c.by], n.time, n.lane, c.before, c.after, c.before - c.after));
    } else {
      sink->Add(lines[c.cut], "long-note-cut",
                Format("the long note (length %d) is cut to %d by the note of line %d in its "
                       "lane; the flawless score counts the full length, so it is out of reach "
                       "by %d",
                       c.before, c.after, lines[c.by], c.before - c.after));
    }
  }
}

// The length a cut took from the record at position k, or 0.
std::int32_t CutFrom(const LoadedChart& chart, int k) {
  for (const OverlapCut& c : chart.cuts) {
    if (c.cut == k) return c.before - c.after;
  }
  return 0;
}

// Notes of one lane at one time (one press hits one of them) and notes of one lane closer than a
// finger can press twice.
void CheckLanes(const LoadedChart& chart, const std::vector<int>& lines, int rate,
                ProblemSink* sink, std::set<int>* neverHit) {
  std::vector<int> byTime;
  for (int k = 0; k < static_cast<int>(chart.notes.size()); k++) {
    if (IsNote(chart.notes[k])) byTime.push_back(k);
  }
  std::stable_sort(byTime.begin(), byTime.end(),
                   [&chart](int a, int b) { return chart.notes[a].time < chart.notes[b].time; });
  const double closest = kClosestPressSeconds * (rate > 0 ? rate : kSongRate) / kTickFrames;
  int lastOf[kPlayLanes + 1] = {-1, -1, -1, -1, -1, -1};
  for (int k : byTime) {
    const Record& n = chart.notes[k];
    int last = lastOf[n.lane];
    lastOf[n.lane] = k;
    if (last < 0) continue;
    const Record& p = chart.notes[last];
    if (n.time == p.time) {
      neverHit->insert(lines[k]);
      std::string cut = CutFrom(chart, last) > 0
                            ? Format("; the long note of line %d is cut to nothing", lines[last])
                            : "";
      sink->Add(lines[k], "same-lane-same-time",
                Format("a second note in lane %d at time %d (line %d has the first): one press "
                       "hits one of them, the other can never be hit%s",
                       n.lane, n.time, lines[last], cut.c_str()));
    } else if (n.time - p.time < closest) {
      double ms = 1000.0 * (n.time - p.time) * kTickFrames / (rate > 0 ? rate : kSongRate);
      sink->Add(lines[k], "notes-too-close",
                Format("the note of lane %d at time %d comes %.0f ms after the one of line %d in "
                       "its lane: closer than a person can press one key twice (about %.0f ms)",
                       n.lane, n.time, ms, lines[last], kClosestPressSeconds * 1000));
    }
  }
}

// Notes placed where the music's clock never judges them.
void CheckAgainstMusic(const LoadedChart& chart, const std::vector<int>& lines,
                       const MusicFacts& music, ProblemSink* sink, std::set<int>* neverHit) {
  if (!music.readable || music.rate <= 0) return;
  double end = static_cast<double>(music.frames) / kTickFrames;
  // The first frame that judges a press reads the music one frame in.
  double first = static_cast<double>(music.rate) / 60.0 / kTickFrames;
  std::string endText = TicksAsClock(static_cast<std::int64_t>(end), music.rate);
  for (int k = 0; k < static_cast<int>(chart.notes.size()); k++) {
    const Record& n = chart.notes[k];
    if (!IsNote(n)) continue;
    int line = lines[k];
    if (n.time > end) {
      neverHit->insert(line);
      sink->Add(line, "after-music-end",
                Format("the note at time %d (%s) lies after the end of the music (%s): the play "
                       "ends before it",
                       n.time, TicksAsClock(n.time, music.rate).c_str(), endText.c_str()));
    } else if (n.length > 0 && n.time + static_cast<double>(n.length) > end + 1) {
      sink->Add(
          line, "hold-past-music-end",
          Format("the long note runs to %s, past the end of the music (%s): the flawless "
                 "score is out of reach",
                 TicksAsClock(static_cast<std::int64_t>(n.time) + n.length, music.rate).c_str(),
                 endText.c_str()));
    }
    if (n.time + kAnyGradeTicks <= first) {
      neverHit->insert(line);
      sink->Add(line, "before-music-start",
                Format("the note at time %d comes before the first judged moment (tick %.1f, one "
                       "frame into the music): it can never be hit",
                       n.time, first));
    } else if (n.time + kBestGradeTicks <= first) {
      sink->Add(line, "before-music-start",
                Format("the note at time %d comes before the first judged moment (tick %.1f, one "
                       "frame into the music): it cannot earn the best grade",
                       n.time, first));
    }
  }
}

// A last line without a line feed stays unsorted behind every other record.
void CheckTail(const ChartScan& scan, const LoadedChart& chart, ProblemSink* sink,
               std::set<int>* neverHit) {
  if (!scan.hasTail || chart.lineCount >= static_cast<int>(chart.notes.size())) return;
  const Record& tail = chart.notes[chart.lineCount];
  if (!IsNote(tail)) return;
  std::int32_t latest = 0;
  for (int k = 0; k < chart.lineCount; k++) {
    if (chart.notes[k].time != kSpareTime) latest = std::max(latest, chart.notes[k].time);
  }
  if (chart.lineCount == 0 || tail.time >= latest) return;
  neverHit->insert(scan.tailLine);
  sink->Add(scan.tailLine, "unsorted-last-line",
            Format("the last line has no line feed, so the game keeps it unsorted behind all other "
                   "records; at time %d it lies before notes up to time %d and the play passes it "
                   "by (end the file with a line feed)",
                   tail.time, latest));
}

void CountFigures(const LoadedChart& chart, const ChartScan& scan, int rate, LevelReport* r) {
  r->lines = static_cast<int>(scan.lines.size());
  r->records = static_cast<int>(chart.notes.size());
  r->notes = chart.noteCount;
  r->maxScore = chart.maxScore;
  std::vector<std::int32_t> times;
  std::map<std::int32_t, std::set<int>> chords;
  bool any = false;
  for (int k = 0; k < static_cast<int>(chart.notes.size()); k++) {
    const Record& n = chart.notes[k];
    if (n.time == kSpareTime) continue;
    if (n.lane == 0) {
      // The tail slot of a file ending in a line feed is an empty record, not a bar line.
      if (k < chart.lineCount || scan.hasTail) r->barLines++;
      continue;
    }
    if (!IsNote(n)) continue;
    if (n.length > 0) r->longNotes++;
    times.push_back(n.time);
    chords[n.time].insert(n.lane);
    r->firstTime = any ? std::min(r->firstTime, n.time) : n.time;
    std::int32_t end = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(n.time) + n.length, kLargestRaw));
    r->lastEnd = any ? std::max(r->lastEnd, end) : end;
    any = true;
  }
  std::sort(times.begin(), times.end());
  std::int64_t second = std::max(1, rate > 0 ? rate / kTickFrames : 100);
  std::size_t from = 0;
  for (std::size_t to = 0; to < times.size(); to++) {
    while (static_cast<std::int64_t>(times[to]) - times[from] >= second) from++;
    int count = static_cast<int>(to - from + 1);
    if (count > r->densestCount) {
      r->densestCount = count;
      r->densestAt = times[from];
    }
  }
  for (const auto& [time, lanes] : chords) {
    if (static_cast<int>(lanes.size()) > r->longestChord) {
      r->longestChord = static_cast<int>(lanes.size());
      r->chordAt = time;
    }
  }
}

// Bytes that no text file holds: the file is told about once, not line by line.
bool CheckBinary(const ChartScan& scan, std::size_t size, ProblemSink* sink) {
  int binary = 0;
  int firstLine = 0;
  for (const LineScan& l : scan.lines) {
    if (l.binary > 0 && firstLine == 0) firstLine = l.line;
    binary += l.binary;
  }
  if (binary == 0) return false;
  sink->Add(firstLine, "binary-bytes",
            Format("holds %d control bytes (the first on this line): a level file is plain text "
                   "lines of time, lane and length",
                   binary));
  // Mostly binary: not a level file at all, so its lines say nothing useful.
  return binary * 20 > static_cast<int>(std::min<std::size_t>(size, kMaxLevelFileBytes));
}

// Problems in file order, so that a chart maker can walk down the file.
void SortByLine(std::vector<Problem>* problems) {
  std::stable_sort(problems->begin(), problems->end(), [](const Problem& a, const Problem& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
}

}  // namespace

std::string TicksAsClock(std::int64_t ticks, int rate) {
  double seconds = static_cast<double>(ticks) * kTickFrames / (rate > 0 ? rate : 44100);
  bool negative = seconds < 0;
  if (negative) seconds = -seconds;
  long whole = static_cast<long>(seconds / 60);
  return Format("%s%ld:%05.2f", negative ? "-" : "", whole, seconds - whole * 60.0);
}

void CheckLevelFile(const std::string& path, const std::string& shownFile, const SongValues& song,
                    const MusicFacts& music, LevelReport* report, LoadedChart* chart,
                    std::vector<int>* positionLines) {
  report->file = shownFile;
  report->exists = true;
  ProblemSink sink{report, {}};
  std::string bytes;
  std::string error;
  if (!ReadFileBytes(path, &bytes, &error, kMaxLevelFileBytes + 1)) {
    sink.Add(0, "level-unreadable", "cannot be read: " + error);
    sink.Finish();
    return;
  }
  if (bytes.size() > kMaxLevelFileBytes) {
    sink.Add(0, "file-too-large",
             "is larger than 1 MB; a level file of 4096 lines is far smaller: is this a level "
             "file? (not read further)");
    sink.Finish();
    return;
  }
  ChartScan scan;
  ScanChartText(bytes, &scan);
  if (CheckBinary(scan, bytes.size(), &sink)) {
    sink.Finish();
    return;
  }
  if (!LoadChartAsGame(path, song.chartOffset, chart)) {
    sink.Add(0, "level-unreadable", "the game cannot open it");
    sink.Finish();
    return;
  }
  report->analysed = true;
  bool matches = true;
  *positionLines = PositionLines(scan, *chart, song.chartOffset, &matches);
  if (!matches) {
    sink.Add(0, "tool-mismatch",
             "kestrune-song reads this file differently from the game; line numbers below may be "
             "wrong (please report this file)");
  }
  if (scan.stopLine > 0) {
    sink.Add(scan.stopLine, "stops-reading",
             Format("holds the byte 0xFF, where the game stops reading: the %d lines after it are "
                    "never read",
                    scan.unreadLines));
  } else if (scan.unreadLines > 0) {
    sink.Add(scan.firstUnreadLine, "past-4096-records",
             Format("the game reads at most 4096 lines, dropped ones included: this line and the "
                    "%d after it are never read",
                    scan.unreadLines - 1));
  }
  for (const LineScan& l : scan.lines) CheckLineText(l, &sink);

  std::set<int> neverHit;
  CheckCuts(*chart, *positionLines, &sink);
  CheckLanes(*chart, *positionLines, music.rate, &sink, &neverHit);
  CheckTail(scan, *chart, &sink, &neverHit);
  CheckAgainstMusic(*chart, *positionLines, music, &sink, &neverHit);
  CountFigures(*chart, scan, music.rate, report);
  if (report->notes == 0) sink.Add(0, "no-notes", "holds no note in lanes 1 to 5");
  sink.Finish();
  SortByLine(&report->problems);
  report->neverHitLines.assign(neverHit.begin(), neverHit.end());
}

void AddBotFindings(const LoadedChart& chart, const std::vector<int>& positionLines,
                    LevelReport* report) {
  // The misses that the lines' own problems already explain are not told twice.
  std::set<int> told(report->neverHitLines.begin(), report->neverHitLines.end());
  ProblemSink sink{report, {}};
  const BotResult& bot = report->bot;
  if (!bot.played) {
    sink.Add(0, "not-played", "the bot could not play this level: " + bot.failure);
    sink.Finish();
    return;
  }
  for (int k : bot.unhit) {
    int line = k < static_cast<int>(positionLines.size()) ? positionLines[k] : 0;
    report->unhitLines.push_back(line);
    if (told.count(line) > 0) continue;
    sink.Add(line, "bot-missed",
             Format("the bot pressed lane %d at this note's best moment (time %d) and the game "
                    "judged no hit",
                    chart.notes[k].lane, chart.notes[k].time));
  }
  for (int k : bot.offBest) {
    int line = k < static_cast<int>(positionLines.size()) ? positionLines[k] : 0;
    sink.Add(line, "bot-off-best",
             Format("the bot could hit this note (lane %d, time %d) only below the best grade: "
                    "the key must be up for a frame before each press",
                    chart.notes[k].lane, chart.notes[k].time));
  }
  if (report->stars > 0) {
    double threshold = static_cast<double>(report->clearRate) * bot.maxScore / 10000.0;
    if (static_cast<double>(bot.score) <= threshold) {
      sink.Add(0, "clear-out-of-reach",
               Format("a perfect play scores %d, which does not pass the clear line %.0f (Clear "
                      "%d of the flawless score %d): nobody can clear this level",
                      bot.score, threshold, report->clearRate, bot.maxScore));
    }
  }
  sink.Finish();
  SortByLine(&report->problems);
}

}  // namespace songtool
