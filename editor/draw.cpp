// draw.cpp -- redraws the whole editor window: timeline, notes, list and panel values
#include <algorithm>
#include <cstdint>

#include "editor.h"
#include "kit.h"

namespace {

// One past the strip's last column and row: where the kit's clip, lines and boxes end.
constexpr int kTimelineEndX = kTimeline.x2 + 1;
constexpr int kTimelineEndY = kTimeline.y2 + 1;
// Bar lines run from the window's left edge on under the seek bar; the clip cuts them.
constexpr int kBarLineRight = 256;
// The judgement line's marks at both ends of the strip, one row below it.
constexpr int kJudgeMarkLength = 16;

// Sets the kit's clip to a layout rectangle.
void ClipTo(const EditorRect& r) { kit::SetClip(r.x1, r.y1, r.x2 + 1, r.y2 + 1); }

// Takes the row as GridLines gives it, so the range is checked here for all three kinds of line.
void DrawGridLine(int y, unsigned colour) {
  // Lines outside the clip would draw nothing.
  if (y < kTimeline.y1 || y >= kTimelineEndY) return;
  kit::DrawLine(kTimeline.x1, y, kTimelineEndX, y, colour, 1);
}

// Per measure and division: the sub-division lines first, then the division line; the
// measure line after all divisions of its measure.
void DrawGrid() {
  const unsigned subColour = kit::Colour(0, 0, 64);
  const unsigned divisionColour = kit::Colour(0, 64, 0);
  const unsigned measureColour = kit::Colour(128, 0, 0);
  bool measurePending = false;
  int measureY = 0;
  bool divisionPending = false;
  int divisionY = 0;
  auto flushDivision = [&]() {
    if (divisionPending) DrawGridLine(divisionY, divisionColour);
    divisionPending = false;
  };
  auto flushMeasure = [&]() {
    if (measurePending) DrawGridLine(measureY, measureColour);
    measurePending = false;
  };
  const bool snap = SnapColoursShown();
  ViewGridLines(CursorTime, gridSettings, [&](int y, std::int32_t tick, GridLineKind kind) {
    if (snap && kind != GridMeasure) {
      // Each line in the colour of the division it falls on; measure lines stay as they are.
      DrawGridLine(y, SnapColour(SnapDivisionOf(tick, gridSettings)));
    } else if (kind == GridSubDivision) {
      DrawGridLine(y, subColour);
    } else if (kind == GridDivision) {
      flushDivision();
      divisionPending = true;
      divisionY = y;
    } else {
      flushDivision();
      flushMeasure();
      measurePending = true;
      measureY = y;
    }
    return true;
  });
  flushDivision();
  flushMeasure();
}

void DrawJudgementLine() {
  const unsigned blue = kit::Colour(0, 0, 255);
  const int x1 = kTimeline.x1;
  const int x2 = kTimelineEndX;
  kit::DrawLine(x1, kJudgeLineY, x2, kJudgeLineY, blue, 1);
  kit::DrawLine(x1, kJudgeLineY + 1, x1 + kJudgeMarkLength, kJudgeLineY + 1, blue, 1);
  kit::DrawLine(x2 - kJudgeMarkLength, kJudgeLineY + 1, x2, kJudgeLineY + 1, blue, 1);
}

void DrawNotes() {
  const unsigned black = kit::Colour(0, 0, 0);
  const unsigned white = kit::Colour(255, 255, 255);
  const unsigned red = kit::Colour(255, 0, 0);
  const SelectionDragView drag = SelectionDragShown();
  for (int i = 0; i < editChart.count; i++) {
    const bool selected = IsSelected(i);
    // The selection being dragged is drawn where the drag would put it.
    const EditNote n =
        selected && drag.active ? DraggedNote(editChart.notes[i], drag) : editChart.notes[i];
    const std::int64_t y64 = RowOfTime(CursorTime, n.time);
    const std::int64_t top64 = RowOfTime(CursorTime, static_cast<std::int64_t>(n.time) + n.length);
    if (top64 >= kEditorHeight || y64 <= 0) continue;
    const int y = static_cast<int>(y64);
    if (n.lane == 0) {
      if (selected) kit::DrawBox(0, y - 1, kBarLineRight, y + 2, red, true);
      kit::DrawLine(0, y, kBarLineRight, y, white, 1);
      continue;
    }
    if (n.lane < 1 || n.lane >= kEditLanes) continue;
    const int x = kLaneSpacing * n.lane;
    if (n.length > 0) {
      const int top = static_cast<int>(std::max<std::int64_t>(top64, -kEditorHeight));
      kit::DrawImageStretched(x - 3, top, x + 3, y, editorAssets.nodes[n.lane - 1], true);
    }
    if (selected) {
      kit::DrawBox(x - 4, y - 6, x + 4, y + 1, black, false);
      // Red while the drag would be refused.
      kit::DrawBox(x - 5, y - 7, x + 5, y + 2, drag.refused ? red : white, false);
    }
    const unsigned colour = SnapColoursShown() ? SnapColour(SnapDivisionOf(n.time, gridSettings))
                                               : EditLaneColours[n.lane];
    kit::DrawBox(x - 3, y - 5, x + 3, y, colour, true);
  }
}

void DrawPlacementPreview() {
  if (Held(editorInput.left)) return;
  const int h = placement.hoverLane;
  const int y = placement.pendingLineY;
  if (h >= 1 && h < kEditLanes) {
    const std::int64_t length =
        RowOfTime(CursorTime, placement.pendingStart) - RowOfTime(CursorTime, placement.pendingEnd);
    const int height = static_cast<int>(std::clamp<std::int64_t>(length, 4, 1 << 20));
    const int x = kLaneSpacing * h;
    kit::DrawBox(x - 3, y - height, x + 3, y, EditDarkLaneColours[h], true);
  } else {
    kit::DrawLine(kTimeline.x1, y, kTimelineEndX, y, kit::Colour(128, 128, 128), 1);
  }
}

void DrawTimeLabels() {
  const unsigned white = kit::Colour(255, 255, 255);
  // A label every 100 pixels: every 100 ticks at 1 pixel a tick, 400 at 0.25, 25 at 4.
  const std::int64_t step = 100 * 4 / ZoomQuarters();
  const std::int64_t q = CursorTime / step;
  for (std::int64_t j = q; j <= q + 5; j++) {
    kit::DrawFormatText(kTimeLabelX, static_cast<int>(RowOfTime(CursorTime, step * j)), white,
                        kit::kDefaultFont, "%lld", static_cast<long long>(j * step));
  }
}

void DrawNoteList() {
  ClipTo(kNoteListPaper);
  // Counted in 64 bits so that adding the rows to ListTop cannot overflow. The list ends early
  // when the chart has fewer notes left than rows.
  for (std::int64_t i = ListTop; i < static_cast<std::int64_t>(ListTop) + kListRows; i++) {
    if (i >= editChart.count) break;
    const EditNote& n = editChart.notes[i];
    const unsigned colour = ListColours[IsSelected(static_cast<int>(i)) ? 1 : 0];
    const int y = static_cast<int>(kNoteListPaper.y1 + kListRowHeight * (i - ListTop));
    kit::DrawFormatText(kListTimeColumn + kTextInset, y, colour, kit::kDefaultFont, "%d", n.time);
    kit::DrawFormatText(kListLengthColumn + kTextInset, y, colour, kit::kDefaultFont, "%d",
                        n.length);
    kit::DrawFormatText(kListLaneColumn + kTextInset, y, colour, kit::kDefaultFont, "%d", n.lane);
  }
}

void DrawPanels() {
  const unsigned black = kit::Colour(0, 0, 0);
  kit::DrawFormatText(kCursorReadout.x1 + kTextInset, kCursorReadout.y1 + kTextInset,
                      kit::Colour(255, 255, 255), kit::kDefaultFont, "%d", CursorTime);
  const EditNote focus = FocusNote();
  const int lane = (focus.lane >= 0 && focus.lane < kEditLanes) ? focus.lane : 0;
  const EditorRect& swatch = kLaneSwatch;
  kit::DrawBox(swatch.x1, swatch.y1, swatch.x2 + 1, swatch.y2 + 1, EditLaneColours[lane], true);
  const int x = kPanelValueX;
  const int font = kit::kDefaultFont;
  kit::DrawFormatText(x, kTimeRow.y, black, font, "%d", focus.time);
  kit::DrawFormatText(x, kLengthRow.y, black, font, "%d", focus.length);
  const GridSettings& g = gridSettings;
  if (const TempoSection* section = TempoSectionAtCursor()) {
    // The map's section at the cursor: its measure, its start and its tempo.
    kit::DrawFormatText(x, kBeatsRow.y, black, font, "%d", section->beatsPerMeasure);
    kit::DrawFormatText(x, kOffsetRow.y, black, font, "%d", section->tick);
    kit::DrawFormatText(x, kBpmRow.y, black, font, "%s", TempoText(section->bpm).c_str());
  } else {
    kit::DrawFormatText(x, kBeatsRow.y, black, font, "%d", g.beatsPerMeasure);
    kit::DrawFormatText(x, kOffsetRow.y, black, font, "%d", g.offset);
    kit::DrawFormatText(x, kBpmRow.y, black, font, "%d", g.bpm);
  }
  kit::DrawFormatText(x, kDivisionRow.y, black, font, "%lld",
                      4LL * static_cast<long long>(g.division));
  kit::DrawFormatText(x, kSubDivisionRow.y, black, font, "%d", g.subDivision);
  kit::DrawFormatText(x, kSaveNumberRow.y, black, font, "%d", SaveNumber);
  kit::DrawFormatText(x, kLoadNumberRow.y, black, font, "%d", LoadNumber);
}

}  // namespace

void DrawEditorScreen() {
  kit::DrawImage(0, 0, editorAssets.background, true);
  ClipTo(kTimeline);
  DrawWaveform();
  DrawGrid();
  DrawJudgementLine();
  DrawNotes();
  if (boxSelect.active) {
    // The band may be dragged in any direction; the box wants its corners in order.
    kit::DrawBox(std::min(boxSelect.anchorX, editorInput.pointerX),
                 std::min(boxSelect.anchorY, editorInput.pointerY),
                 std::max(boxSelect.anchorX, editorInput.pointerX),
                 std::max(boxSelect.anchorY, editorInput.pointerY), kit::Colour(255, 255, 255),
                 false);
  }
  DrawPlacementPreview();
  DrawTimeLabels();
  DrawNoteList();
  kit::SetClip(0, 0, kEditorWidth, kEditorHeight);
  DrawPanels();
  DrawPlaybackRate();
  DrawZoomLevel();
  DrawSelectionDragRefusal();
  DrawTappedTempo();
  DrawBeatFinder();
  DrawDensity();
  DrawHelpPanel();
}
