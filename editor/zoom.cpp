// zoom.cpp -- the timeline's zoom (0.25 to 4 pixels a tick) and the one mapping between ticks and
// the timeline's rows that the drawing and the pointer share
#include <algorithm>
#include <cstdint>

#include "editor.h"
#include "kit.h"

namespace {

// Quarter pixels a tick. Powers of two, so that a row of the grid at any zoom is its row at one
// pixel a tick scaled exactly: 0.25, 0.5, 1, 2 and 4 pixels a tick.
constexpr int kQuartersPerPixel = 4;
constexpr int kZoomQuarters[] = {1, 2, 4, 8, 16};
constexpr int kZoomSteps = static_cast<int>(sizeof kZoomQuarters / sizeof kZoomQuarters[0]);
constexpr int kOnePixelStep = 2;

// The rows the grid is drawn over: the strip with the margin the grid itself keeps.
constexpr int kViewTop = kTimeline.y1 - 8;
constexpr int kViewBottom = kTimeline.y2 + 8;
constexpr int kViewRows = kViewBottom - kViewTop + 1;

// A view setting: 1 pixel a tick at start and after every reset, kept across loads, never saved.
int zoomStep = kOnePixelStep;

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

std::int32_t ClampTime(std::int64_t t) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, -kLargestValue - 1, kLargestValue));
}

int ClampRow(std::int64_t y) {
  return static_cast<int>(std::clamp<std::int64_t>(y, -kLargestValue - 1, kLargestValue));
}

// The one-pixel grid enumerates the lines about its cursor, to a little beyond its window: away
// from 1 pixel a tick the view is taken in stretches of this many ticks, each from a cursor at its
// start. The stretches lie at fixed ticks, so the grid does not change as the view scrolls.
constexpr std::int64_t kStretchTicks = 400;

// The lines of ticks from..to, each with its kind, in stretches.
template <class Visit>
void OnePixelLines(const GridSettings& grid, std::int64_t from, std::int64_t to,
                   const Visit& visit) {
  for (std::int64_t k = FloorDiv(from, kStretchTicks); k * kStretchTicks <= to; k++) {
    const std::int64_t start = k * kStretchTicks;
    if (start < -kLargestValue - 1 || start > kLargestValue) continue;
    const std::int32_t at = static_cast<std::int32_t>(start);
    const std::int64_t end = std::min(to, start + kStretchTicks - 1);
    GridLinesBetween(at, grid, kJudgeLineY - (kStretchTicks - 1), kJudgeLineY,
                     [&](int row, GridLineKind kind) {
                       const std::int64_t tick = start + kJudgeLineY - row;
                       if (tick >= std::max(from, start) && tick <= end) visit(tick, kind);
                       return true;
                     });
  }
}

// The strongest grid line on one row of the view, and its tick.
struct ViewRow {
  bool any = false;
  GridLineKind kind = GridSubDivision;
  std::int32_t tick = 0;
};

}  // namespace

int ZoomQuarters() { return kZoomQuarters[zoomStep]; }

bool ZoomIsOnePixel() { return ZoomQuarters() == kQuartersPerPixel; }

std::int64_t TicksSpanningPixels(std::int64_t pixels) {
  const std::int64_t quarters = ZoomQuarters();
  return std::max<std::int64_t>((2 * pixels * kQuartersPerPixel + quarters) / (2 * quarters), 1);
}

std::int64_t RowOfTime(std::int32_t cursor, std::int64_t tick) {
  const std::int64_t ahead = tick - cursor;
  return kJudgeLineY - FloorDiv(ahead * ZoomQuarters(), kQuartersPerPixel);
}

std::int64_t TickAtRow(std::int32_t cursor, std::int64_t y) {
  return cursor + FloorDiv((kJudgeLineY - y) * kQuartersPerPixel, ZoomQuarters());
}

std::int64_t LastTickAtRow(std::int32_t cursor, std::int64_t y) {
  return std::max(TickAtRow(cursor, y), TickAtRow(cursor, y - 1) - 1);
}

