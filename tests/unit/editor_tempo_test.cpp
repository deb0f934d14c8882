// editor_tempo_test.cpp -- the grid of a tempo map: its lines, snapping, beats, rows and keys
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "chart.h"
#include "editor.h"
#include "kit.h"

namespace {

struct Line {
  std::int64_t tick = 0;
  int kind = 0;
  bool operator==(const Line& o) const { return tick == o.tick && kind == o.kind; }
};

std::int64_t FloorMod(std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; }

// Every line of every section worked out one by one in long double: line j of a section lies at
// start + j x beat / (D x S), written at the nearest tick, within the section (the first one
// reaching back); where lines share a tick the strongest kind stands.
std::vector<Line> ReferenceLines(const TempoMap& map, std::int64_t d, std::int64_t s,
                                 std::int64_t from, std::int64_t to) {
  std::map<std::int64_t, int> strongest;
  const std::size_t n = map.sections.size();
  for (std::size_t i = 0; i < n; i++) {
    const TempoSection& sec = map.sections[i];
    const long double beat = 6000.0L / sec.bpm;
    const long double step = beat / static_cast<long double>(d * s);
    const std::int64_t jlo =
        static_cast<std::int64_t>(std::floor((from - 2 - sec.tick) / step)) - 2;
    const std::int64_t jhi = static_cast<std::int64_t>(std::ceil((to + 2 - sec.tick) / step)) + 2;
    for (std::int64_t j = i == 0 ? jlo : std::max<std::int64_t>(jlo, 0); j <= jhi; j++) {
      const long double x = sec.tick + static_cast<long double>(j) * beat / (d * s);
      const std::int64_t t = static_cast<std::int64_t>(std::floor(x + 0.5L));
      if (t < from || t > to) continue;
      if (i + 1 < n && t >= map.sections[i + 1].tick) continue;
      int kind = GridSubDivision;
      if (FloorMod(j, d * s) == 0 &&
          FloorMod((j - FloorMod(j, d * s)) / (d * s), sec.beatsPerMeasure) == 0) {
        kind = GridMeasure;
      } else if (FloorMod(j, s) == 0) {
        kind = GridDivision;
      }
      auto [it, added] = strongest.emplace(t, kind);
      if (!added) it->second = std::min(it->second, kind);
    }
  }
  std::vector<Line> lines;
  for (const auto& [t, kind] : strongest) lines.push_back({t, kind});
  return lines;
}

std::shared_ptr<const TempoMap> Map(std::vector<TempoSection> sections) {
  auto map = std::make_shared<TempoMap>();
  map->sections = std::move(sections);
  return map;
}

GridSettings MapGrid(std::shared_ptr<const TempoMap> map, int division, int sub) {
  GridSettings g;
  g.division = division;
  g.subDivision = sub;
  g.tempo = std::move(map);
  return g;
}

const std::vector<TempoSection> kChanges = {
    {230, 120, 4}, {700, 60, 3}, {1100, 174.5, 4}, {1181, 97.3, 7}, {1500, 240, 2}};

struct TempoGrid : ::testing::Test {
  void SetUp() override { ResetEditorState(); }
};

void PressKeys(std::initializer_list<int> keys) {
  for (std::int32_t& k : editorInput.keys) k = 0;
  for (int k : keys) editorInput.keys[k] = 1;
}

}  // namespace

TEST_F(TempoGrid, TheLinesOfEverySectionAreTheReferenceLines) {
  const struct {
    int division, sub;
  } settings[] = {{1, 1}, {4, 1}, {4, 3}, {3, 5}, {64, 3}, {1024, 1}};
  for (const auto& st : settings) {
    const GridSettings g = MapGrid(Map(kChanges), st.division, st.sub);
    for (std::int32_t cursor : {0, 300, 650, 1000, 1234, 1450, 5000}) {
      std::vector<Line> seen;
      GridLines(cursor, g, [&](int y, GridLineKind kind) {
        seen.push_back({kJudgeLineY + static_cast<std::int64_t>(cursor) - y, kind});
        return true;
      });
      const std::vector<Line> want =
          ReferenceLines(*g.tempo, st.division, st.sub, kJudgeLineY + cursor - (kTimeline.y2 + 8),
                         kJudgeLineY + cursor - (kTimeline.y1 - 8));
      EXPECT_EQ(seen, want) << "D " << st.division << " S " << st.sub << " cursor " << cursor;
    }
  }
}

