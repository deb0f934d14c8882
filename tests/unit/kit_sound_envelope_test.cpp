// kit_sound_envelope_test.cpp -- a sound's loudness envelope and its samples, read on a helper
// thread
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit.h"
#include "support/kit_folder_fixture.h"
#include "support/ogg_fixture.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBin = 441;
// Seconds of each part of the fixture: long enough that decoding goes on after the load.
constexpr int kPartSeconds = 2;

struct Part {
  double left;  // amplitude of a 440 Hz tone in each channel
  double right;
};
// Silence, a loud part, a quiet part where only the right channel sounds.
constexpr Part kParts[] = {{0.0, 0.0}, {0.5, 0.25}, {0.0, 0.1}};

class SoundEnvelope : public ScriptedKitFolder {
 protected:
  SoundEnvelope() : ScriptedKitFolder("kit_envelope") {}
  std::string PartsOgg() {
    std::vector<float> pcm;
    for (const Part& part : kParts) {
      for (long i = 0; i < static_cast<long>(kPartSeconds) * kRate; ++i) {
        const double s = std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / kRate);
        pcm.push_back(static_cast<float>(part.left * s));
        pcm.push_back(static_cast<float>(part.right * s));
      }
    }
    const std::string bytes = EncodeOgg(pcm, kRate, 2, 0.6f);
    const std::string path = folder_ + "/parts.ogg";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
  }
};

// Polls for the envelope for up to ten seconds of real time.
bool WaitForEnvelope(int envelope, std::vector<float>* peaks) {
  for (int i = 0; i < 5000; ++i) {
    if (kit::GetSoundEnvelope(envelope, peaks)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

void ExpectPartsEnvelope(const std::vector<float>& peaks, long frames) {
  ASSERT_EQ(static_cast<long>(peaks.size()), (frames + kBin - 1) / kBin);
  const long binsPerPart = static_cast<long>(kPartSeconds) * kRate / kBin;
  for (int p = 0; p < 3; ++p) {
    const double loudest = std::max(kParts[p].left, kParts[p].right);
    // Away from the part's edges, where the encoder smears one part into the next.
    for (long b = p * binsPerPart + 5; b < (p + 1) * binsPerPart - 5; ++b) {
      ASSERT_NEAR(peaks[b], loudest, 0.03 + 0.1 * loudest) << "part " << p << " bin " << b;
    }
  }
}

TEST_F(SoundEnvelope, EachBinHoldsThePeakOfItsFramesOverBothChannels) {
  const int sound = kit::LoadSound(PartsOgg().c_str(), 1);
  ASSERT_NE(sound, -1);
  const int envelope = kit::LoadSoundEnvelope(sound, kBin);
  ASSERT_NE(envelope, -1);
  std::vector<float> peaks;
  ASSERT_TRUE(WaitForEnvelope(envelope, &peaks));
  ExpectPartsEnvelope(peaks, kit::GetSoundLength(sound));
  kit::FreeSoundEnvelope(envelope);
  EXPECT_FALSE(kit::GetSoundEnvelope(envelope, &peaks)) << "a freed envelope is gone";
}

TEST_F(SoundEnvelope, TheSoundMayBeFreedWhileItsEnvelopeIsWorkedOut) {
  const int sound = kit::LoadSound(PartsOgg().c_str(), 1);
  ASSERT_NE(sound, -1);
  const long frames = kit::GetSoundLength(sound);
  const int envelope = kit::LoadSoundEnvelope(sound, kBin);
  kit::FreeSound(sound);
  std::vector<float> peaks;
  ASSERT_TRUE(WaitForEnvelope(envelope, &peaks));
  ExpectPartsEnvelope(peaks, frames);
  // One freed before it is done, one never freed: shutdown ends both helpers.
  const int again = kit::LoadSound(PartsOgg().c_str(), 1);
  kit::FreeSoundEnvelope(kit::LoadSoundEnvelope(again, kBin));
  EXPECT_NE(kit::LoadSoundEnvelope(again, kBin), -1);
}

TEST_F(SoundEnvelope, BadHandlesAndBinsGiveNoEnvelope) {
  const int sound = kit::LoadSound(PartsOgg().c_str(), 1);
  std::vector<float> peaks = {1.0f};
  EXPECT_EQ(kit::LoadSoundEnvelope(-1, kBin), -1);
  EXPECT_EQ(kit::LoadSoundEnvelope(sound + 4096, kBin), -1);
  EXPECT_EQ(kit::LoadSoundEnvelope(sound, 0), -1);
  EXPECT_FALSE(kit::GetSoundEnvelope(-1, &peaks));
  EXPECT_EQ(peaks.size(), 1u);
  kit::FreeSoundEnvelope(-1);
}

// The samples a beat finder reads: every frame once, its two channels summed.
TEST_F(SoundEnvelope, TheSamplesAreEveryFrameWithItsChannelsSummed) {
  const int sound = kit::LoadSound(PartsOgg().c_str(), 1);
  ASSERT_NE(sound, -1);
  const int samples = kit::LoadSoundSamples(sound);
  ASSERT_NE(samples, -1);
  std::vector<float> mono;
  bool ready = false;
  for (int i = 0; i < 5000 && !ready; ++i) {
    ready = kit::TakeSoundSamples(samples, &mono);
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(ready);
  ASSERT_EQ(static_cast<long>(mono.size()), kit::GetSoundLength(sound));
  EXPECT_FALSE(kit::GetSoundEnvelope(samples, nullptr)) << "samples are no envelope";
  const long perPart = static_cast<long>(kPartSeconds) * kRate;
  for (int p = 0; p < 3; ++p) {
    // The loudest sample of a part's middle: the sum of both channels' tones.
    float loudest = 0;
    for (long i = p * perPart + kRate / 2; i < (p + 1) * perPart - kRate / 2; ++i)
      loudest = std::max(loudest, std::fabs(mono[i]));
    EXPECT_NEAR(loudest, kParts[p].left + kParts[p].right,
                0.03 + 0.1 * (kParts[p].left + kParts[p].right))
        << "part " << p;
  }
  std::vector<float> again;
  EXPECT_FALSE(kit::TakeSoundSamples(samples, &again)) << "handed over once";
  EXPECT_TRUE(again.empty());
  kit::FreeSoundSamples(samples);
  EXPECT_FALSE(kit::TakeSoundSamples(samples, &again)) << "freed samples are gone";
  EXPECT_EQ(kit::LoadSoundSamples(-1), -1);
}

}  // namespace
