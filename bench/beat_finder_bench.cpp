// beat_finder_bench.cpp -- the tempo finder over two minutes of music, against a frame's 16.7 ms
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "beat.h"

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 120.0;

// Mono: a kick every beat of 126 BPM, a hat on the off-beats, over a chord.
std::vector<float> TwoMinutes() {
  std::vector<float> pcm(static_cast<std::size_t>(kSeconds * kRate));
  const double beat = 60.0 / 126.0;
  std::uint32_t noise = 3;
  for (std::size_t i = 0; i < pcm.size(); i++) {
    const double t = static_cast<double>(i) / kRate;
    const double inBeat = std::fmod(t, beat);
    const double offBeat = std::fmod(t + beat / 2, beat);
    noise = noise * 1664525u + 1013904223u;
    const double hat =
        offBeat < 0.03 ? std::exp(-offBeat * 120) * ((noise >> 8) / 8388608.0 - 1) : 0;
    const double kick =
        inBeat < 0.12 ? std::exp(-inBeat * 30) * std::sin(2 * M_PI * 55 * inBeat) : 0;
    const double chord = std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277 * t);
    pcm[i] = static_cast<float>(0.6 * kick + 0.2 * hat + 0.05 * chord);
  }
  return pcm;
}

void BM_FindTempoCandidatesInTwoMinutes(benchmark::State& state) {
  const std::vector<float> pcm = TwoMinutes();
  for (auto _ : state) {
    beat::TempoCandidates c =
        beat::FindTempoCandidatesIn(pcm.data(), static_cast<std::int64_t>(pcm.size()), 1, kRate);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_FindTempoCandidatesInTwoMinutes)->Unit(benchmark::kMillisecond);

void BM_OnsetStrengthOfTwoMinutes(benchmark::State& state) {
  const std::vector<float> pcm = TwoMinutes();
  for (auto _ : state) {
    std::vector<float> o =
        beat::OnsetStrength(pcm.data(), static_cast<std::int64_t>(pcm.size()), 1, kRate);
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_OnsetStrengthOfTwoMinutes)->Unit(benchmark::kMillisecond);

// The yardstick: one frame of the editor at 60 frames a second.
void BM_YardstickOneFrame(benchmark::State& state) {
  for (auto _ : state) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(16667);
    while (std::chrono::steady_clock::now() < until) {
    }
  }
}
BENCHMARK(BM_YardstickOneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
