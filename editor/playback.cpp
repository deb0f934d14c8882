// playback.cpp -- playing the music under the cursor, the metronome, the note list and seek bar
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "editor.h"
#include "kit.h"

// Moves the cursor with the music, times the metronome clicks, and turns input on the note list
// and seek bar into cursor, selection and scroll changes. CursorTime is the shared position, and
// ResumeTime is where a start without Shift begins and a plain stop returns. RunPlayback refreshes
// CursorTime from the sound and arms the click state, which MetronomeStep then compares with it,
// so RunMetronome should follow RunPlayback.
std::int32_t ClickRefTime = 0;
// Counted without the grid offset, which MetronomeStep adds; -1 keeps the metronome silent.
std::int32_t NextClickTime = -1;
std::int32_t ListTop = 0;

namespace {

// Converting an out-of-range double to an integer is undefined, so the limits come first.
std::int32_t ClampTime(double t) {
  if (t > static_cast<double>(kLargestValue)) return kLargestValue;
  if (t < -static_cast<double>(kLargestValue)) return -kLargestValue;
  return static_cast<std::int32_t>(t);
}

double Beats(const GridSettings& grid) {
  return grid.beatsPerMeasure < 1 ? 1.0 : static_cast<double>(grid.beatsPerMeasure);
}

bool MusicLoaded() { return editorAssets.music != kNoMusic; }

// Whole ticks only, as the division drops a started one; a negative position leaves the cursor
// where it is.
std::int32_t MusicTicks() {
  long frames = kit::GetSoundPosition(editorAssets.music);
  if (frames < 0) return CursorTime;
  return ClampTime(static_cast<double>(frames / kTickFrames));
}

}  // namespace

std::int32_t NextBeatAfter(std::int32_t t, const GridSettings& grid) {
  if (grid.tempo) return TempoNextBeatAfter(*grid.tempo, t);
  const double b = BeatLength(grid);
  return ClampTime(std::floor((static_cast<double>(t) - grid.offset) / b + 1.0) * b);
}

int MetronomeStep() {
  if (!playing || NextClickTime == -1) return 0;
  const GridSettings& g = gridSettings;
  if (g.tempo) {
    // The map's beats are ticks of the music, offset included.
    if (CursorTime <= NextClickTime) return 0;
    const int click = TempoBeatOpensMeasure(*g.tempo, NextClickTime) ? 1 : 2;
    ClickRefTime = CursorTime;
    NextClickTime = NextBeatAfter(CursorTime, g);
    return click;
  }
  if (static_cast<std::int64_t>(CursorTime) <=
      static_cast<std::int64_t>(NextClickTime) + g.offset) {
    return 0;
  }
  const double b = BeatLength(g);
  const double bar = b * Beats(g);
  const std::int32_t nextMeasure =
      ClampTime(std::floor((static_cast<double>(ClickRefTime) - g.offset) / bar + 1.0) * bar);
  const int click = NextClickTime == nextMeasure ? 1 : 2;
  ClickRefTime = CursorTime;
  NextClickTime = NextBeatAfter(CursorTime, g);
  return click;
}

void RunPlayback() {
  const EditorInput& in = editorInput;
  if (playing) {
    CursorTime = MusicTicks();
    if (Pressed(in.keys[kit::KeySpace]) || (Pressed(in.left) && PointerIn(kStopButton))) {
      kit::StopSound(editorAssets.music);
      playing = false;
      // Shift keeps the cursor where the music stopped.
      if (ShiftHeld()) {
        ResumeTime = CursorTime;
      } else {
        CursorTime = ResumeTime;
      }
    } else if (kit::IsSoundPlaying(editorAssets.music) != 1) {
      // The music ran out: stop with the cursor at its end, ready to play on from there.
      long length = kit::GetSoundLength(editorAssets.music);
      if (length >= 0) CursorTime = ClampTime(static_cast<double>(length / kTickFrames));
      playing = false;
      ResumeTime = CursorTime;
    }
    return;
  }
  if (!(Pressed(in.keys[kit::KeySpace]) || (Pressed(in.left) && PointerIn(kPlayButton)))) {
    return;
  }
  if (!MusicLoaded()) return;
  const bool fromStart = ShiftHeld();
  if (!fromStart) {
    // From the end of the music or beyond nothing is left to hear; the kit would start such a
    // sound over from its beginning, so playback ends at once and the cursor stays.
    const std::int64_t from = static_cast<std::int64_t>(ResumeTime) * kTickFrames;
    const long length = kit::GetSoundLength(editorAssets.music);
    if (length >= 0 && from >= length) return;
    kit::SetSoundPosition(editorAssets.music, static_cast<long>(from));
  }
  kit::PlaySound(editorAssets.music, kit::PlayOnce, fromStart);
  playing = true;
  if (CtrlHeld()) {
    ClickRefTime = CursorTime;
    NextClickTime = NextBeatAfter(CursorTime, gridSettings);
  } else {
    NextClickTime = -1;
  }
}

