// beat.cpp -- a music's onsets a tick (spectral flux), its tempo from their autocorrelation, and
// where its beats fall
#include "beat.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "chart.h"

namespace beat {
namespace {

// Onsets: a window of this many samples (a power of two) around each tick.
constexpr int kWindow = 1024;
// Tempo search range and the comb's length in beats.
constexpr double kSlowestBpm = 60.0;
constexpr double kFastestBpm = 200.0;
constexpr double kBpmStep = 0.05;
constexpr int kCombBeats = 8;
// Tempi near this are the likelier reading of an ambiguous beat (half or double).
constexpr double kLikelyBpm = 120.0;
constexpr double kOctaveSpread = 0.9;
// How many whole-BPM neighbours of the comb's answer the phase alignment tries.
constexpr int kRefineBpm = 3;
constexpr double kPhaseStep = 0.25;
constexpr double kPi = 3.14159265358979323846;
// A beat whose onset is this share of the beats' mean strength is sounded.
constexpr double kSoundedBeat = 0.25;

void Fft(std::vector<std::complex<float>>* data) {
  std::vector<std::complex<float>>& a = *data;
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; i++) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    double angle = -2.0 * kPi / static_cast<double>(len);
    std::complex<float> step(static_cast<float>(std::cos(angle)),
                             static_cast<float>(std::sin(angle)));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<float> w(1.0f, 0.0f);
      for (std::size_t k = 0; k < len / 2; k++) {
        std::complex<float> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        w *= step;
      }
    }
  }
}

// The onsets' value at a fractional position, 0 outside.
float At(const std::vector<float>& o, double x) {
  if (x < 0) return 0.0f;
  std::size_t i = static_cast<std::size_t>(x);
  if (i + 1 >= o.size()) return i < o.size() ? o[i] : 0.0f;
  float f = static_cast<float>(x - static_cast<double>(i));
  return o[i] * (1.0f - f) + o[i + 1] * f;
}

// The autocorrelation of the onsets at whole lags 0..maxLag.
std::vector<double> Autocorrelation(const std::vector<float>& o, int maxLag) {
  std::vector<double> ac(maxLag + 1, 0.0);
  for (int lag = 0; lag <= maxLag; lag++) {
    double sum = 0;
    for (std::size_t n = 0; n + lag < o.size(); n++) sum += static_cast<double>(o[n]) * o[n + lag];
    ac[lag] = sum;
  }
  return ac;
}

double Interpolate(const std::vector<double>& v, double x) {
  std::size_t i = static_cast<std::size_t>(x);
  if (i + 1 >= v.size()) return i < v.size() ? v[i] : 0.0;
  double f = x - static_cast<double>(i);
  return v[i] * (1 - f) + v[i + 1] * f;
}

// How strongly the onsets fall on a grid of beats `beat` ticks apart, at its best phase.
double AlignedStrength(const std::vector<float>& o, double beat, double* phase) {
  double best = -1;
  *phase = 0;
  for (double p = 0; p < beat; p += kPhaseStep) {
    double sum = 0;
    int count = 0;
    for (double x = p; x < static_cast<double>(o.size()); x += beat) {
      sum += At(o, x);
      count++;
    }
    double mean = count > 0 ? sum / count : 0;
    if (mean > best) {
      best = mean;
      *phase = p;
    }
  }
  return best;
}

// How much of the onsets' energy comes back a beat, two ... kCombBeats beats later (relative to
// lag 0, so up to kCombBeats), weighed by the tempo's distance from kLikelyBpm in octaves.
double CombScore(const std::vector<double>& ac, double ticksPerMinute, double bpm) {
  double beat = ticksPerMinute / bpm;
  double comb = 0;
  for (int j = 1; j <= kCombBeats; j++) comb += Interpolate(ac, beat * j);
  double octaves = std::log2(bpm / kLikelyBpm) / kOctaveSpread;
  return comb / ac[0] * std::exp(-0.5 * octaves * octaves);
}

// The strongest onset within a tick of x. The first tick is left out: with nothing before it to
// rise from, every music has an onset there, beat or not.
float OnsetNear(const std::vector<float>& onsets, double x) {
  float best = 0;
  for (long i = std::lround(x) - 1; i <= std::lround(x) + 1; i++) {
    if (i >= 1 && i < static_cast<long>(onsets.size())) best = std::max(best, onsets[i]);
  }
  return best;
}

}  // namespace

