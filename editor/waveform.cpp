// waveform.cpp -- the music's loudness drawn faintly behind the timeline's lanes (Ctrl+W)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "editor.h"
#include "kit.h"

namespace {

// The envelope is drawn about the middle play lane, as wide as the five lanes.
constexpr int kWaveCentreX = 3 * kLaneSpacing;
constexpr int kWaveHalfWidth = kLaneSpacing * 5 / 2;
constexpr int kTimelineTop = kTimeline.y1;
constexpr int kTimelineBottom = kTimeline.y2 + 1;

// Kept for the run; the envelope is let go when the music it belongs to goes.
struct WaveformState {
  bool shown = false;
  int music = kNoMusic;  // the music the envelope is of
  int envelope = -1;     // the kit's envelope while it is worked out
  bool ready = false;
  std::vector<float> peaks;  // one a tick
};
WaveformState waveform;

void ForgetEnvelope() {
  kit::FreeSoundEnvelope(waveform.envelope);
  waveform.envelope = -1;
  waveform.ready = false;
  waveform.peaks.clear();
  waveform.peaks.shrink_to_fit();
}

}  // namespace

bool WaveformShown() { return waveform.shown; }

bool WaveformReady() { return waveform.ready && waveform.music == editorAssets.music; }

void RunWaveformKey() {
  if (CtrlHeld() && Pressed(editorInput.keys[kit::KeyW])) waveform.shown = !waveform.shown;
  UpdateWaveform();
}

void UpdateWaveform() {
  if (waveform.music != editorAssets.music) {
    // The envelope holds its music's samples: it goes with the music, shown or not.
    ForgetEnvelope();
    waveform.music = editorAssets.music;
  }
  if (!waveform.shown || waveform.ready || waveform.music == kNoMusic) return;
  if (waveform.envelope == -1) {
    waveform.envelope = kit::LoadSoundEnvelope(waveform.music, kTickFrames);
    return;
  }
  if (kit::GetSoundEnvelope(waveform.envelope, &waveform.peaks)) {
    waveform.ready = true;
    kit::FreeSoundEnvelope(waveform.envelope);
    waveform.envelope = -1;
  }
}

void DrawWaveform() {
  if (!waveform.shown || !WaveformReady()) return;
  const std::int64_t ticks = static_cast<std::int64_t>(waveform.peaks.size());
  // Added to what lies beneath, so the lane guides still show through.
  kit::SetBlend(kit::BlendAdd, 255);
  const unsigned colour = kit::Colour(30, 54, 84);
  for (int y = kTimelineTop; y < kTimelineBottom; y++) {
    // A row holds one tick, or at a zoom below 1 pixel a tick several: the loudest of them.
    const std::int64_t first = std::max<std::int64_t>(TickAtRow(CursorTime, y), 0);
    const std::int64_t last = std::min(LastTickAtRow(CursorTime, y), ticks - 1);
    if (first > last) continue;
    float peak = waveform.peaks[first];
    for (std::int64_t t = first + 1; t <= last; t++) peak = std::max(peak, waveform.peaks[t]);
    const int half = static_cast<int>(std::lround(peak * kWaveHalfWidth));
    if (half < 1) continue;
    kit::DrawBox(kWaveCentreX - half, y, kWaveCentreX + half, y + 1, colour, true);
  }
  kit::SetBlend(kit::BlendOpaque, 255);
}

void ResetWaveform() {
  ForgetEnvelope();
  waveform = WaveformState{};
}
