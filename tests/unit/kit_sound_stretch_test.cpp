// kit_sound_stretch_test.cpp -- rates played with the pitch kept: the stream's length, its clock
// and its pitch at each rate, three minutes of tone bursts heard where the clock says, a change
// while it plays, and a sound played with the stretched music at its frame
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit.h"
#include "support/kit_folder_fixture.h"
#include "support/ogg_fixture.h"

namespace {

constexpr int kOwnRate = 44100;
constexpr int kRenderRate = 48000;  // the offline mixer's
constexpr int kPiece = kRenderRate / 60;
constexpr double kTickFrames = 441.0;

// Source frames the clock moves in an output frame at `rate`.
double SourcePerOutput(double rate) { return rate * kOwnRate / kRenderRate; }

class Stretch : public ScriptedKitFolder {
 protected:
  Stretch() : ScriptedKitFolder("kit_stretch") {}
  std::string Write(const char* name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    return path;
  }
  // A sound at `rate` (of its own 44.1 kHz) with the pitch kept or not, playing once.
  int Play(const std::string& path, double rate, bool kept) {
    const int sound = kit::LoadSound(path.c_str(), 1);
    EXPECT_GT(sound, 0);
    kit::SetSoundRate(sound, static_cast<int>(std::lround(kOwnRate * rate)));
    kit::SetSoundPitchKept(sound, kept);
    kit::PlaySound(sound, kit::PlayOnce, true);
    return sound;
  }
};

std::vector<float> Sine(double seconds, double hz, float amplitude) {
  std::vector<float> pcm(static_cast<std::size_t>(seconds * kOwnRate));
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * i / kOwnRate));
  }
  return pcm;
}

// The mean period in frames of the left channel's sine, from its upward zero crossings.
double PeriodOf(const std::vector<float>& stereo, std::size_t from, std::size_t to) {
  long first = -1, last = -1, crossings = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if (stereo[2 * (i - 1)] < 0.0f && stereo[2 * i] >= 0.0f) {
      if (first < 0) first = static_cast<long>(i);
      last = static_cast<long>(i);
      crossings++;
    }
  }
  return crossings < 2 ? 0.0 : static_cast<double>(last - first) / (crossings - 1);
}

TEST_F(Stretch, TheStreamLastsOneOverTheRateOnTheClockAndKeepsItsPitch) {
  constexpr double kSeconds = 6.0;
  constexpr double kHz = 500.0;
  const std::string path =
      Write("sine.ogg", EncodeOgg(Sine(kSeconds, kHz, 0.4f), kOwnRate, 1, 0.4f));
  struct Case {
    double rate;
    bool kept;
  };
  const Case cases[] = {{0.5, true}, {0.75, true}, {1.0, true},  {1.5, true},
                        {1.7, true}, {2.0, true},  {0.5, false}, {1.7, false}};
  const double length = kSeconds * kOwnRate;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << (c.kept ? " pitch kept" : ""));
    const int sound = Play(path, c.rate, c.kept);
    std::vector<float> all;
    long rendered = 0;
    double worstClock = 0.0;
    while (kit::IsSoundPlaying(sound) == 1 && rendered < 20 * kRenderRate) {
      std::vector<float> piece(2 * kPiece);
      kit::RenderAudio(piece.data(), kPiece);
      all.insert(all.end(), piece.begin(), piece.end());
      rendered += kPiece;
      // The clock: the source frame the next output frame plays, the stretcher's delay off.
      const double want = std::min(length, rendered * SourcePerOutput(c.rate));
      if (kit::IsSoundPlaying(sound) == 1) {
        worstClock = std::max(worstClock, std::fabs(kit::GetSoundPosition(sound) - want));
      }
    }
    EXPECT_LT(worstClock, 2.0) << "source frames off the clock";
    // The whole source comes out, stretched to 1 / rate of its length, within 40 ms.
    const double seconds = static_cast<double>(rendered) / kRenderRate;
    EXPECT_NEAR(seconds, kSeconds / c.rate, 0.04);
    // Its pitch: the output rate's period of the source's tone, or that over the rate.
    const double period = PeriodOf(all, all.size() / 2 / 4, all.size() / 2 * 3 / 4);
    const double own = kRenderRate / kHz;
    EXPECT_NEAR(period, c.kept ? own : own / c.rate, own * 0.02);
    std::printf("rate %.2f%s: %.3f s, period %.3f frames (own %.1f), clock within %.2f\n", c.rate,
                c.kept ? " pitch kept" : "", seconds, period, own, worstClock);
    kit::FreeSound(sound);
  }
}

