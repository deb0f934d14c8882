// beat_finder_test.cpp -- the tempo candidates and first beats found in click tracks
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "beat.h"
#include "chart.h"

namespace {

constexpr int kRate = 44100;
constexpr double kTickMs = 1000.0 * kTickFrames / kRate;

// Mono: a short burst of noise on every beat of `bpm`, the first `firstMs` into the music, over a
// quiet tone (so that the music is never silent between the clicks).
std::vector<float> ClickTrack(double seconds, double bpm, double firstMs) {
  std::vector<float> pcm(static_cast<std::size_t>(seconds * kRate), 0.0f);
  std::uint32_t noise = 7;
  const double beat = 60.0 / bpm;
  for (std::size_t i = 0; i < pcm.size(); i++) {
    const double t = static_cast<double>(i) / kRate;
    const double since = t - firstMs / 1000.0;
    const double phase = since >= 0 ? std::fmod(since, beat) : 1.0;
    noise = noise * 1664525u + 1013904223u;
    const float click = phase < 0.02 ? static_cast<float>(std::exp(-phase * 150.0)) *
                                           (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f)
                                     : 0.0f;
    pcm[i] = 0.05f * static_cast<float>(std::sin(2 * 3.14159265358979 * 330 * t)) + 0.8f * click;
  }
  return pcm;
}

}  // namespace

struct ClickCase {
  double bpm;
  double firstMs;
  double tolerance;  // BPM
};
// A tempo between the comb's steps is found to a hundredth, as its beats line up over the song.
constexpr ClickCase kClickCases[] = {
    {128.0, 250.0, 0.1}, {90.0, 250.0, 0.1}, {100.0, 600.0, 0.1}, {141.23, 400.0, 0.02}};
constexpr double kSeconds = 40.0;
constexpr double kBeatToleranceMs = 5.0;

// The distance from `ms` to the nearest click of the track.
double MsFromClick(const ClickCase& track, double ms) {
  const double period = 60000.0 / track.bpm;
  const double k = std::max(0.0, std::round((ms - track.firstMs) / period));
  return std::fabs(ms - (track.firstMs + k * period));
}

TEST(BeatFinder, ClickTracksOfferTheirTempoItsDoubleAndItsHalfEachOnTheClicks) {
  for (const ClickCase& track : kClickCases) {
    SCOPED_TRACE(testing::Message() << track.bpm << " BPM from " << track.firstMs << " ms");
    const std::vector<float> pcm = ClickTrack(kSeconds, track.bpm, track.firstMs);
    const beat::TempoCandidates c =
        beat::FindTempoCandidatesIn(pcm.data(), static_cast<std::int64_t>(pcm.size()), 1, kRate);
    ASSERT_EQ(c.count, beat::kTempoCandidates);
    // The best first: the tempo itself, its first beat on the first click.
    EXPECT_NEAR(c.list[0].bpm, track.bpm, track.tolerance);
    EXPECT_NEAR(c.list[0].firstBeat * kTickMs, track.firstMs, kBeatToleranceMs);
    bool doubled = false, halved = false;
    for (int i = 0; i < c.count; i++) {
      const beat::TempoCandidate& k = c.list[i];
      doubled = doubled || std::fabs(k.bpm - 2 * track.bpm) <= 2 * track.tolerance;
      halved = halved || std::fabs(k.bpm - track.bpm / 2) <= track.tolerance;
      // Any reading of the clicks starts on one of them.
      EXPECT_LE(MsFromClick(track, k.firstBeat * kTickMs), kBeatToleranceMs) << "candidate " << i;
      EXPECT_GT(k.confidence, 0.0) << "candidate " << i;
      EXPECT_LE(k.confidence, 1.0) << "candidate " << i;
      if (i > 0) {
        EXPECT_LE(k.confidence, c.list[0].confidence) << "candidate " << i;
      }
    }
    EXPECT_TRUE(doubled);
    EXPECT_TRUE(halved);
    EXPECT_GE(c.list[1].confidence, c.list[2].confidence);
  }
}

// A music without a steady beat, or too short to tell one, offers none.
TEST(BeatFinder, NoiseSilenceAndShortMusicOfferNoTempo) {
  std::vector<float> noise(static_cast<std::size_t>(kSeconds * kRate));
  std::uint32_t n = 11;
  for (float& v : noise) {
    n = n * 1664525u + 1013904223u;
    v = 0.3f * (static_cast<float>(n >> 8) / 8388608.0f - 1.0f);
  }
  const std::vector<float> silence(static_cast<std::size_t>(kSeconds * kRate), 0.0f);
  const std::vector<float> shortClicks = ClickTrack(10.0, 128.0, 250.0);
  struct Case {
    const char* name;
    const std::vector<float>* pcm;
  };
  for (const Case& k :
       {Case{"noise", &noise}, Case{"silence", &silence}, Case{"ten seconds", &shortClicks}}) {
    const beat::TempoCandidates c = beat::FindTempoCandidatesIn(
        k.pcm->data(), static_cast<std::int64_t>(k.pcm->size()), 1, kRate);
    EXPECT_EQ(c.count, 0) << k.name << ": " << c.list[0].bpm << " at " << c.list[0].confidence;
  }
  EXPECT_EQ(beat::FindTempoCandidatesIn(noise.data(), 0, 1, kRate).count, 0);
}