std::vector<float> OnsetStrength(const float* samples, std::int64_t frames, int channels, int rate,
                                 double topHz) {
  std::int64_t ticks = frames / kTickFrames;
  std::vector<float> flux(static_cast<std::size_t>(std::max<std::int64_t>(ticks, 0)), 0.0f);
  std::vector<float> hann(kWindow);
  for (int i = 0; i < kWindow; i++) {
    hann[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / kWindow));
  }
  std::vector<float> previous(kWindow / 2, 0.0f);
  std::vector<std::complex<float>> spectrum(kWindow);
  int topBin = kWindow / 2;
  if (topHz > 0) topBin = std::clamp(static_cast<int>(topHz * kWindow / rate) + 1, 2, kWindow / 2);
  for (std::int64_t t = 0; t < ticks; t++) {
    std::int64_t centre = t * kTickFrames;
    for (int i = 0; i < kWindow; i++) {
      std::int64_t f = centre - kWindow / 2 + i;
      float v = 0;
      if (f >= 0 && f < frames) {
        for (int c = 0; c < channels; c++) v += samples[f * channels + c];
      }
      spectrum[i] = std::complex<float>(v * hann[i], 0.0f);
    }
    Fft(&spectrum);
    float sum = 0;
    for (int k = 1; k < topBin; k++) {
      float magnitude = std::log1p(100.0f * std::abs(spectrum[k]));
      sum += std::max(0.0f, magnitude - previous[k]);
      previous[k] = magnitude;
    }
    flux[t] = sum;
  }
  // Only the rises above the local level are onsets.
  constexpr int kLocal = 8;
  std::vector<float> onsets(flux.size(), 0.0f);
  for (std::size_t t = 0; t < flux.size(); t++) {
    std::size_t from = t >= kLocal ? t - kLocal : 0, to = std::min(flux.size(), t + kLocal + 1);
    float mean = 0;
    for (std::size_t k = from; k < to; k++) mean += flux[k];
    mean /= static_cast<float>(to - from);
    onsets[t] = std::max(0.0f, flux[t] - mean);
  }
  return onsets;
}

TempoEstimate EstimateTempo(const std::vector<float>& onsets, int rate) {
  TempoEstimate estimate;
  double ticksPerMinute = 60.0 * rate / kTickFrames;
  int maxLag = static_cast<int>(ticksPerMinute / kSlowestBpm * kCombBeats) + 2;
  if (rate <= 0 || static_cast<int>(onsets.size()) < maxLag * 2) return estimate;
  std::vector<double> ac = Autocorrelation(onsets, maxLag);
  if (ac[0] <= 0) return estimate;
  double bestScore = -1, bestBpm = 0;
  for (double bpm = kSlowestBpm; bpm <= kFastestBpm; bpm += kBpmStep) {
    double score = CombScore(ac, ticksPerMinute, bpm);
    if (score > bestScore) {
      bestScore = score;
      bestBpm = bpm;
    }
  }
  // The whole-number tempo whose beats line up with the onsets over the whole song.
  double bestAligned = -1;
  for (int bpm = static_cast<int>(std::lround(bestBpm)) - kRefineBpm;
       bpm <= static_cast<int>(std::lround(bestBpm)) + kRefineBpm; bpm++) {
    double phase = 0;
    double strength = AlignedStrength(onsets, ticksPerMinute / bpm, &phase);
    if (strength > bestAligned) {
      bestAligned = strength;
      estimate.bpm = bpm;
      estimate.beatTicks = ticksPerMinute / bpm;
      estimate.firstBeat = phase;
    }
  }
  // A comb that catches a tenth of the onsets' energy is a beat; noise catches far less.
  estimate.found = bestScore > 0.1 * kCombBeats / 8.0;
  return estimate;
}

double EstimateBeatPhase(const std::vector<float>& onsets, double beatTicks) {
  double phase = 0;
  if (beatTicks > 0) AlignedStrength(onsets, beatTicks, &phase);
  return phase;
}

// The first beat of the given phase that the music sounds (at least a quarter as strong as its
// beats on average; the first ones of a song are often softer): a lead-in of silence is no
// measure.
double FirstSoundedBeat(const std::vector<float>& onsets, double beat, double phase) {
  double sum = 0;
  int count = 0;
  for (double x = phase; x < static_cast<double>(onsets.size()); x += beat) {
    sum += OnsetNear(onsets, x);
    count++;
  }
  const double mean = count > 0 ? sum / count : 0;
  for (double x = phase; mean > 0 && x < static_cast<double>(onsets.size()); x += beat) {
    if (OnsetNear(onsets, x) >= kSoundedBeat * mean) return x;
  }
  return phase;
}