// Bursts of a tone, one a second: each burst's edges land where the clock reads the source's
// edges, from the first second to the last, at every rate.
constexpr int kBurstFrames = kOwnRate / 5;
constexpr double kBurstHz = 440.0;

std::vector<float> Bursts(double seconds) {
  std::vector<float> pcm(static_cast<std::size_t>(seconds * kOwnRate));
  for (std::size_t start = kOwnRate; start + kBurstFrames < pcm.size(); start += kOwnRate) {
    for (int i = 0; i < kBurstFrames; ++i) {
      pcm[start + i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * kBurstHz * i / kOwnRate));
    }
  }
  return pcm;
}

struct BurstRun {
  int bursts = 0;
  double worstTicks = 0.0;  // the furthest burst middle from its source frame
  double meanTicks = 0.0;
  double driftTicks = 0.0;  // from the first burst to the last, by a least-squares line
};

// Renders the sound to its end and measures each burst's middle on the clock.
BurstRun MeasureBursts(int sound, double rate) {
  BurstRun run;
  std::vector<double> errors;
  std::vector<float> piece(2 * kPiece);
  long frame = 0;
  double onClock = -1, lastClock = -1;
  long lastAbove = -1;
  auto endBurst = [&] {
    const double middle = (onClock + lastClock) / 2.0;
    const double want = (errors.size() + 1.0) * kOwnRate + kBurstFrames / 2.0;
    errors.push_back((middle - want) / kTickFrames);
  };
  while (kit::IsSoundPlaying(sound) == 1 && frame < 400L * kRenderRate) {
    const double at = static_cast<double>(kit::GetSoundPosition(sound));
    kit::RenderAudio(piece.data(), kPiece);
    for (int i = 0; i < kPiece; ++i) {
      if (std::fabs(piece[2 * i]) < 0.25f) continue;
      const long o = frame + i;
      const double clock = at + i * SourcePerOutput(rate);
      if (lastAbove < 0 || o - lastAbove > kRenderRate / 10) {
        if (lastAbove >= 0) endBurst();
        onClock = clock;
      }
      lastClock = clock;
      lastAbove = o;
    }
    frame += kPiece;
  }
  if (lastAbove >= 0) endBurst();
  run.bursts = static_cast<int>(errors.size());
  for (double e : errors) run.worstTicks = std::max(run.worstTicks, std::fabs(e));
  const double n = static_cast<double>(errors.size());
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    sx += i;
    sy += errors[i];
    sxx += static_cast<double>(i) * i;
    sxy += i * errors[i];
  }
  if (n >= 2) {
    run.meanTicks = sy / n;
    run.driftTicks = (n * sxy - sx * sy) / (n * sxx - sx * sx) * (n - 1);
  }
  return run;
}

