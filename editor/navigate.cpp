// navigate.cpp -- PageUp / PageDown a measure later / earlier, Home / End the music's start / end
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "chart.h"
#include "editor.h"
#include "kit.h"

double MeasureTicksAtCursor() {
  if (const TempoSection* s = TempoSectionAtCursor()) {
    return TempoBeatTicks(s->bpm) * s->beatsPerMeasure;
  }
  return static_cast<double>(BeatLength(gridSettings)) *
         std::max<std::int32_t>(gridSettings.beatsPerMeasure, 1);
}

void RunNavigationKeys() {
  // While the music plays the cursor is the music's.
  if (playing || CtrlHeld() || AltHeld()) return;
  const EditorInput& in = editorInput;
  double t = CursorTime;
  bool moved = true;
  if (Repeating(in.keys[kit::KeyPageUp])) {
    t += MeasureTicksAtCursor();
  } else if (Repeating(in.keys[kit::KeyPageDown])) {
    t -= MeasureTicksAtCursor();
  } else if (Pressed(in.keys[kit::KeyHome])) {
    t = 0;
  } else if (Pressed(in.keys[kit::KeyEnd])) {
    t = static_cast<double>(MusicLengthTicks());
  } else {
    moved = false;
  }
  if (!moved) return;
  CursorTime = static_cast<std::int32_t>(std::clamp(std::round(t), 0.0, double{kLargestValue}));
  ResumeTime = CursorTime;
}
