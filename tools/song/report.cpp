// report.cpp -- the check's findings as text for people (problems as file:line: message) and as
// JSON for machines
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "kit.h"
#include "song.h"

namespace songtool {
namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[1024] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// "1 note", "2 notes".
std::string Count(int n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// A path or name shown to people: control bytes (a newline in a folder name) as \xNN, so that
// one report line stays one line.
std::string Shown(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) {
      out += Format("\\x%02X", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Where(const std::string& base, const Problem& p) {
  std::string where = p.file.empty() ? base : JoinPath(base, p.file);
  if (p.line > 0) where += ":" + std::to_string(p.line);
  return Shown(where);
}

void ProblemLines(const std::string& base, const std::vector<Problem>& problems, std::string* out) {
  for (const Problem& p : problems)
    *out += Where(base, p) + ": " + p.message + " [" + p.kind + "]\n";
}

std::string Percent(std::int64_t part, std::int64_t whole) {
  return whole > 0 ? Format("%.2f %%", 100.0 * static_cast<double>(part) / whole) : "-";
}

void LevelText(const SongReport& song, const LevelReport& l, std::string* out) {
  int rate = song.music.rate;
  if (!l.exists) {
    *out += Format("  level %d: not made\n", l.level);
    return;
  }
  *out += Format("  level %d (%s): %s, speed %d, clear %s\n", l.level, l.file.c_str(),
                 Count(l.stars, "star").c_str(), l.speed, Percent(l.clearRate, 10000).c_str());
  if (!l.analysed) return;
  *out += "    " + Count(l.lines, "line") + ", " + Count(l.notes, "note") + ", " +
          Count(l.barLines, "bar line") + ", " + Count(l.longNotes, "long note") + ", from " +
          TicksAsClock(l.firstTime, rate) + " to " + TicksAsClock(l.lastEnd, rate) + "\n";
  *out += Format("    flawless score %d; densest second %s (from %s); longest chord %d\n",
                 l.maxScore, Count(l.densestCount, "note").c_str(),
                 TicksAsClock(l.densestAt, rate).c_str(), l.longestChord);
  if (!l.botRan) return;
  const BotResult& b = l.bot;
  if (!b.played) {
    *out += "    bot: not played (" + b.failure + ")\n";
    return;
  }
  int hit = b.gradeCount[0] + b.gradeCount[1] + b.gradeCount[2] + b.gradeCount[3];
  *out += Format(
      "    bot: %d of the flawless %d (%s), %d of %d notes hit, %d at the best grade, "
      "max combo %d\n",
      b.score, b.maxScore, Percent(b.score, b.maxScore).c_str(), hit, l.notes, b.gradeCount[0],
      b.maxCombo);
}

using Json = nlohmann::ordered_json;

Json ProblemsJson(const std::string& base, const std::vector<Problem>& problems) {
  Json out = Json::array();
  for (const Problem& p : problems) {
    out.push_back({{"file", p.file.empty() ? base : JoinPath(base, p.file)},
                   {"line", p.line},
                   {"kind", p.kind},
                   {"message", p.message}});
  }
  return out;
}

double Seconds(std::int64_t ticks, int rate) {
  return static_cast<double>(ticks) * kTickFrames / (rate > 0 ? rate : 44100);
}

// Three decimals, as a number.
double Rounded(double v) { return std::round(v * 1000.0) / 1000.0; }

Json BotJson(const LevelReport& l) {
  const BotResult& b = l.bot;
  return {{"played", b.played},
          {"failure", b.failure},
          {"score", b.score},
          {"maxScore", b.maxScore},
          {"gradeCount", {b.gradeCount[0], b.gradeCount[1], b.gradeCount[2], b.gradeCount[3]}},
          {"maxCombo", b.maxCombo},
          {"unhitLines", l.unhitLines},
          {"frames", b.frames}};
}

Json LevelJson(const SongReport& song, const LevelReport& l) {
  int rate = song.music.rate;
  Json out = {{"level", l.level}, {"file", l.file},   {"exists", l.exists},
              {"stars", l.stars}, {"speed", l.speed}, {"clearRate", l.clearRate}};
  if (l.analysed) {
    out["lines"] = l.lines;
    out["records"] = l.records;
    out["notes"] = l.notes;
    out["barLines"] = l.barLines;
    out["longNotes"] = l.longNotes;
    out["firstTime"] = l.firstTime;
    out["lastEnd"] = l.lastEnd;
    out["durationSeconds"] = Rounded(Seconds(l.lastEnd - l.firstTime, rate));
    out["maxScore"] = l.maxScore;
    out["densestSecond"] = {{"notes", l.densestCount}, {"fromTime", l.densestAt}};
    out["longestChord"] = {{"notes", l.longestChord}, {"atTime", l.chordAt}};
  }
  if (l.botRan) out["bot"] = BotJson(l);
  out["problems"] = ProblemsJson(song.path, l.problems);
  return out;
}

Json SongJson(const SongReport& s) {
  Json out = {{"path", s.path}, {"folder", kit::ToUtf8(s.folder)}, {"hasSettings", s.hasSettings}};
  if (s.hasSettings) {
    out["title"] = kit::ToUtf8(s.values.title);
    out["composer"] = kit::ToUtf8(s.values.composer);
    out["bpm"] = s.values.bpm;
    out["lengthSeconds"] = s.values.lengthSeconds;
    out["chartOffset"] = s.values.chartOffset;
    out["music"] = {
        {"file", s.musicFile},
        {"readable", s.music.readable},
        {"rate", s.music.rate},
        {"channels", s.music.channels},
        {"seconds",
         Rounded(s.music.rate > 0 ? static_cast<double>(s.music.frames) / s.music.rate : 0)}};
  }
  Json levels = Json::array();
  for (const LevelReport& l : s.levels) levels.push_back(LevelJson(s, l));
  out["levels"] = levels;
  out["problems"] = ProblemsJson(s.path, s.problems);
  return out;
}

}  // namespace

std::string FormatReportText(const CheckReport& report) {
  std::string out;
  if (report.botUnavailable) out += "kestrune-song: no bot play: " + report.botError + "\n";
  int levels = 0;
  for (const SongReport& s : report.songs) {
    if (s.hasSettings) {
      double seconds = s.music.rate > 0 ? static_cast<double>(s.music.frames) / s.music.rate : 0;
      out += Format("%s: \"%s\" by %s, %d BPM, %s %.2f s at %d Hz\n", Shown(s.path).c_str(),
                    kit::ToUtf8(s.values.title).c_str(), kit::ToUtf8(s.values.composer).c_str(),
                    s.values.bpm, s.musicFile.c_str(), seconds, s.music.rate);
    } else {
      out += Shown(s.path) + ":\n";
    }
    for (const LevelReport& l : s.levels) LevelText(s, l, &out);
    ProblemLines(s.path, s.problems, &out);
    int count = static_cast<int>(s.problems.size());
    for (const LevelReport& l : s.levels) {
      ProblemLines(s.path, l.problems, &out);
      count += static_cast<int>(l.problems.size());
      levels += l.exists ? 1 : 0;
    }
    out += count == 0 ? "  no problem\n" : Format("  %d problem%s\n", count, count == 1 ? "" : "s");
  }
  for (const Problem& p : report.problems)
    out += Where("", p) + ": " + p.message + " [" + p.kind + "]\n";
  int total = ProblemCount(report);
  out += Format(
      "%zu song%s, %d level%s: %s\n", report.songs.size(), report.songs.size() == 1 ? "" : "s",
      levels, levels == 1 ? "" : "s",
      total == 0 ? "no problem" : Format("%d problem%s", total, total == 1 ? "" : "s").c_str());
  return out;
}

std::string FormatReportJson(const CheckReport& report) {
  Json out = {{"problemCount", ProblemCount(report)},
              {"botPlayed", report.botAsked && !report.botUnavailable},
              {"botError", report.botError},
              {"problems", ProblemsJson("", report.problems)}};
  Json songs = Json::array();
  for (const SongReport& s : report.songs) songs.push_back(SongJson(s));
  out["songs"] = songs;
  return out.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace songtool