TEST_F(Stretch, ThreeMinutesOfBurstsAreHeardWhereTheClockSaysAtEveryRate) {
  constexpr double kSeconds = 180.0;
  const std::string path = Write("bursts.ogg", EncodeOgg(Bursts(kSeconds), kOwnRate, 1, 0.1f));
  for (double rate : {0.5, 1.0, 1.7}) {
    SCOPED_TRACE(rate);
    const int sound = Play(path, rate, true);
    const BurstRun run = MeasureBursts(sound, rate);
    std::printf("rate %.2f pitch kept: %d bursts, mean %+.3f ticks, worst %.3f, drift %+.4f\n",
                rate, run.bursts, run.meanTicks, run.worstTicks, run.driftTicks);
    EXPECT_EQ(run.bursts, static_cast<int>(kSeconds) - 1);
    // On the tick: the stretcher places an edge within a few of its hops, never a tick away,
    // and the line through every burst moves by no more than a tenth of a tick in 3 minutes.
    EXPECT_LT(std::fabs(run.meanTicks), 0.5);
    EXPECT_LT(run.worstTicks, 0.8);
    EXPECT_LT(std::fabs(run.driftTicks), 0.1);
    kit::FreeSound(sound);
  }
}

TEST_F(Stretch, TurningThePitchKeptOnOrOffWhilePlayingGoesOnFromWhereItIs) {
  const std::string path = Write("sine.ogg", EncodeOgg(Sine(8.0, 500.0, 0.4f), kOwnRate, 1, 0.4f));
  const int sound = Play(path, 0.5, false);
  std::vector<float> piece(2 * kPiece);
  for (int i = 0; i < 60; ++i) kit::RenderAudio(piece.data(), kPiece);
  long before = kit::GetSoundPosition(sound);
  EXPECT_NEAR(before, 60 * kPiece * SourcePerOutput(0.5), 2.0);
  for (bool kept : {true, false, true}) {
    kit::SetSoundPitchKept(sound, kept);
    EXPECT_EQ(kit::GetSoundPitchKept(sound), kept);
    EXPECT_EQ(kit::GetSoundPosition(sound), before) << "it goes on from where it was";
    for (int i = 0; i < 30; ++i) kit::RenderAudio(piece.data(), kPiece);
    const long after = kit::GetSoundPosition(sound);
    EXPECT_NEAR(after - before, 30 * kPiece * SourcePerOutput(0.5), 2.0);
    before = after;
  }
  // A new rate while stretched: on from there at the new rate.
  kit::SetSoundRate(sound, kOwnRate * 3 / 2);
  for (int i = 0; i < 30; ++i) kit::RenderAudio(piece.data(), kPiece);
  EXPECT_NEAR(kit::GetSoundPosition(sound) - before, 30 * kPiece * SourcePerOutput(1.5), 2.0);
}

TEST_F(Stretch, ASoundPlayedWithTheStretchedMusicStartsAtItsFrame) {
  const std::string music =
      Write("quiet.ogg", EncodeOgg(Sine(6.0, 500.0, 0.001f), kOwnRate, 1, 0.4f));
  std::vector<float> clickPcm(2000, 0.0f);
  for (std::size_t i = 0; i < clickPcm.size(); ++i) clickPcm[i] = i < 1000 ? 0.8f : -0.8f;
  const std::string click = Write("click.ogg", EncodeOgg(clickPcm, kOwnRate, 1, 0.4f));
  for (double rate : {0.5, 1.5}) {
    SCOPED_TRACE(rate);
    const int m = Play(music, rate, true);
    const int c = kit::LoadSound(click.c_str(), 1);
    std::vector<float> piece(2 * kPiece);
    kit::RenderAudio(piece.data(), kPiece);
    const long frame = kOwnRate;  // a second into the music
    kit::PlaySoundWith(c, m, frame);
    double heardAt = -1;
    for (int p = 0; p < 300 && heardAt < 0; ++p) {
      const double at = static_cast<double>(kit::GetSoundPosition(m));
      kit::RenderAudio(piece.data(), kPiece);
      for (int i = 0; i < kPiece && heardAt < 0; ++i) {
        if (std::fabs(piece[2 * i]) > 0.3f) heardAt = at + i * SourcePerOutput(rate);
      }
    }
    // Within two output frames of the music's frame, and the stretcher's delay not in between.
    EXPECT_NEAR(heardAt, frame, 3.0 * SourcePerOutput(rate));
    kit::FreeSound(c);
    kit::FreeSound(m);
  }
}

}  // namespace
