// mixer.cpp -- mixes one voice into the output: windowed-sinc resampling, smoothed gain, limiter
#include <algorithm>
#include <cmath>

#include "internal.h"

namespace kit::detail {

namespace {

// The interpolation kernel: a Kaiser-windowed sinc with this many zero crossings on each side at
// full bandwidth, tabulated finely and read with linear interpolation between table points.
constexpr int kSincZeros = 8;
constexpr int kSincResolution = 512;
constexpr int kSincTableSize = kSincZeros * kSincResolution + 2;
constexpr double kKaiserBeta = 8.0;
// Pass band edge as a fraction of the lower of the two Nyquist frequencies; the transition band
// above it keeps images and aliases out of the audible range.
constexpr float kCutoff = 0.92f;
// Beyond eight times faster the kernel stops widening (and lets some aliasing through).
constexpr float kMinBandwidth = 0.125f;
constexpr int kMaxHalfTaps = 72;
// Gain changes glide: full scale takes 256 output frames (about 5 ms), so no zipper noise.
constexpr float kGainSlew = 1.0f / 256.0f;
constexpr std::int64_t kOne = std::int64_t{1} << kPositionShift;
constexpr float kFractionScale = 1.0f / 4294967296.0f;
// The limiter leaves everything below this alone and bends what lies above toward 1.0.
constexpr float kLimitKnee = 0.9f;

struct SincKernel {
  float table[kSincTableSize] = {};
};

double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < sum * 1e-12) break;
  }
  return sum;
}

SincKernel BuildKernel() {
  SincKernel kernel;
  const double norm = BesselI0(kKaiserBeta);
  for (int i = 0; i < kSincTableSize; ++i) {
    const double x = static_cast<double>(i) / kSincResolution;
    if (x >= kSincZeros) continue;
    const double r = x / kSincZeros;
    const double window = BesselI0(kKaiserBeta * std::sqrt(1.0 - r * r)) / norm;
    const double sinc = i == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
    kernel.table[i] = static_cast<float>(sinc * window);
  }
  return kernel;
}

const float* KernelTable() {
  static const SincKernel kernel = BuildKernel();
  return kernel.table;
}

}  // namespace

float VolumeGain(int volume) {
  if (volume <= 0) return 0.0f;
  if (volume >= 255) return 1.0f;
  // A fader's taper: the level in decibels is 40 log10(volume / 255), so halving the setting
  // always lowers the sound by the same 12 dB.
  const float v = static_cast<float>(volume) / 255.0f;
  return v * v;
}

bool StreamFramesReady(const float* const* blocks, std::int64_t length, std::int64_t first,
                       std::int64_t last, bool loop) {
  for (std::int64_t j = first; j <= last;) {
    std::int64_t m = j;
    if (j < 0 || j >= length) {
      if (!loop) {
        if (j >= length) break;
        j = 0;
        continue;
      }
      m = (j % length + length) % length;
    }
    const std::int64_t block = m >> kStreamBlockShift;
    if (blocks[block] == nullptr) return false;
    // On to the first frame of the next block (or of the sound, after its last frame).
    j += std::min((block + 1) << kStreamBlockShift, length) - m;
  }
  return true;
}

void LimitStereo(float* stereo, int frames) {
  const float room = 1.0f - kLimitKnee;
  for (int i = 0; i < frames * 2; ++i) {
    const float a = std::fabs(stereo[i]);
    if (a <= kLimitKnee) continue;
    const float bent = kLimitKnee + room * std::tanh((a - kLimitKnee) / room);
    stereo[i] = stereo[i] < 0 ? -bent : bent;
  }
}

