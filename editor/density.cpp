// density.cpp -- I: the chart's notes per second beside the seek bar and a line of its counts
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "editor.h"
#include "kit.h"

namespace {

// The strip between the seek bar and the note list.
constexpr int kGraphLeft = kSeekBar.x2 + 1;
constexpr int kGraphWidth = kNoteListPaper.x1 - kGraphLeft;
constexpr std::int32_t kSecond = 100;  // ticks

bool shown = false;  // off at start and after every reset

bool IsPlayNote(const EditNote& n) { return n.lane >= 1 && n.lane < kEditLanes; }

// Play notes whose heads lie in [from, to).
int NotesBetween(std::int64_t from, std::int64_t to) {
  int count = 0;
  for (int i = 0; i < editChart.count; i++) {
    const EditNote& n = editChart.notes[i];
    if (IsPlayNote(n) && n.time >= from && n.time < to) count++;
  }
  return count;
}

}  // namespace

bool DensityShown() { return shown; }

void RunDensityKey() {
  if (Pressed(editorInput.keys[kit::KeyI]) && !CtrlHeld() && !AltHeld()) shown = !shown;
}

void ResetDensity() { shown = false; }

ChartCounts CountChart() {
  ChartCounts c;
  // The chart is kept in time order: a window of one second slides over the play notes.
  int first = 0;
  for (int i = 0; i < editChart.count; i++) {
    const EditNote& n = editChart.notes[i];
    if (!IsPlayNote(n)) continue;
    c.notes++;
    if (n.length > 0) c.longNotes++;
    while (first < i && (!IsPlayNote(editChart.notes[first]) ||
                         editChart.notes[first].time <= n.time - kSecond)) {
      first++;
    }
    int inWindow = 0;
    for (int k = first; k <= i; k++) {
      if (IsPlayNote(editChart.notes[k])) inWindow++;
    }
    if (inWindow > c.densest) {
      c.densest = inWindow;
      c.densestFrom = editChart.notes[first].time;
    }
  }
  return c;
}

void DrawDensity() {
  if (!shown) return;
  std::int64_t end = MusicLengthTicks();
  if (editChart.count > 0) {
    const EditNote& last = editChart.notes[editChart.count - 1];
    end = std::max<std::int64_t>(end, static_cast<std::int64_t>(last.time) + last.length);
  }
  // Each row of the seek bar's height stands for its stretch of the same span the bar moves over.
  constexpr int kBottom = kSeekBar.y2 + 1;
  constexpr int kHeight = kBottom - (kSeekBar.y1 - 1);
  int rows[kHeight] = {};
  int most = 1;
  for (int r = 0; r < kHeight; r++) {
    const std::int64_t from = end * r / kHeight;
    const std::int64_t to = std::max(end * (r + 1) / kHeight, from + 1);
    rows[r] =
        NotesBetween(from, to) * kSecond / static_cast<int>(std::max<std::int64_t>(to - from, 1));
    most = std::max(most, rows[r]);
  }
  const unsigned colour = kit::Colour(255, 160, 64);
  for (int r = 0; r < kHeight; r++) {
    if (rows[r] == 0) continue;
    const int width = std::max(1, rows[r] * kGraphWidth / most);
    const int y = kBottom - 1 - r;
    kit::DrawBox(kGraphLeft, y, kGraphLeft + width, y + 1, colour, true);
  }
  const ChartCounts c = CountChart();
  char counts[64] = {};
  char densest[64] = {};
  std::snprintf(counts, sizeof counts, "notes %d  long %d", c.notes, c.longNotes);
  std::snprintf(densest, sizeof densest, "densest %d/s at %d", c.densest, c.densestFrom);
  kit::DrawBox(kTimeline.x1, kTimeline.y1, kTimeline.x2 + 1, kTimeline.y1 + 36,
               kit::Colour(10, 14, 34), true);
  const unsigned white = kit::Colour(255, 255, 255);
  kit::DrawText(kTimeline.x1 + 2, kTimeline.y1 + 1, counts, white, kit::kDefaultFont);
  kit::DrawText(kTimeline.x1 + 2, kTimeline.y1 + 18, densest, white, kit::kDefaultFont);
}
