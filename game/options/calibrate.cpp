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
  return p;
}

double DistanceFromBeat(double positionInBeat, double beatFrames, int rate) {
  double d = std::fmod(positionInBeat, beatFrames);
  if (d < 0.0) d += beatFrames;
  if (d >= beatFrames / 2.0) d -= beatFrames;
  return d * 1000.0 / rate;
}
