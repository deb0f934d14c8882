// calibrate.cpp -- turns the presses of a calibration into a proposed offset and its spread
#include <algorithm>
#include <cmath>

#include "options/options.h"

OffsetProposal ProposeOffset(const double* distancesMs, int count) {
  OffsetProposal p;
  count = std::min(count, kMaxCalibrationPresses);
  if (count < 4) return p;
  double sorted[kMaxCalibrationPresses] = {};
  std::copy(distancesMs, distancesMs + count, sorted);
  std::sort(sorted, sorted + count);
  const double median =
      count % 2 == 1 ? sorted[count / 2] : (sorted[count / 2 - 1] + sorted[count / 2]) / 2.0;
  // The two farthest from the median are a stumble or a doubled press, not the player's timing.
  std::sort(sorted, sorted + count,
            [median](double a, double b) { return std::fabs(a - median) < std::fabs(b - median); });
  const int kept = count - 2;
  double sum = 0.0;
  for (int i = 0; i < kept; i++) sum += sorted[i];
  const double mean = sum / kept;
  double squares = 0.0;
  for (int i = 0; i < kept; i++) squares += (sorted[i] - mean) * (sorted[i] - mean);
  p.made = true;
  p.offsetMs = mean;
  p.spreadMs = std::sqrt(squares / kept);
  p.trusted = p.spreadMs <= kMaxTrustedSpreadMs;
  return p;
}

namespace {

// The beat nearest to `moment`, or -1 when it lies more than half a beat outside them all.
int NearestBeat(double moment, const double* beatMs, int beats, double beatLength) {
  if (moment < beatMs[0] - beatLength / 2 || moment >= beatMs[beats - 1] + beatLength / 2)
    return -1;
  int best = 0;
  for (int k = 1; k < beats; k++) {
    if (std::fabs(moment - beatMs[k]) < std::fabs(moment - beatMs[best])) best = k;
  }
  return best;
}

int CountAnswered(const double* pressMs, int presses, const double* beatMs, int beats,
                  double beatLength, double latency) {
  int answered = 0;
  for (int i = 0; i < presses; i++) {
    if (NearestBeat(pressMs[i] - latency, beatMs, beats, beatLength) >= 0) answered++;
  }
  return answered;
}

}  // namespace

int MeasureLatencies(const double* pressMs, int presses, const double* beatMs, int beats,
                     double* latencyMs) {
  if (presses <= 0 || beats < 2) return 0;
  const double beatLength = (beatMs[beats - 1] - beatMs[0]) / (beats - 1);
  if (beatLength <= 0.0) return 0;
  // Where in the beat the presses fall, as the mean of their angles on the beat's circle.
  double sine = 0.0, cosine = 0.0;
  for (int i = 0; i < presses; i++) {
    const double angle = 2.0 * kPi * (pressMs[i] - beatMs[0]) / beatLength;
    sine += std::sin(angle);
    cosine += std::cos(angle);
  }
  const double phase = std::atan2(sine, cosine) / (2.0 * kPi) * beatLength;
  // That place is the latency give or take whole beats: the candidate under which the most
  // presses answer a beat that sounded is it. A press cannot answer the first click before it
  // sounded, nor the last one from past the end, so a latency one beat too long or too short
  // leaves a press over. A tie goes to the shortest latency that is not much early.
  double latency = phase;
  int mostAnswered = -1;
  for (double candidate = phase; candidate <= kMaxOffsetMs; candidate += beatLength) {
    const int answered = CountAnswered(pressMs, presses, beatMs, beats, beatLength, candidate);
    const bool plausible = candidate >= -kEarliestPlausibleMs;
    const bool bestPlausible = latency >= -kEarliestPlausibleMs;
    if (answered > mostAnswered || (answered == mostAnswered && plausible && !bestPlausible)) {
      latency = candidate;
      mostAnswered = answered;
    }
  }
  int kept = 0;
  for (int i = 0; i < presses && kept < kMaxCalibrationPresses; i++) {
    const int beat = NearestBeat(pressMs[i] - latency, beatMs, beats, beatLength);
    if (beat >= 0) latencyMs[kept++] = pressMs[i] - beatMs[beat];
  }
  return kept;
}
