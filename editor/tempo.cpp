// tempo.cpp -- the tempo map of the editor's grid: its lines, beats, rows, keys and tempoN.txt
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "chart.h"
#include "editor.h"
#include "kit.h"

namespace {

constexpr int kNameBuffer = 40;
// Past any tick a 32-bit chart holds: the last section runs on to here.
constexpr std::int64_t kEndOfTime = std::int64_t{1} << 40;
// Snapping gives up beyond this many rows below the pointer (a measure of 1000 beats at a
// tempo of 1 is 6 000 000 ticks, well inside it).
constexpr std::int64_t kSnapFarthest = std::int64_t{1} << 26;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return a - FloorDiv(a, b) * b; }

int RowOfTick(std::int32_t cursor, std::int64_t tick) {
  const std::int64_t y = kJudgeLineY + static_cast<std::int64_t>(cursor) - tick;
  return static_cast<int>(std::clamp<std::int64_t>(y, -kLargestValue, kLargestValue));
}

struct SectionLines {
  const TempoSection* section = nullptr;
  double beat = 1;           // ticks a beat
  std::int64_t perBeat = 1;  // lines a beat: division x sub-division
  std::int64_t sub = 1;      // lines a division
  std::int64_t beats = 1;    // beats a measure
};

// Line j of a section (j lines of the finest level after its start), exact then rounded once.
std::int64_t LineTick(const SectionLines& s, std::int64_t j) {
  const std::int64_t q = FloorDiv(j, s.perBeat);
  const std::int64_t r = FloorMod(j, s.perBeat);
  const double x = static_cast<double>(s.section->tick) + static_cast<double>(q) * s.beat +
                   static_cast<double>(r) * (s.beat / static_cast<double>(s.perBeat));
  return NearestTick(x);
}

GridLineKind LineKind(const SectionLines& s, std::int64_t j) {
  if (FloorMod(j, s.perBeat) == 0 && FloorMod(FloorDiv(j, s.perBeat), s.beats) == 0) {
    return GridMeasure;
  }
  return FloorMod(j, s.sub) == 0 ? GridDivision : GridSubDivision;
}

// Lines at least a tick apart: each visited on its own row, from tick `from` to `to`.
bool VisitSpacedLines(const SectionLines& s, std::int64_t from, std::int64_t to,
                      std::int32_t cursor, const GridVisitor& visit) {
  const double step = s.beat / static_cast<double>(s.perBeat);
  const double guess = std::ceil((static_cast<double>(from - s.section->tick) - 0.5) / step);
  std::int64_t j = static_cast<std::int64_t>(std::clamp(guess, -9.0e15, 9.0e15));
  while (LineTick(s, j) >= from) j--;
  while (LineTick(s, j) < from) j++;
  for (; LineTick(s, j) <= to; j++) {
    if (!visit(RowOfTick(cursor, LineTick(s, j)), LineKind(s, j))) return false;
  }
  return true;
}

// Lines closer than a tick: every row holds one, of the strongest kind that falls on it.
bool VisitCrowdedRows(const SectionLines& s, std::int64_t from, std::int64_t to,
                      std::int32_t cursor, const GridVisitor& visit) {
  const double division = static_cast<double>(s.perBeat / s.sub);
  const double beats = static_cast<double>(s.beats);
  for (std::int64_t t = from; t <= to; t++) {
    const double low = (static_cast<double>(t - s.section->tick) - 0.5) / s.beat;
    const double high = (static_cast<double>(t - s.section->tick) + 0.5) / s.beat;
    GridLineKind kind = GridSubDivision;
    if (std::ceil(low / beats) * beats < high) {
      kind = GridMeasure;
    } else if (std::ceil(low * division) < high * division) {
      kind = GridDivision;
    }
    if (!visit(RowOfTick(cursor, t), kind)) return false;
  }
  return true;
}

std::int64_t AtLeastOne(std::int32_t v) { return v < 1 ? 1 : v; }

// The map's copy to change: the history and the saved state keep the one before.
std::shared_ptr<TempoMap> EditableMap() {
  auto map = std::make_shared<TempoMap>();
  if (gridSettings.tempo) *map = *gridSettings.tempo;
  return map;
}

bool RowLeft(const PanelRow& row) { return PointerIn(row.button) && Repeating(editorInput.left); }
bool RowRight(const PanelRow& row) { return PointerIn(row.button) && Repeating(editorInput.right); }
int RowStep(const PanelRow& row) { return (RowLeft(row) ? 1 : 0) - (RowRight(row) ? 1 : 0); }

void FormatName(char (&name)[kNameBuffer], const char* format, std::int32_t n) {
  std::snprintf(name, sizeof name, format, static_cast<int>(n));
}

}  // namespace