TEST_F(TempoGrid, EachSectionOpensWithAMeasureLineAndTheFirstReachesBack) {
  const GridSettings g = MapGrid(Map(kChanges), 1, 1);
  std::vector<Line> seen;
  GridLinesBetween(700, g, -2000, 2000, [&](int y, GridLineKind kind) {
    seen.push_back({kJudgeLineY + 700 - y, kind});
    return true;
  });
  for (const TempoSection& s : kChanges) {
    if (s.tick > kJudgeLineY + 700 + 2000) continue;
    EXPECT_NE(std::find(seen.begin(), seen.end(), Line{s.tick, GridMeasure}), seen.end()) << s.tick;
  }
  // 120 BPM: 50 ticks a beat back from 230, a measure every 200.
  EXPECT_NE(std::find(seen.begin(), seen.end(), Line{30, GridMeasure}), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), Line{180, GridDivision}), seen.end());
}

TEST_F(TempoGrid, SnappingTakesTheNearestReferenceLineBelowAtEveryRow) {
  for (int division : {1, 4, 64}) {
    const GridSettings g = MapGrid(Map(kChanges), division, 1);
    for (std::int32_t cursor : {0, 700, 1200}) {
      const std::vector<Line> lines =
          ReferenceLines(*g.tempo, division, 1, cursor - 20000, cursor + kJudgeLineY + 20);
      for (int y = kTimeline.y1; y <= kTimeline.y2; y++) {
        const std::int64_t pointerTick = kJudgeLineY + static_cast<std::int64_t>(cursor) - y;
        std::int64_t want = 0;
        for (const Line& l : lines) {
          if (l.tick < pointerTick) want = l.tick;
        }
        EXPECT_EQ(SnappedLineY(cursor, g, y), kJudgeLineY + cursor - want)
            << "D " << division << " cursor " << cursor << " y " << y;
      }
    }
  }
}

TEST_F(TempoGrid, TheMetronomeClicksOnTheMapsBeatsAndAccentsItsMeasures) {
  gridSettings = MapGrid(Map(kChanges), 4, 1);
  const std::vector<Line> beats = ReferenceLines(*gridSettings.tempo, 1, 1, 0, 2400);
  for (std::int32_t t = 0; t < 2300; t++) {
    const auto next =
        std::find_if(beats.begin(), beats.end(), [&](const Line& l) { return l.tick > t; });
    ASSERT_NE(next, beats.end());
    ASSERT_EQ(NextBeatAfter(t, gridSettings), next->tick) << t;
  }
  // Played two ticks a frame: each beat passed clicks once, the measures' accented.
  playing = true;
  CursorTime = 0;
  NextClickTime = NextBeatAfter(0, gridSettings);
  std::vector<Line> clicks;
  for (CursorTime = 2; CursorTime < 2300; CursorTime += 2) {
    const std::int32_t due = NextClickTime;
    const int click = MetronomeStep();
    if (click != 0) clicks.push_back({due, click == 1 ? GridMeasure : GridDivision});
    // No beat is passed without its click.
    ASSERT_GE(NextClickTime, CursorTime);
  }
  std::vector<Line> want;
  for (const Line& l : beats) {
    if (l.tick > 0 && l.tick < 2298) want.push_back(l);
  }
  EXPECT_EQ(clicks, want);
}

