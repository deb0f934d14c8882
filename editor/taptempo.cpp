// taptempo.cpp -- T tapped on the beats: their mean tempo shown by the BPM row, Shift+T takes it
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "chart.h"
#include "editor.h"
#include "kit.h"

namespace {

constexpr int kMaxTaps = 16;              // the mean of the latest taps, at most this many
constexpr double kTapPauseSeconds = 2.0;  // a longer pause starts a new tempo

struct Taps {
  double moments[kMaxTaps] = {};
  int count = 0;
};
Taps taps;

void AddTap(double moment) {
  if (taps.count > 0 && moment - taps.moments[taps.count - 1] > kTapPauseSeconds) taps.count = 0;
  if (taps.count == kMaxTaps) {
    std::copy(taps.moments + 1, taps.moments + kMaxTaps, taps.moments);
    taps.count--;
  }
  taps.moments[taps.count++] = moment;
}

void TakeTappedTempo() {
  const double bpm = TappedTempo();
  if (bpm <= 0) return;
  if (gridSettings.tempo && !gridSettings.tempo->sections.empty()) {
    auto map = std::make_shared<TempoMap>(*gridSettings.tempo);
    TempoSection& s = map->sections[TempoSectionAt(*map, CursorTime)];
    // Hundredths of a beat a minute: as precise as taps by hand can be.
    s.bpm = std::clamp(std::round(bpm * 100.0) / 100.0, 1.0, kMaxTempoBpm);
    gridSettings.tempo = map;
  } else {
    gridSettings.bpm = static_cast<std::int32_t>(std::clamp(std::round(bpm), 1.0, 100000.0));
  }
  taps.count = 0;
}

}  // namespace

double TappedTempo() {
  if (taps.count < 2) return 0;
  const double span = taps.moments[taps.count - 1] - taps.moments[0];
  return span > 0 ? 60.0 * (taps.count - 1) / span : 0;
}

void RunTapTempoKeys() {
  if (!Pressed(editorInput.keys[kit::KeyT]) || CtrlHeld() || AltHeld()) return;
  if (ShiftHeld()) {
    TakeTappedTempo();
    return;
  }
  const double moment = kit::KeyDownMoment(kit::KeyT);
  AddTap(moment >= 0 ? moment : kit::ClockSeconds());
}

void DrawTappedTempo() {
  const double bpm = TappedTempo();
  if (bpm <= 0) return;
  kit::DrawFormatText(kTapReadoutX, kBpmRow.y, kit::Colour(192, 32, 32), kit::kDefaultFont,
                      "tap %.1f", bpm);
}

void ResetTapTempo() { taps = Taps{}; }
