// report.cpp -- the check's findings as text for people (problems as file:line: message) and as
// JSON for machines
#include <cstdarg>
#include <cstdio>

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

std::string Where(const std::string& base, const Problem& p) {
  std::string where = p.file.empty() ? base : JoinPath(base, p.file);
  if (p.line > 0) where += ":" + std::to_string(p.line);
  return where;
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

void Field(std::string* out, const char* name, const std::string& jsonValue, bool last = false) {
  *out += "\"" + std::string(name) + "\":" + jsonValue + (last ? "" : ",");
}
std::string Int(std::int64_t v) { return std::to_string(v); }
std::string Bool(bool v) { return v ? "true" : "false"; }
std::string Real(double v) { return Format("%.3f", v); }

std::string IntList(const std::vector<int>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); i++) out += (i ? "," : "") + Int(values[i]);
  return out + "]";
}

std::string ProblemsJson(const std::string& base, const std::vector<Problem>& problems) {
  std::string out = "[";
  for (std::size_t i = 0; i < problems.size(); i++) {
    const Problem& p = problems[i];
    out += i ? "," : "";
    out += "{";
    Field(&out, "file", JsonString(p.file.empty() ? base : JoinPath(base, p.file)));
    Field(&out, "line", Int(p.line));
    Field(&out, "kind", JsonString(p.kind));
    Field(&out, "message", JsonString(p.message), true);
    out += "}";
  }
  return out + "]";
}

double Seconds(std::int64_t ticks, int rate) {
  return static_cast<double>(ticks) * kTickFrames / (rate > 0 ? rate : 44100);
}

std::string BotJson(const LevelReport& l) {
  const BotResult& b = l.bot;
  std::string out = "{";
  Field(&out, "played", Bool(b.played));
  Field(&out, "failure", JsonString(b.failure));
  Field(&out, "score", Int(b.score));
  Field(&out, "maxScore", Int(b.maxScore));
  Field(&out, "gradeCount",
        "[" + Int(b.gradeCount[0]) + "," + Int(b.gradeCount[1]) + "," + Int(b.gradeCount[2]) + "," +
            Int(b.gradeCount[3]) + "]");
  Field(&out, "maxCombo", Int(b.maxCombo));
  Field(&out, "unhitLines", IntList(l.unhitLines));
  Field(&out, "frames", Int(b.frames), true);
  return out + "}";
}

std::string LevelJson(const SongReport& song, const LevelReport& l) {
  int rate = song.music.rate;
  std::string out = "{";
  Field(&out, "level", Int(l.level));
  Field(&out, "file", JsonString(l.file));
  Field(&out, "exists", Bool(l.exists));
  Field(&out, "stars", Int(l.stars));
  Field(&out, "speed", Int(l.speed));
  Field(&out, "clearRate", Int(l.clearRate));
  if (l.analysed) {
    Field(&out, "lines", Int(l.lines));
    Field(&out, "records", Int(l.records));
    Field(&out, "notes", Int(l.notes));
    Field(&out, "barLines", Int(l.barLines));
    Field(&out, "longNotes", Int(l.longNotes));
    Field(&out, "firstTime", Int(l.firstTime));
    Field(&out, "lastEnd", Int(l.lastEnd));
    Field(&out, "durationSeconds", Real(Seconds(l.lastEnd - l.firstTime, rate)));
    Field(&out, "maxScore", Int(l.maxScore));
    Field(&out, "densestSecond",
          "{\"notes\":" + Int(l.densestCount) + ",\"fromTime\":" + Int(l.densestAt) + "}");
    Field(&out, "longestChord",
          "{\"notes\":" + Int(l.longestChord) + ",\"atTime\":" + Int(l.chordAt) + "}");
  }
  if (l.botRan) Field(&out, "bot", BotJson(l));
  Field(&out, "problems", ProblemsJson(song.path, l.problems), true);
  return out + "}";
}

std::string SongJson(const SongReport& s) {
  std::string out = "{";
  Field(&out, "path", JsonString(s.path));
  Field(&out, "folder", JsonString(kit::ToUtf8(s.folder)));
  Field(&out, "hasSettings", Bool(s.hasSettings));
  if (s.hasSettings) {
    Field(&out, "title", JsonString(kit::ToUtf8(s.values.title)));
    Field(&out, "composer", JsonString(kit::ToUtf8(s.values.composer)));
    Field(&out, "bpm", Int(s.values.bpm));
    Field(&out, "lengthSeconds", Int(s.values.lengthSeconds));
    Field(&out, "chartOffset", Int(s.values.chartOffset));
    std::string music = "{";
    Field(&music, "file", JsonString(s.musicFile));
    Field(&music, "readable", Bool(s.music.readable));
    Field(&music, "rate", Int(s.music.rate));
    Field(&music, "channels", Int(s.music.channels));
    Field(&music, "seconds",
          Real(s.music.rate > 0 ? static_cast<double>(s.music.frames) / s.music.rate : 0), true);
    Field(&out, "music", music + "}");
  }
  std::string levels = "[";
  for (std::size_t i = 0; i < s.levels.size(); i++) {
    levels += (i ? "," : "") + LevelJson(s, s.levels[i]);
  }
  Field(&out, "levels", levels + "]");
  Field(&out, "problems", ProblemsJson(s.path, s.problems), true);
  return out + "}";
}

}  // namespace

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      out += Format("\\u%04x", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string FormatReportText(const CheckReport& report) {
  std::string out;
  if (report.botUnavailable) out += "kestrune-song: no bot play: " + report.botError + "\n";
  int levels = 0;
  for (const SongReport& s : report.songs) {
    if (s.hasSettings) {
      double seconds = s.music.rate > 0 ? static_cast<double>(s.music.frames) / s.music.rate : 0;
      out += Format("%s: \"%s\" by %s, %d BPM, %s %.2f s at %d Hz\n", s.path.c_str(),
                    kit::ToUtf8(s.values.title).c_str(), kit::ToUtf8(s.values.composer).c_str(),
                    s.values.bpm, s.musicFile.c_str(), seconds, s.music.rate);
    } else {
      out += s.path + ":\n";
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
  std::string out = "{";
  Field(&out, "problemCount", Int(ProblemCount(report)));
  Field(&out, "botPlayed", Bool(!report.botUnavailable));
  Field(&out, "botError", JsonString(report.botError));
  Field(&out, "problems", ProblemsJson("", report.problems));
  std::string songs = "[";
  for (std::size_t i = 0; i < report.songs.size(); i++) {
    songs += (i ? "," : "") + SongJson(report.songs[i]);
  }
  Field(&out, "songs", songs + "]", true);
  return out + "}\n";
}

}  // namespace songtool