namespace {

// The candidates' tempo is looked for this far either side of the comb's peak, in coarse steps,
// then to a hundredth around the best of those.
constexpr double kRefineSpread = 0.02;
constexpr double kCoarseStep = 0.05;
constexpr double kFineStep = 0.01;
// A peak this near (relative) to a tempo already offered is the same tempo.
constexpr double kSameTempo = 0.03;
// The least confidence of a beat; noise stays far below it.
constexpr double kFoundConfidence = 0.05;

struct CombPeak {
  double bpm = 0;
  double score = 0;
};

// The tempo near `bpm` whose beats line up with the onsets best over the whole music.
double RefineTempo(const std::vector<float>& onsets, double ticksPerMinute, double bpm) {
  double best = bpm, bestStrength = -1, phase = 0;
  const int coarse = static_cast<int>(std::lround(bpm * kRefineSpread / kCoarseStep));
  for (int i = -coarse; i <= coarse; i++) {
    const double b = bpm + i * kCoarseStep;
    const double strength = AlignedStrength(onsets, ticksPerMinute / b, &phase);
    if (strength > bestStrength) {
      bestStrength = strength;
      best = b;
    }
  }
  const double around = best;
  const int fine = static_cast<int>(std::lround(kCoarseStep / kFineStep));
  for (int i = -fine; i <= fine; i++) {
    const double b = around + i * kFineStep;
    const double strength = AlignedStrength(onsets, ticksPerMinute / b, &phase);
    if (strength > bestStrength) {
      bestStrength = strength;
      best = b;
    }
  }
  return std::round(best / kFineStep) * kFineStep;
}

bool NearAny(const TempoCandidates& c, double bpm) {
  for (int i = 0; i < c.count; i++) {
    if (std::fabs(bpm - c.list[i].bpm) <= kSameTempo * c.list[i].bpm) return true;
  }
  return false;
}

void Offer(TempoCandidates* c, double bpm) {
  if (c->count >= kTempoCandidates || bpm < kSlowestCandidateBpm || bpm > kFastestCandidateBpm ||
      NearAny(*c, bpm)) {
    return;
  }
  c->list[c->count++].bpm = bpm;
}

}  // namespace

TempoCandidates FindTempoCandidates(const std::vector<float>& onsets,
                                    const std::vector<float>& beatBand, int rate) {
  TempoCandidates found;
  if (rate <= 0) return found;
  const double ticksPerMinute = 60.0 * rate / kTickFrames;
  // As for the estimate: twice the comb of the slowest tempo searched is the shortest music.
  const int shortest = static_cast<int>(ticksPerMinute / kSlowestBpm * kCombBeats) + 2;
  if (static_cast<int>(onsets.size()) < shortest * 2) return found;
  const int longest = static_cast<int>(ticksPerMinute / kSlowestCandidateBpm * kCombBeats) + 2;
  const int maxLag = std::min(longest, static_cast<int>(onsets.size()) / 2);
  // About their mean: a steady level of onsets (noise) recurs at every lag, a beat only at its own.
  double mean = 0;
  for (float v : onsets) mean += v;
  mean /= static_cast<double>(onsets.size());
  std::vector<float> centred(onsets.size());
  for (std::size_t i = 0; i < onsets.size(); i++) centred[i] = static_cast<float>(onsets[i] - mean);
  const std::vector<double> ac = Autocorrelation(centred, maxLag);
  if (!(ac[0] > 0)) return found;

  const int steps =
      static_cast<int>(std::lround((kFastestCandidateBpm - kSlowestCandidateBpm) / kBpmStep)) + 1;
  std::vector<CombPeak> comb(steps);
  CombPeak best;
  best.score = -1;
  for (int i = 0; i < steps; i++) {
    comb[i].bpm = kSlowestCandidateBpm + i * kBpmStep;
    comb[i].score = CombScore(ac, ticksPerMinute, comb[i].bpm);
    if (comb[i].bpm >= kSlowestBpm - 1e-9 && comb[i].bpm <= kFastestBpm + 1e-9 &&
        comb[i].score > best.score) {
      best = comb[i];
    }
  }
  if (best.score / kCombBeats <= kFoundConfidence) return found;

  const double tempo = RefineTempo(onsets, ticksPerMinute, best.bpm);
  Offer(&found, tempo);
  Offer(&found, tempo * 2);
  Offer(&found, tempo / 2);
  // The other peaks of the comb, strongest first, for an octave out of range.
  std::vector<CombPeak> peaks;
  for (int i = 1; i + 1 < steps; i++) {
    if (comb[i].score > comb[i - 1].score && comb[i].score >= comb[i + 1].score)
      peaks.push_back(comb[i]);
  }
  std::sort(peaks.begin(), peaks.end(),
            [](const CombPeak& a, const CombPeak& b) { return a.score > b.score; });
  for (const CombPeak& p : peaks) {
    if (found.count >= kTempoCandidates) break;
    if (!NearAny(found, p.bpm)) Offer(&found, RefineTempo(onsets, ticksPerMinute, p.bpm));
  }

  for (int i = 0; i < found.count; i++) {
    TempoCandidate& c = found.list[i];
    const double beat = ticksPerMinute / c.bpm;
    c.firstBeat = FirstSoundedBeat(beatBand, beat, EstimateBeatPhase(beatBand, beat));
    c.confidence = std::clamp(CombScore(ac, ticksPerMinute, c.bpm) / kCombBeats, 0.0, 1.0);
  }
  std::stable_sort(
      found.list + 1, found.list + found.count,
      [](const TempoCandidate& a, const TempoCandidate& b) { return a.confidence > b.confidence; });
  return found;
}

TempoCandidates FindTempoCandidatesIn(const float* samples, std::int64_t frames, int channels,
                                      int rate) {
  return FindTempoCandidates(OnsetStrength(samples, frames, channels, rate),
                             OnsetStrength(samples, frames, channels, rate, kBeatBandHz), rate);
}
}  // namespace beat
