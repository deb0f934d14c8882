// messages.cpp -- what the game has to tell the player: every line of standard error is copied
// into a log in the user's state folder, and a screen may show one line about what went wrong.
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace fs = std::filesystem;

namespace {

// Each run's lines begin with this, so that the log can be cut to the last few runs.
constexpr const char* kRunHeader = "--- kestrune ";
constexpr std::size_t kLogReadBytes = 1 << 20;

struct MessageState {
  std::string logPath;  // empty while nothing is logged
  std::FILE* log = nullptr;
  std::FILE* tee = nullptr;  // what stderr is while logging
  std::FILE* originalError = nullptr;
  std::string lines[kScreenLineCount];
};
MessageState messages;

// Standard error as it was, and the log: every write goes to both.
ssize_t WriteBoth(void*, const char* bytes, size_t size) {
  std::fwrite(bytes, 1, size, messages.originalError);
  std::fflush(messages.originalError);
  if (messages.log) {
    std::fwrite(bytes, 1, size, messages.log);
    std::fflush(messages.log);
  }
  return static_cast<ssize_t>(size);
}

// Where each screen shows its line, by its left edge, the foot of its last row and its width: the
// select's above its key guide, the options screen's in its header, right of the title.
struct LinePlace {
  int x, bottom, width;
};
constexpr LinePlace kLinePlaces[kScreenLineCount] = {{24, 720, 976}, {400, 112, 608}};
constexpr int kRowPitch = 28;

}  // namespace

bool GameLogWanted = false;

std::string GameLogFolder() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  // A relative XDG_STATE_HOME is invalid and is ignored.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/kestrune";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return std::string();
  return std::string(home) + "/.local/state/kestrune";
}

std::string KeepLastRuns(const std::string& log, int runs) {
  if (runs <= 0) return std::string();
  int seen = 0;
  std::size_t at = log.size();
  // Back from the end, to the header of the runs-th run from last.
  while (at > 0) {
    const std::size_t found = log.rfind(kRunHeader, at - 1);
    if (found == std::string::npos) break;
    if (found == 0 || log[found - 1] == '\n') {
      if (++seen == runs) return log.substr(found);
    }
    at = found;
  }
  return log;
}

bool StartGameLog() {
  const std::string folder = GameLogFolder();
  if (folder.empty()) return false;
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string path = folder + "/kestrune.log";
  std::string old;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (old.size() > kLogReadBytes) old.erase(0, old.size() - kLogReadBytes);
    }
  }
  std::FILE* log = std::fopen(path.c_str(), "w");
  if (!log) {
    std::fprintf(stderr, "kestrune: cannot write the log %s\n", path.c_str());
    return false;
  }
  // This run joins the last few before it.
  const std::string kept = KeepLastRuns(old, kLoggedRuns - 1);
  std::fwrite(kept.data(), 1, kept.size(), log);
  if (!kept.empty() && kept.back() != '\n') std::fputc('\n', log);
  char stamp[64] = {};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", &utc);
  std::fprintf(log, "%s%s, started %s\n", kRunHeader, KESTRUNE_VERSION, stamp);
  std::fflush(log);
  cookie_io_functions_t both = {nullptr, WriteBoth, nullptr, nullptr};
  std::FILE* tee = fopencookie(nullptr, "w", both);
  if (!tee) {
    std::fclose(log);
    return false;
  }
  setvbuf(tee, nullptr, _IONBF, 0);
  messages.log = log;
  messages.tee = tee;
  messages.logPath = path;
  messages.originalError = stderr;
  // glibc's standard streams are plain variables: every later write to stderr, the kit's and
  // SDL's too, goes through the copy.
  stderr = tee;
  return true;
}

void StopGameLog() {
  if (!messages.log) return;
  // The copy stays open: a thread still ending may hold it as stderr, and the end of the process
  // closes both files.
  stderr = messages.originalError;
  std::fflush(messages.log);
}