void RunRewind() {
  if (Pressed(editorInput.left) && PointerIn(kRewindButton)) {
    // During playback the next RunPlayback takes the cursor back to the music; the zero in
    // ResumeTime remains for a plain stop.
    CursorTime = 0;
    ResumeTime = 0;
  }
}

void RunMetronome() {
  // Call once a frame: the step also schedules the next click.
  int click = MetronomeStep();
  if (click == 1) kit::PlaySound(editorAssets.accentClick, kit::PlayOnce, true);
  if (click == 2) kit::PlaySound(editorAssets.beatClick, kit::PlayOnce, true);
}

void RunNoteList() {
  const EditorInput& in = editorInput;
  if (PointerIn(kNoteListRows)) {
    const std::int64_t row =
        (in.pointerY - kNoteListPaper.y1) / kListRowHeight + static_cast<std::int64_t>(ListTop);
    const bool isNote = row >= 0 && row < editChart.count;
    // Held, not pressed: dragging with Ctrl gathers the rows passed over, without it only the
    // current row stays selected, and a row past the last note clears the selection.
    if (Held(in.left)) {
      if (!CtrlHeld()) ClearSelection();
      if (isNote) AddToSelection(static_cast<int>(row));
    }
    if (Held(in.right) && !playing && isNote) {
      CursorTime = editChart.notes[row].time;
      ResumeTime = CursorTime;
    }
    const std::int64_t top = static_cast<std::int64_t>(ListTop) - in.wheel;
    ListTop = static_cast<std::int32_t>(std::clamp<std::int64_t>(top, 0, kLargestValue));
  }
  if (PointerIn(kListBar) && Held(in.left)) {
    if (Pressed(in.left)) DragMode = DragListBar;
    if (DragMode == DragListBar) {
      // The bar stands for the list's paper top to bottom, and the paper for the whole chart.
      constexpr int kPaperHeight = kNoteListPaper.y2 - kNoteListPaper.y1 + 1;
      // The extra one lets the bar reach the empty row after the last note; with 99 notes, halfway
      // down is about row 50.
      ListTop = static_cast<std::int32_t>((static_cast<std::int64_t>(editChart.count) + 1) *
                                          (in.pointerY - kNoteListPaper.y1) / kPaperHeight);
    }
  }
  // Also catches a chart that has shrunk since the last call.
  if (ListTop > editChart.count) ListTop = editChart.count;
}

std::int64_t MusicLengthTicks() {
  if (editorAssets.music == kNoMusic || editorAssets.music == 0) return 0;
  const long frames = kit::GetSoundLength(editorAssets.music);
  return frames > 0 ? frames / kTickFrames : 0;
}

void RunSeekBar() {
  const EditorInput& in = editorInput;
  bool seek = false;
  if (Pressed(in.left) && PointerIn(kSeekBar)) {
    DragMode = DragSeekBar;
    SeekDragging = true;
    seek = true;
  } else if (Held(in.left) && DragMode == DragSeekBar && SeekDragging) {
    seek = true;
  }
  if (seek) {
    std::int64_t end = 0;
    if (editChart.count > 0) {
      const EditNote& last = editChart.notes[editChart.count - 1];
      end = static_cast<std::int64_t>(last.time) + last.length;
    }
    // A chart with few notes (or none) can still be moved through to the music's end.
    end = std::max<std::int64_t>(end, MusicLengthTicks());
    // One row below the bar stands for time 0 and the row above it for the end.
    constexpr int kBottom = kSeekBar.y2 + 1;
    constexpr int kHeight = kBottom - (kSeekBar.y1 - 1);
    const std::int64_t t = end * (kBottom - in.pointerY) / kHeight;
    CursorTime = t <= 0 ? 0 : ClampTime(static_cast<double>(t));
    ResumeTime = CursorTime;
  }
  if (SeekDragging && !Held(in.left)) SeekDragging = false;
}