std::int32_t TimeAtRow(std::int32_t cursor, std::int64_t y) {
  return ClampTime(TickAtRow(cursor, y));
}

std::int64_t SnappedTickAtRow(std::int32_t cursor, const GridSettings& grid, int y) {
  if (ZoomIsOnePixel()) {
    const int line = SnappedLineY(cursor, grid, y);
    return static_cast<std::int64_t>(cursor) + kJudgeLineY - line;
  }
  // A line lies below row y at this zoom exactly when its tick lies before `before`, the first
  // tick of the rows above y; it is looked for from the stretch that holds the tick before that.
  const std::int64_t before =
      cursor +
      CeilDiv((static_cast<std::int64_t>(kJudgeLineY) - y) * kQuartersPerPixel, ZoomQuarters());
  const std::int64_t start = std::clamp<std::int64_t>(
      FloorDiv(before - 1, kStretchTicks) * kStretchTicks, -kLargestValue - 1, kLargestValue);
  const int row = ClampRow(kJudgeLineY + start - before);
  const int line = SnappedLineY(static_cast<std::int32_t>(start), grid, row);
  if (line == row) return TickAtRow(cursor, y);  // no line below
  return start + kJudgeLineY - line;
}

void ViewGridLines(std::int32_t cursor, const GridSettings& grid, const ViewGridVisitor& visit) {
  if (ZoomIsOnePixel()) {
    GridLines(cursor, grid,
              [&](int y, GridLineKind kind) { return visit(y, TimeAtY(cursor, y), kind); });
    return;
  }
  // The one-pixel grid over the ticks the view's rows stand for, each row of the view taking
  // the strongest line that falls on it; then the rows from the bottom up, as the grid goes.
  static ViewRow rows[kViewRows];
  for (ViewRow& row : rows) row = ViewRow{};
  const std::int64_t first = TickAtRow(cursor, kViewBottom);
  const std::int64_t last = LastTickAtRow(cursor, kViewTop);
  OnePixelLines(grid, first, last, [&](std::int64_t tick, GridLineKind kind) {
    const std::int64_t y = RowOfTime(cursor, tick);
    if (y < kViewTop || y > kViewBottom) return;
    ViewRow& row = rows[y - kViewTop];
    // Measure lines are the strongest, sub-division lines the weakest.
    if (!row.any || kind < row.kind) row = ViewRow{true, kind, ClampTime(tick)};
  });
  for (int y = kViewBottom; y >= kViewTop; y--) {
    const ViewRow& row = rows[y - kViewTop];
    if (row.any && !visit(y, row.tick, row.kind)) return;
  }
}

double ZoomPixelsPerTick() {
  return static_cast<double>(ZoomQuarters()) / static_cast<double>(kQuartersPerPixel);
}

void SetZoomStep(int step) { zoomStep = std::clamp(step, 0, kZoomSteps - 1); }

void RunZoomKeys() {
  const EditorInput& in = editorInput;
  if (!CtrlHeld() || AltHeld()) return;
  int step = zoomStep;
  if (Repeating(in.keys[kit::KeyEquals]) || Repeating(in.keys[kit::KeyAdd])) step++;
  if (Repeating(in.keys[kit::KeyMinus]) || Repeating(in.keys[kit::KeySubtract])) step--;
  if (Pressed(in.keys[kit::Key0]) || Pressed(in.keys[kit::KeyNumPad0])) step = kOnePixelStep;
  // Ctrl+wheel over the timeline: a step a notch, away from the user zooming in.
  if (PointerInEditArea()) step += std::clamp(in.wheel, -kZoomSteps, kZoomSteps);
  SetZoomStep(step);
}

void DrawZoomLevel() {
  // At one pixel a tick nothing is drawn: the screen is as it always was.
  if (ZoomIsOnePixel()) return;
  static const char* const kNames[kZoomSteps] = {"x0.25", "x0.5", "x1", "x2", "x4"};
  kit::DrawText(kZoomReadoutX, kZoomReadoutY, kNames[zoomStep], kit::Colour(160, 224, 255),
                kit::kDefaultFont);
}

void ResetZoom() { zoomStep = kOnePixelStep; }