void TempoGridLinesBetween(std::int32_t cursor, const GridSettings& grid, std::int64_t top,
                           std::int64_t bottom, const GridVisitor& visit) {
  const TempoMap& map = *grid.tempo;
  if (map.sections.empty()) return;
  const std::int64_t from = kJudgeLineY + static_cast<std::int64_t>(cursor) - bottom;
  const std::int64_t to = kJudgeLineY + static_cast<std::int64_t>(cursor) - top;
  const int count = static_cast<int>(map.sections.size());
  for (int i = TempoSectionAt(map, static_cast<double>(from)); i < count; i++) {
    const TempoSection& section = map.sections[i];
    if (i > 0 && section.tick > to) break;
    const std::int64_t end = i + 1 < count ? map.sections[i + 1].tick : kEndOfTime;
    // The first section also reaches back before its start.
    const std::int64_t first = i == 0 ? from : std::max<std::int64_t>(from, section.tick);
    const std::int64_t last = std::min(to, end - 1);
    if (first > last) continue;
    SectionLines s;
    s.section = &section;
    s.beat = TempoBeatTicks(section.bpm);
    s.sub = AtLeastOne(grid.subDivision);
    s.perBeat = AtLeastOne(grid.division) * s.sub;
    s.beats = section.beatsPerMeasure;
    const bool spaced = s.beat / static_cast<double>(s.perBeat) >= 1.0;
    if (!(spaced ? VisitSpacedLines(s, first, last, cursor, visit)
                 : VisitCrowdedRows(s, first, last, cursor, visit))) {
      return;
    }
  }
}

int TempoSnappedLineY(std::int32_t cursor, const GridSettings& grid, int pointerY) {
  const std::int64_t top = static_cast<std::int64_t>(pointerY) + 1;
  for (std::int64_t reach = 32; reach <= kSnapFarthest; reach *= 2) {
    bool found = false;
    int best = 0;
    TempoGridLinesBetween(cursor, grid, top, top + reach, [&](int y, GridLineKind) {
      if (y > pointerY && (!found || y < best)) {
        best = y;
        found = true;
      }
      return true;
    });
    if (found) return best;
  }
  return pointerY;
}

std::int32_t TempoNextBeatAfter(const TempoMap& map, std::int32_t t) {
  if (map.sections.empty()) return kLargestValue;
  const int i = TempoSectionAt(map, static_cast<double>(t));
  const TempoSection& s = map.sections[i];
  const double beat = TempoBeatTicks(s.bpm);
  double k = std::floor((static_cast<double>(t) - s.tick) / beat) - 1.0;
  while (TempoBeatTick(s, k) <= t) k += 1.0;
  std::int64_t next = TempoBeatTick(s, k);
  const std::size_t after = static_cast<std::size_t>(i) + 1;
  if (after < map.sections.size() && map.sections[after].tick > t) {
    next = std::min<std::int64_t>(next, map.sections[after].tick);
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(next, 0, kLargestValue));
}

bool TempoBeatOpensMeasure(const TempoMap& map, std::int32_t tick) {
  if (map.sections.empty()) return false;
  const TempoSection& s = map.sections[TempoSectionAt(map, static_cast<double>(tick))];
  const double k = std::round((static_cast<double>(tick) - s.tick) / TempoBeatTicks(s.bpm));
  const double beats = static_cast<double>(s.beatsPerMeasure);
  return k - std::floor(k / beats) * beats == 0.0;
}

const TempoSection* TempoSectionAtCursor() {
  if (!gridSettings.tempo || gridSettings.tempo->sections.empty()) return nullptr;
  const TempoMap& map = *gridSettings.tempo;
  return &map.sections[TempoSectionAt(map, static_cast<double>(CursorTime))];
}

std::string TempoText(double bpm) {
  TempoMap one;
  one.sections.push_back(TempoSection{0, bpm, 1});
  const std::string line = FormatTempoText(one);
  const std::size_t a = line.find(',');
  return line.substr(a + 1, line.rfind(',') - a - 1);
}