std::string GameLogPath() { return messages.logPath; }

std::string WhereTheListIs() {
  if (messages.logPath.empty()) return "on standard error";
  std::string path = messages.logPath;
  const char* home = std::getenv("HOME");
  const std::string prefix = home ? std::string(home) + "/" : std::string();
  if (!prefix.empty() && path.compare(0, prefix.size(), prefix) == 0)
    path = "~/" + path.substr(prefix.size());
  return "in " + path;
}

void SetScreenLine(ScreenLine screen, const std::string& line) {
  if (screen >= 0 && screen < kScreenLineCount) messages.lines[screen] = line;
}

const std::string& GetScreenLine(ScreenLine screen) {
  static const std::string none;
  return screen >= 0 && screen < kScreenLineCount ? messages.lines[screen] : none;
}

void ShowSongsLeftOut(int count) {
  if (count <= 0) {
    SetScreenLine(ScreenLineSelect, "");
    return;
  }
  SetScreenLine(ScreenLineSelect, std::to_string(count) + (count == 1 ? " folder" : " folders") +
                                      " in Musics left out: the list is " + WhereTheListIs());
}

void ShowOptionsProblems(const std::string& problems) {
  // The first problem, and where the rest are.
  const std::size_t end = problems.find("; ");
  std::string line = "Options.txt: " + problems.substr(0, end);
  if (end != std::string::npos) line += "; more " + WhereTheListIs();
  SetScreenLine(ScreenLineOptions, line);
}

std::string FitLineToWidth(const std::string& line, int width, int font) {
  if (kit::GetTextWidth(line.c_str(), font) <= width) return line;
  std::string cut = line;
  while (!cut.empty()) {
    // One character off the end, never half of one.
    std::size_t end = cut.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
    cut.erase(end);
    if (kit::GetTextWidth((cut + "...").c_str(), font) <= width) return cut + "...";
  }
  return cut;
}

int ScreenLineWidth(ScreenLine screen) { return kLinePlaces[screen].width; }

std::vector<std::string> WrapLine(const std::string& line, int width, int font) {
  std::vector<std::string> rows;
  std::string rest = line;
  while (!rest.empty() && static_cast<int>(rows.size()) < kScreenLineRows - 1 &&
         kit::GetTextWidth(rest.c_str(), font) > width) {
    // The longest run of whole words that fits; a first word too wide is cut below.
    std::size_t cut = std::string::npos;
    for (std::size_t space = rest.find(' '); space != std::string::npos;
         space = rest.find(' ', space + 1)) {
      if (kit::GetTextWidth(rest.substr(0, space).c_str(), font) > width) break;
      cut = space;
    }
    if (cut == std::string::npos) break;
    rows.push_back(rest.substr(0, cut));
    rest = rest.substr(cut + 1);
  }
  if (!rest.empty()) rows.push_back(FitLineToWidth(rest, width, font));
  return rows;
}

void DrawScreenLine(ScreenLine screen) {
  const std::string& line = GetScreenLine(screen);
  if (line.empty()) return;
  const LinePlace& place = kLinePlaces[screen];
  // A value from a file can be of any length: the line wraps once, then ends at the screen's edge.
  const std::vector<std::string> rows = WrapLine(line, place.width, Assets.font24);
  int width = 0;
  for (const std::string& row : rows)
    width = std::max(width, kit::GetTextWidth(row.c_str(), Assets.font24));
  const int top = place.bottom - static_cast<int>(rows.size()) * kRowPitch;
  kit::SetBlend(kit::BlendAlpha, 176);
  kit::DrawBox(place.x - 8, top - 4, place.x + width + 8, place.bottom, kit::Colour(14, 20, 52),
               true);
  kit::SetBlend(kit::BlendOpaque, 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    kit::DrawText(place.x, top + static_cast<int>(r) * kRowPitch, rows[r].c_str(),
                  kit::Colour(255, 208, 128), Assets.font24);
  }
}