TEST_F(TempoGrid, TheRowsChangeOnlyTheSectionAtTheCursor) {
  gridSettings = MapGrid(Map(kChanges), 1, 1);
  const GridSettings before = gridSettings;
  CursorTime = 800;  // in the section from 700
  auto click = [](const PanelRow& row, bool left) {
    editorInput.pointerX = row.button.x1 + 2;
    editorInput.pointerY = row.button.y1 + 2;
    editorInput.left = left ? 1 : 0;
    editorInput.right = left ? 0 : 1;
    RunGridSettingsRows();
  };
  click(kBpmRow, true);
  click(kBeatsRow, false);
  ASSERT_TRUE(gridSettings.tempo);
  EXPECT_EQ(gridSettings.tempo->sections[1].bpm, 61.0);
  EXPECT_EQ(gridSettings.tempo->sections[1].beatsPerMeasure, 2);
  EXPECT_EQ(before.tempo->sections[1].bpm, 60.0);  // the earlier map is left as it was
  EXPECT_FALSE(SameGrid(before, gridSettings));
  // A start moves between its neighbours' starts; a tempo stays within 1..100000.
  for (int i = 0; i < 600; i++) click(kOffsetRow, false);
  for (int i = 0; i < 100; i++) click(kBpmRow, false);
  EXPECT_EQ(gridSettings.tempo->sections[1].tick, 231);
  EXPECT_EQ(gridSettings.tempo->sections[1].bpm, 1.0);
  CursorTime = 1000;
  for (int i = 0; i < 900; i++) click(kOffsetRow, true);
  EXPECT_EQ(gridSettings.tempo->sections[1].tick, 1000);
  CursorTime = 1099;
  for (int i = 0; i < 900; i++) click(kOffsetRow, true);
  EXPECT_EQ(gridSettings.tempo->sections[1].tick, 1099);
  for (std::size_t i = 0; i < kChanges.size(); i++) {
    if (i == 1) continue;
    EXPECT_EQ(gridSettings.tempo->sections[i].tick, kChanges[i].tick);
    EXPECT_EQ(gridSettings.tempo->sections[i].bpm, kChanges[i].bpm);
  }
  // The single tempo's settings are not touched.
  EXPECT_EQ(gridSettings.bpm, GridSettings{}.bpm);
  EXPECT_EQ(gridSettings.offset, GridSettings{}.offset);
  EXPECT_EQ(gridSettings.beatsPerMeasure, GridSettings{}.beatsPerMeasure);
}

TEST_F(TempoGrid, CtrlTAddsASectionAtTheCursorAndCtrlShiftTRemovesIt) {
  gridSettings.offset = 30;
  gridSettings.bpm = 150;
  gridSettings.beatsPerMeasure = 3;
  CursorTime = 1000;
  PressKeys({kit::KeyLCtrl, kit::KeyT});
  RunTempoSectionKeys();
  ASSERT_TRUE(gridSettings.tempo);
  const std::vector<TempoSection> two = {{30, 150, 3}, {1000, 150, 3}};
  TempoMap want;
  want.sections = two;
  EXPECT_TRUE(SameTempoMap(*gridSettings.tempo, want));
  RunTempoSectionKeys();  // a section already starts here
  EXPECT_TRUE(SameTempoMap(*gridSettings.tempo, want));
  CursorTime = 10;  // before the first section: a new first one
  RunTempoSectionKeys();
  EXPECT_EQ(gridSettings.tempo->sections.size(), 3u);
  EXPECT_EQ(gridSettings.tempo->sections[0].tick, 10);
  PressKeys({kit::KeyLCtrl, kit::KeyLShift, kit::KeyT});
  RunTempoSectionKeys();
  EXPECT_TRUE(SameTempoMap(*gridSettings.tempo, want));
  CursorTime = 1200;
  RunTempoSectionKeys();
  CursorTime = 0;
  RunTempoSectionKeys();
  EXPECT_FALSE(gridSettings.tempo);  // the last one gone: the single tempo again
  PressKeys({kit::KeyT});
  RunTempoSectionKeys();
  EXPECT_FALSE(gridSettings.tempo);
}

TEST_F(TempoGrid, GridsCompareByTheirMapsContents) {
  GridSettings a = MapGrid(Map(kChanges), 1, 1);
  GridSettings b = MapGrid(Map(kChanges), 1, 1);
  EXPECT_TRUE(SameGrid(a, b));
  b.tempo = nullptr;
  EXPECT_FALSE(SameGrid(a, b));
  std::vector<TempoSection> changed = kChanges;
  changed[3].bpm = 97.30001;
  b.tempo = Map(changed);
  EXPECT_FALSE(SameGrid(a, b));
}