bool RunTempoMapRows() {
  if (!gridSettings.tempo || gridSettings.tempo->sections.empty()) return false;
  const int beats = RowStep(kBeatsRow);
  const int offset = RowStep(kOffsetRow);
  const int bpm = RowStep(kBpmRow);
  if (beats == 0 && offset == 0 && bpm == 0) return true;
  std::shared_ptr<TempoMap> map = EditableMap();
  const int i = TempoSectionAt(*map, static_cast<double>(CursorTime));
  TempoSection& s = map->sections[i];
  s.beatsPerMeasure = std::clamp(s.beatsPerMeasure + beats, 1, kMaxTempoBeats);
  s.bpm = std::clamp(s.bpm + bpm, 1.0, kMaxTempoBpm);
  // A section's start moves between its neighbours' starts, and not past the cursor, so that
  // the row goes on changing the same section.
  const std::int64_t low = i > 0 ? map->sections[i - 1].tick + std::int64_t{1} : -kLargestValue;
  std::int64_t high = static_cast<std::size_t>(i) + 1 < map->sections.size()
                          ? map->sections[i + 1].tick - std::int64_t{1}
                          : kLargestValue;
  if (s.tick <= CursorTime) high = std::min<std::int64_t>(high, CursorTime);
  s.tick = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(s.tick) + offset, low, high));
  gridSettings.tempo = map;
  return true;
}

void RunTempoSectionKeys() {
  if (!CtrlHeld() || !Pressed(editorInput.keys[kit::KeyT])) return;
  std::shared_ptr<TempoMap> map = EditableMap();
  if (map->sections.empty()) {
    // The single tempo becomes the map's first section.
    map->sections.push_back(
        TempoSection{gridSettings.offset, static_cast<double>(AtLeastOne(gridSettings.bpm)),
                     static_cast<std::int32_t>(std::min<std::int64_t>(
                         AtLeastOne(gridSettings.beatsPerMeasure), kMaxTempoBeats))});
  }
  const int i = TempoSectionAt(*map, static_cast<double>(CursorTime));
  if (ShiftHeld()) {
    map->sections.erase(map->sections.begin() + i);
  } else if (map->sections[i].tick != CursorTime &&
             map->sections.size() < static_cast<std::size_t>(kMaxTempoSections)) {
    TempoSection added = map->sections[i];
    added.tick = CursorTime;
    const int at = CursorTime < map->sections[i].tick ? i : i + 1;
    map->sections.insert(map->sections.begin() + at, added);
  }
  gridSettings.tempo = map->sections.empty() ? nullptr : map;
}

std::string TempoFileName(std::int32_t n) {
  char name[kNameBuffer] = {};
  FormatName(name, "tempo%d.txt", n);
  return name;
}

void ReadTempoOfSet(std::int32_t n) {
  gridSettings.tempo = nullptr;
  const std::string name = TempoFileName(n);
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path = kit::ResolvePath(name.c_str());
  if (!fs::exists(fs::symlink_status(path, ec))) return;
  std::string bytes;
  std::string why;
  auto map = std::make_shared<TempoMap>();
  if (!fs::is_regular_file(fs::status(path, ec)) ||
      !kit::ReadFileHead(name.c_str(), kMaxTempoFileBytes + 1, &bytes)) {
    why = "it cannot be read";
  } else if (ReadTempoText(bytes, map.get(), &why)) {
    gridSettings.tempo = map;
    return;
  }
  // A damaged map is named and moved aside, so that a save does not take its place unseen.
  const std::string aside = name + ".damaged";
  bool moved = false;
  if (kit::WritesAllowed() && fs::is_regular_file(fs::status(path, ec))) {
    fs::rename(path, kit::ResolvePath(aside.c_str()), ec);
    moved = !ec;
  }
  std::fprintf(stderr,
               "KestruneScoreMaker: %s is damaged (%s); the grid keeps its single tempo%s\n",
               name.c_str(), why.c_str(), moved ? (", the file is now " + aside).c_str() : "");
  const std::string message = name + " が壊れているため、テンポは一つのまま読み込みました（" + why +
                              "）" + (moved ? "\n" + aside + " に移しました" : "");
  kit::ShowMessageBox(message.c_str(), "テンポ");
}

bool SaveTempoOfSet(std::int32_t n, std::string* failedLines) {
  const std::string name = TempoFileName(n);
  if (!gridSettings.tempo) {
    if (!kit::WritesAllowed()) return true;
    // Without a map the set must read back with the single tempo: an old map goes aside.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = kit::ResolvePath(name.c_str());
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return true;
    const std::string aside = name + ".bak";
    fs::rename(path, kit::ResolvePath(aside.c_str()), ec);
    if (!ec) return true;
    *failedLines += "\n" + name + ": " + aside + " に移せませんでした";
    std::fprintf(stderr, "KestruneScoreMaker: cannot move %s aside: %s\n", name.c_str(),
                 ec.message().c_str());
    return false;
  }
  const std::string text = FormatTempoText(*gridSettings.tempo);
  if (kit::WriteFileAtomic(name.c_str(), text)) return true;
  const WriteProblem why = WhyNotWritten(name.c_str(), text.size());
  *failedLines += "\n" + name + ": " + why.ja;
  std::fprintf(stderr, "KestruneScoreMaker: cannot save %s: %s\n", name.c_str(), why.en.c_str());
  return false;
}
