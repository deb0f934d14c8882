// editor_snapcolour_test.cpp -- the beat division a tick falls on, in a single tempo and a map;
// the chart's counts the density line shows
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chart.h"
#include "editor.h"

TEST(SnapColours, EachTickFallsOnTheCoarsestDivisionWhoseLineIsWrittenThere) {
  GridSettings single;  // 60 BPM: a beat of 100 ticks from 0
  GridSettings offset;
  offset.offset = 30;
  GridSettings mapped;
  auto map = std::make_shared<TempoMap>();
  map->sections = {{0, 120, 4}, {700, 60, 3}};
  mapped.tempo = map;
  const struct {
    const GridSettings* grid;
    std::int32_t tick;
    int division;
  } cases[] = {
      {&single, 0, 1},   {&single, 100, 1}, {&single, 50, 2},  {&single, 33, 3},  {&single, 67, 3},
      {&single, 25, 4},  {&single, 75, 4},  {&single, 17, 6},  {&single, 83, 6},  {&single, 13, 8},
      {&single, 88, 8},  {&single, 8, 12},  {&single, 6, 16},  {&single, 7, 0},   {&single, 99, 0},
      {&offset, 80, 2},  {&offset, 30, 1},  {&offset, 0, 0},   {&mapped, 25, 2},  {&mapped, 700, 1},
      {&mapped, 725, 4}, {&mapped, 750, 2}, {&mapped, 733, 3}, {&mapped, 675, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SnapDivisionOf(c.tick, *c.grid), c.division) << c.tick;
  }
  // Every division has a colour of its own; none is the grey of no division.
  for (int d : {1, 2, 3, 4, 6, 8, 12, 16}) {
    for (int e : {0, 1, 2, 3, 4, 6, 8, 12, 16}) {
      if (d != e) {
        EXPECT_NE(SnapColour(d), SnapColour(e)) << d << " " << e;
      }
    }
  }
}

TEST(ChartDensity, CountsTheNotesTheLongNotesAndTheDensestSecond) {
  const struct {
    std::vector<EditNote> notes;
    int notesWanted, longWanted, densest, from;
  } cases[] = {
      {{}, 0, 0, 0, 0},
      {{{0, 1, 0}, {50, 0, 0}, {99, 2, 30}, {100, 3, 0}},
       3,
       1,
       2,
       0},  // 0 and 100 lie a second apart
      // Bar lines count for nothing; the densest second begins where its first note lies.
      {{{0, 1, 0}, {300, 2, 0}, {320, 0, 0}, {350, 3, 10}, {350, 4, 0}, {399, 5, 0}, {400, 1, 0}},
       6,
       1,
       4,
       300},
  };
  for (const auto& c : cases) {
    editChart.count = 0;
    for (const EditNote& n : c.notes) editChart.notes[editChart.count++] = n;
    const ChartCounts counts = CountChart();
    EXPECT_EQ(counts.notes, c.notesWanted);
    EXPECT_EQ(counts.longNotes, c.longWanted);
    EXPECT_EQ(counts.densest, c.densest);
    EXPECT_EQ(counts.densestFrom, c.from);
  }
  editChart.count = 0;
}