MixResult MixVoiceInto(const MixSource& source, bool loop, std::int64_t step, float gainTarget,
                       MixVoice* voice, float* stereo, int frames) {
  MixResult result;
  const std::int64_t length = source.length;
  const float* const* blocks = source.blocks;
  if (length <= 0 || (source.samples == nullptr && blocks == nullptr) || step <= 0) {
    if (!loop) result.endFrame = 0;
    return result;
  }
  const float* table = KernelTable();
  const std::int64_t end = length << kPositionShift;
  const int channels = source.channels;
  const float* samples = source.samples;
  const std::int64_t readable = std::min(source.decoded, length);
  const double speed = static_cast<double>(step) / static_cast<double>(kOne);
  // Playing faster than the output rate lowers the kernel's band to the output's Nyquist.
  const float bandwidth = static_cast<float>(std::clamp(1.0 / speed, double{kMinBandwidth}, 1.0));
  const float tableScale = kCutoff * bandwidth * kSincResolution;
  const int half =
      std::min(kMaxHalfTaps, static_cast<int>(std::ceil(kSincZeros / (kCutoff * bandwidth))));
  const bool exact = step == kOne;
  constexpr std::int64_t kBlockMask = (std::int64_t{1} << kStreamBlockShift) - 1;

  // A frame index outside the sound reads silence, or wraps round when looping.
  auto frameAt = [&](std::int64_t j) -> const float* {
    if (j < 0 || j >= length) {
      if (!loop) return nullptr;
      j %= length;
      if (j < 0) j += length;
    }
    if (j >= readable) return nullptr;
    if (blocks != nullptr) {
      const float* block = blocks[j >> kStreamBlockShift];
      return block == nullptr ? nullptr : block + (j & kBlockMask) * channels;
    }
    return samples + j * channels;
  };

  // A streamed sound is read only where its blocks are decoded; when the whole stretch this
  // call may read is there, no output frame needs its own look.
  bool checkEach = false;
  if (blocks != nullptr) {
    const std::int64_t first = (voice->position >> kPositionShift) - half;
    const std::int64_t last = ((voice->position + step * frames) >> kPositionShift) + half + 1;
    checkEach = !StreamFramesReady(blocks, length, first, last, loop);
  }

  std::int64_t position = voice->position;
  float gain = voice->gain;
  for (int i = 0; i < frames; ++i) {
    if (!loop && position >= end) {
      result.endFrame = i;
      break;
    }
    const std::int64_t whole = position >> kPositionShift;
    const std::uint32_t fractionBits = static_cast<std::uint32_t>(position & (kOne - 1));
    // Stand still until the decoder has written every frame this output frame reads.
    if (!source.complete) {
      const std::int64_t needed = std::min(whole + (exact ? 1 : half + 1), length);
      if (needed > source.decoded) break;
    }
    if (checkEach) {
      const bool single = exact && fractionBits == 0;
      const std::int64_t first = single ? whole : whole - half + 1;
      const std::int64_t last = single ? whole : whole + half;
      if (!StreamFramesReady(blocks, length, first, last, loop)) break;
    }
    float left = 0.0f;
    float right = 0.0f;
    if (exact && fractionBits == 0) {
      if (const float* f = frameAt(whole)) {
        left = f[0];
        right = f[channels - 1];
      }
    } else {
      const float fraction = static_cast<float>(fractionBits) * kFractionScale;
      const bool inside = blocks == nullptr && whole - half + 1 >= 0 && whole + half < readable;
      float weightSum = 0.0f;
      for (int k = 1 - half; k <= half; ++k) {
        const float d = std::fabs(static_cast<float>(k) - fraction) * tableScale;
        const int index = static_cast<int>(d);
        if (index >= kSincZeros * kSincResolution) continue;
        const float t = d - static_cast<float>(index);
        const float w = table[index] + t * (table[index + 1] - table[index]);
        weightSum += w;
        const float* f = inside ? samples + (whole + k) * channels : frameAt(whole + k);
        if (f == nullptr) continue;
        left += w * f[0];
        right += w * f[channels - 1];
      }
      // Normalising by the weights keeps the gain flat whatever the fraction.
      if (weightSum > 0.0f) {
        left /= weightSum;
        right /= weightSum;
      }
    }
    if (gain < gainTarget) {
      gain = std::min(gainTarget, gain + kGainSlew);
    } else if (gain > gainTarget) {
      gain = std::max(gainTarget, gain - kGainSlew);
    }
    stereo[2 * i] += left * gain;
    stereo[2 * i + 1] += right * gain;
    position += step;
    result.advanced += step;
    if (loop && position >= end) position %= end;
  }
  voice->position = position;
  voice->gain = gain;
  return result;
}

}  // namespace kit::detail
