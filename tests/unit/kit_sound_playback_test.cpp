// kit_sound_playback_test.cpp -- sounds on the scripted clock and through the offline mixer
#include <gtest/gtest.h>
#include <ogg/ogg.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kit.h"
#include "support/huge_file.h"
#include "support/kit_folder_fixture.h"
#include "support/ogg_fixture.h"

namespace {

// The offline mixer's output rate.
constexpr int kRenderRate = 48000;
constexpr int kFrameRenderFrames = kRenderRate / 60;

// Writes interleaved float samples as an Ogg Vorbis file.
bool WriteOgg(const std::string& path, int rate, int channels, const std::vector<float>& pcm,
              float quality) {
  const std::string bytes = EncodeOgg(pcm, rate, channels, quality);
  if (bytes.empty()) return false;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// A sine of `hz` at `amplitude`, the same in every channel, made of `frames` frames.
std::vector<float> Tone(int rate, int channels, long frames, double hz, double amplitude) {
  std::vector<float> pcm(static_cast<std::size_t>(frames) * channels);
  for (long i = 0; i < frames; ++i) {
    const float v = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * i / rate));
    for (int c = 0; c < channels; ++c) pcm[i * channels + c] = v;
  }
  return pcm;
}

double Rms(const std::vector<float>& stereo) {
  double sum = 0;
  for (float v : stereo) sum += static_cast<double>(v) * v;
  return stereo.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(stereo.size()));
}

std::vector<float> Render(int frames) {
  std::vector<float> stereo(static_cast<std::size_t>(frames) * 2, 1.0f);
  kit::RenderAudio(stereo.data(), frames);
  return stereo;
}

class Sound : public ScriptedKitFolder {
 protected:
  Sound() : ScriptedKitFolder("kit_sound") {}
  // Writes a fixture and returns its path.
  std::string Ogg(const char* name, int rate, int channels, const std::vector<float>& pcm,
                  float quality = 0.4f) {
    const std::string path = folder_ + "/" + name;
    EXPECT_TRUE(WriteOgg(path, rate, channels, pcm, quality));
    return path;
  }
  std::string ToneOgg(const char* name, int rate, int channels, long frames, double hz = 440.0,
                      double amplitude = 0.1) {
    return Ogg(name, rate, channels, Tone(rate, channels, frames, hz, amplitude));
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) kit::Present();
  }
};

//---------------------------------------------------------------- The scripted clock

struct ClockCase {
  int fileRate;
  int playRate;  // 0 = the file's own
};

class SoundClock : public Sound, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SoundClock, EachFrameAdvancesBySixtiethOfTheRate) {
  const ClockCase c = GetParam();
  const long frames = 2L * std::max(c.fileRate, c.playRate);
  const int sound = kit::LoadSound(ToneOgg("clock.ogg", c.fileRate, 1, frames).c_str(), 3);
  ASSERT_NE(sound, -1);
  EXPECT_EQ(kit::GetSoundRate(sound), c.fileRate);
  if (c.playRate != 0) kit::SetSoundRate(sound, c.playRate);
  const long rate = c.playRate != 0 ? c.playRate : c.fileRate;
  kit::PlaySound(sound, kit::PlayOnce, true);
  EXPECT_EQ(kit::GetSoundPosition(sound), 0);
  for (long n = 1; n <= 90; ++n) {
    kit::Present();
    ASSERT_EQ(kit::GetSoundPosition(sound), n * rate / 60) << "after frame " << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, SoundClock,
                         ::testing::Values(ClockCase{44100, 0}, ClockCase{44100, 46100},
                                           ClockCase{44100, 52100}, ClockCase{48000, 0},
                                           ClockCase{22050, 0}, ClockCase{22050, 44100}));

TEST_F(Sound, LoopingWrapsToTheStart) {
  const int sound = kit::LoadSound(ToneOgg("loop.ogg", 44100, 2, 22050).c_str(), 3);
  ASSERT_EQ(kit::GetSoundLength(sound), 22050);
  kit::PlaySound(sound, kit::PlayLoop, true);
  Frames(40);
  EXPECT_EQ(kit::GetSoundPosition(sound), 40 * 735 - 22050);
  EXPECT_EQ(kit::IsSoundPlaying(sound), 1);
  Frames(30);
  EXPECT_EQ(kit::GetSoundPosition(sound), 70 * 735 - 2 * 22050);
  EXPECT_EQ(kit::IsSoundPlaying(sound), 1);
}

TEST_F(Sound, IsPlayingTurnsZeroAtTheEndOfAOncePlay) {
  // 30 frames of sound: still playing after 29, finished after 30.
  const int sound = kit::LoadSound(ToneOgg("once.ogg", 44100, 1, 30 * 735).c_str(), 3);
  EXPECT_EQ(kit::IsSoundPlaying(sound), 0);
  kit::PlaySound(sound, kit::PlayOnce, true);
  EXPECT_EQ(kit::IsSoundPlaying(sound), 1);
  Frames(29);
  EXPECT_EQ(kit::IsSoundPlaying(sound), 1);
  Frames(1);
  EXPECT_EQ(kit::IsSoundPlaying(sound), 0);
  EXPECT_EQ(kit::GetSoundPosition(sound), 30 * 735);
  Frames(5);
  EXPECT_EQ(kit::GetSoundPosition(sound), 30 * 735);
}

TEST_F(Sound, PlayFromTheCurrentPositionStartsWhereItWasSet) {
  const int sound = kit::LoadSound(ToneOgg("seek.ogg", 44100, 2, 88200).c_str(), 3);
  kit::SetSoundPosition(sound, 10000);
  EXPECT_EQ(kit::GetSoundPosition(sound), 10000);
  kit::PlaySound(sound, kit::PlayOnce, false);
  EXPECT_EQ(kit::GetSoundPosition(sound), 10000);
  Frames(2);
  EXPECT_EQ(kit::GetSoundPosition(sound), 10000 + 2 * 735);
  // A stop keeps the place; a play from the current position goes on from it.
  kit::StopSound(sound);
  EXPECT_EQ(kit::IsSoundPlaying(sound), 0);
  Frames(3);
  EXPECT_EQ(kit::GetSoundPosition(sound), 10000 + 2 * 735);
  kit::PlaySound(sound, kit::PlayOnce, false);
  Frames(1);
  EXPECT_EQ(kit::GetSoundPosition(sound), 10000 + 3 * 735);
  kit::StopSound(sound);
  kit::PlaySound(sound, kit::PlayOnce, true);
  Frames(1);
  EXPECT_EQ(kit::GetSoundPosition(sound), 735);
}

TEST_F(Sound, RenderStartsAtTheSetPosition) {
  // Half a second of silence, then a tone: rendering from the second half is loud.
  std::vector<float> pcm = Tone(48000, 1, 48000, 440.0, 0.3);
  std::fill(pcm.begin(), pcm.begin() + 24000, 0.0f);
  const int sound = kit::LoadSound(Ogg("halves.ogg", 48000, 1, pcm).c_str(), 1);
  kit::PlaySound(sound, kit::PlayOnce, true);
  EXPECT_LT(Rms(Render(4800)), 0.01);
  kit::StopSound(sound);
  kit::SetSoundPosition(sound, 30000);
  kit::PlaySound(sound, kit::PlayOnce, false);
  EXPECT_GT(Rms(Render(4800)), 0.15);
}

//---------------------------------------------------------------- Buffers and copies

struct BufferCase {
  int buffers;
  int plays;
  double loudness;  // relative to one play
};

class SoundBuffers : public Sound, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(SoundBuffers, EachPlayTakesTheNextBuffer) {
  const BufferCase c = GetParam();
  const std::string path = ToneOgg("buffers.ogg", 48000, 2, 48000);
  const int single = kit::LoadSound(path.c_str(), c.buffers);
  kit::PlaySound(single, kit::PlayOnce, true);
  const double one = Rms(Render(4800));
  kit::FreeSound(single);
  ASSERT_GT(one, 0.01);

  const int sound = kit::LoadSound(path.c_str(), c.buffers);
  for (int i = 0; i < c.plays; ++i) kit::PlaySound(sound, kit::PlayOnce, true);
  EXPECT_NEAR(Rms(Render(4800)) / one, c.loudness, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Plays, SoundBuffers,
                         ::testing::Values(BufferCase{3, 1, 1.0}, BufferCase{3, 3, 3.0},
                                           BufferCase{3, 5, 3.0}, BufferCase{1, 3, 1.0},
                                           BufferCase{2, 3, 2.0}));

TEST_F(Sound, ACopyKeepsItsOwnVolumeRateAndPlayState) {
  const int original = kit::LoadSound(ToneOgg("low.ogg", 44100, 1, 44100).c_str(), 3);
  const int copy = kit::CopySound(original);
  ASSERT_NE(copy, -1);
  ASSERT_NE(copy, original);
  EXPECT_EQ(kit::GetSoundLength(copy), kit::GetSoundLength(original));
  kit::SetSoundVolume(copy, 0);
  kit::SetSoundRate(copy, 52100);
  kit::PlaySound(original, kit::PlayLoop, true);
  EXPECT_GT(Rms(Render(4800)), 0.01);
  EXPECT_EQ(kit::IsSoundPlaying(copy), 0);

  kit::StopSound(original);
  kit::PlaySound(copy, kit::PlayLoop, true);
  EXPECT_EQ(Rms(Render(4800)), 0.0);
  EXPECT_EQ(kit::IsSoundPlaying(original), 0);
  kit::SetSoundPosition(copy, 0);
  kit::PlaySound(original, kit::PlayLoop, true);
  Frames(3);
  EXPECT_EQ(kit::GetSoundPosition(copy), 3 * 52100 / 60);
  EXPECT_EQ(kit::GetSoundPosition(original), 3 * 735);
}

TEST_F(Sound, FreeingWhilePlayingSilencesOnlyThatSound) {
  const std::string path = ToneOgg("free.ogg", 48000, 2, 48000);
  const int original = kit::LoadSound(path.c_str(), 3);
  const int copy = kit::CopySound(original);
  kit::PlaySound(original, kit::PlayLoop, true);
  kit::PlaySound(copy, kit::PlayLoop, true);
  const double both = Rms(Render(4800));
  kit::FreeSound(original);
  EXPECT_EQ(kit::IsSoundPlaying(original), -1);
  EXPECT_EQ(kit::IsSoundPlaying(copy), 1);
  const double one = Rms(Render(4800));
  EXPECT_NEAR(one * 2, both, both * 0.01);
  kit::FreeSound(copy);
  EXPECT_EQ(Rms(Render(4800)), 0.0);
}

//---------------------------------------------------------------- Volume

TEST_F(Sound, VolumeZeroIsSilentAndTheCurveRises) {
  const int sound = kit::LoadSound(ToneOgg("volume.ogg", 48000, 2, 48000, 440.0, 0.5).c_str(), 1);
  const int volumes[] = {0, 1, 8, 32, 64, 128, 200, 254, 255};
  double previous = -1.0;
  for (int volume : volumes) {
    kit::SetSoundVolume(sound, volume);
    kit::PlaySound(sound, kit::PlayOnce, true);
    const double level = Rms(Render(4800));
    if (volume == 0) {
      EXPECT_EQ(level, 0.0);
    } else {
      EXPECT_GT(level, previous) << "volume " << volume;
    }
    previous = level;
  }
  // Full volume leaves the sound as it is: a 0.5 sine has an RMS of 0.5 / sqrt 2.
  EXPECT_NEAR(previous, 0.5 / std::sqrt(2.0), 0.01);
}

TEST_F(Sound, VolumeChangesGlideWithoutAStep) {
  // A slow sine changes by far less than 0.01 between samples; a jump of the gain would not.
  const int sound = kit::LoadSound(ToneOgg("glide.ogg", 48000, 1, 48000, 100.0, 0.5).c_str(), 1);
  kit::PlaySound(sound, kit::PlayLoop, true);
  std::vector<float> out = Render(4000);
  kit::SetSoundVolume(sound, 0);
  const std::vector<float> after = Render(4000);
  out.insert(out.end(), after.begin(), after.end());
  float largest = 0.0f;
  for (std::size_t i = 2; i < out.size(); i += 2)
    largest = std::max(largest, std::fabs(out[i] - out[i - 2]));
  EXPECT_LT(largest, 0.01f);
  // And the glide is short: silence well within 20 ms.
  for (std::size_t i = 2 * 1000; i < after.size(); ++i) ASSERT_EQ(after[i], 0.0f) << i;
}

//---------------------------------------------------------------- Resampling

// What is left of a rendered tone of `hz` once the best-fitting sinusoid is taken out, in dB
// below that sinusoid; its amplitude goes to `amplitude`.
double ResidualDb(const std::vector<float>& stereo, double hz, double* amplitude) {
  const int n = static_cast<int>(stereo.size() / 2);
  double s = 0, c = 0;
  for (int i = 0; i < n; ++i) {
    s += stereo[2 * i] * std::sin(2 * M_PI * hz * i / kRenderRate);
    c += stereo[2 * i] * std::cos(2 * M_PI * hz * i / kRenderRate);
  }
  s *= 2.0 / n;
  c *= 2.0 / n;
  double residual = 0, signal = 0;
  for (int i = 0; i < n; ++i) {
    const double fit = s * std::sin(2 * M_PI * hz * i / kRenderRate) +
                       c * std::cos(2 * M_PI * hz * i / kRenderRate);
    residual += (stereo[2 * i] - fit) * (stereo[2 * i] - fit);
    signal += fit * fit;
  }
  *amplitude = std::sqrt(s * s + c * c);
  return 10.0 * std::log10(residual / signal);
}

TEST_F(Sound, A44kToneResampledTo48kAddsNothingToTheFilesOwnNoise) {
  constexpr double kHz = 5000.0;
  const int sound =
      kit::LoadSound(Ogg("pure.ogg", 44100, 1, Tone(44100, 1, 44100, kHz, 0.5), 1.0f).c_str(), 1);
  // Played at 48 kHz the decoded samples come out one for one: the file's own coding noise.
  kit::SetSoundRate(sound, kRenderRate);
  kit::PlaySound(sound, kit::PlayOnce, true);
  Render(4800);
  double amplitude = 0;
  const double own = ResidualDb(Render(9600), kHz * kRenderRate / 44100.0, &amplitude);
  // At its own rate every output sample is interpolated; a linear or short cubic interpolator
  // adds tens of dB of error at 5 kHz, a good windowed sinc almost none.
  kit::SetSoundRate(sound, 44100);
  kit::PlaySound(sound, kit::PlayOnce, true);
  Render(4800);
  const double resampled = ResidualDb(Render(9600), kHz, &amplitude);
  EXPECT_NEAR(amplitude, 0.5, 0.01);
  EXPECT_LT(resampled, own + 1.0) << "file " << own << " dB, resampled " << resampled << " dB";
}

//---------------------------------------------------------------- Bad handles and files

TEST_F(Sound, EveryOperationOnABadHandleDoesNothing) {
  const int freed = kit::LoadSound(ToneOgg("gone.ogg", 44100, 1, 4410).c_str(), 3);
  kit::FreeSound(freed);
  // The slot is reused: the old handle must not reach the new sound.
  const int other = kit::LoadSound(ToneOgg("other.ogg", 44100, 1, 4410).c_str(), 3);
  ASSERT_NE(other, -1);
  for (int bad : {-1, 0, 12345, freed}) {
    kit::PlaySound(bad, kit::PlayLoop, true);
    kit::PlaySound(bad, kit::PlayOnce, false);
    kit::SetSoundVolume(bad, 0);
    kit::SetSoundRate(bad, 1000);
    kit::SetSoundPosition(bad, 100);
    kit::StopSound(bad);
    kit::FreeSound(bad);
    EXPECT_EQ(kit::IsSoundPlaying(bad), -1) << bad;
    EXPECT_EQ(kit::GetSoundPosition(bad), -1) << bad;
    EXPECT_EQ(kit::GetSoundLength(bad), -1) << bad;
    EXPECT_EQ(kit::GetSoundRate(bad), -1) << bad;
    EXPECT_EQ(kit::CopySound(bad), -1) << bad;
  }
  EXPECT_EQ(kit::IsSoundPlaying(other), 0);
  EXPECT_EQ(kit::GetSoundPosition(other), 0);
  EXPECT_EQ(kit::GetSoundRate(other), 44100);
  kit::PlaySound(other, kit::PlayOnce, true);
  EXPECT_GT(Rms(Render(2400)), 0.01);
}

struct BadFileCase {
  const char* name;
  std::function<std::string(const std::string& good)> bytes;
};

class SoundBadFiles : public Sound, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(SoundBadFiles, LoadsAsMinusOneOrPlaysWhatDecodes) {
  const std::string good = ToneOgg("good.ogg", 44100, 2, 10 * 44100);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string path = folder_ + "/bad.ogg";
  std::ofstream(path, std::ios::binary) << GetParam().bytes(bytes);
  const int sound = kit::LoadSound(path.c_str(), 3);
  if (sound == -1) return;
  // What decodes plays to its end, within the frames its length allows.
  EXPECT_LE(kit::GetSoundLength(sound), 10 * 44100);
  kit::PlaySound(sound, kit::PlayOnce, true);
  Render(48000);
  const long frames = kit::GetSoundLength(sound) / 735 + 2;
  Frames(static_cast<int>(frames));
  EXPECT_EQ(kit::IsSoundPlaying(sound), 0);
}

std::string Flip(std::string b, std::size_t from) {
  for (std::size_t i = from; i < b.size(); i += 97) b[i] = static_cast<char>(b[i] ^ 0x5a);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SoundBadFiles,
    ::testing::Values(
        BadFileCase{"Empty", [](const std::string&) { return std::string(); }},
        BadFileCase{"NotOgg", [](const std::string& b) { return std::string(b.size(), 'x'); }},
        BadFileCase{"HeaderOnly", [](const std::string& b) { return b.substr(0, 120); }},
        BadFileCase{"CutInHalf", [](const std::string& b) { return b.substr(0, b.size() / 2); }},
        BadFileCase{"CutNearTheStart", [](const std::string& b) { return b.substr(0, 5000); }},
        BadFileCase{"CorruptMiddle", [](const std::string& b) { return Flip(b, b.size() / 3); }},
        BadFileCase{"CorruptHeaders", [](const std::string& b) { return Flip(b, 30); }}),
    [](const ::testing::TestParamInfo<BadFileCase>& test) { return test.param.name; });

TEST_F(Sound, TruncatedOrMissingFilesGiveMinusOne) {
  const std::string good = ToneOgg("whole.ogg", 44100, 1, 44100);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(folder_ + "/head.ogg", std::ios::binary) << bytes.substr(0, 200);
  EXPECT_EQ(kit::LoadSound((folder_ + "/head.ogg").c_str(), 3), -1);
  EXPECT_EQ(kit::LoadSound((folder_ + "/missing.ogg").c_str(), 3), -1);
  EXPECT_EQ(kit::LoadSound(folder_.c_str(), 3), -1);
  EXPECT_EQ(kit::LoadSound(nullptr, 3), -1);
}

// A load on a helper thread gives the sound LoadSound gives, and one of a file that cannot be
// played stays silent; both take plays and volumes like any other.
TEST_F(Sound, ABackgroundLoadGivesTheSameSound) {
  const std::string path = ToneOgg("tone.ogg", 44100, 2, 6 * 44100);
  std::vector<float> heard[2];
  for (int background = 0; background < 2; ++background) {
    const int sound =
        background ? kit::LoadSoundInBackground(path.c_str(), 2) : kit::LoadSound(path.c_str(), 2);
    ASSERT_GT(sound, 0);
    EXPECT_EQ(kit::GetSoundLength(sound), 6 * 44100);
    EXPECT_EQ(kit::GetSoundRate(sound), 44100);
    kit::SetSoundVolume(sound, 200);
    kit::PlaySound(sound, kit::PlayLoop, true);
    EXPECT_EQ(kit::IsSoundPlaying(sound), 1);
    heard[background] = Render(kRenderRate / 2);
    kit::FreeSound(sound);
  }
  EXPECT_GT(Rms(heard[0]), 0.01);
  EXPECT_EQ(heard[0], heard[1]);

  const int missing = kit::LoadSoundInBackground((folder_ + "/missing.ogg").c_str(), 1);
  ASSERT_GT(missing, 0);
  kit::PlaySound(missing, kit::PlayLoop, true);
  EXPECT_EQ(kit::IsSoundPlaying(missing), 0);
  EXPECT_EQ(kit::GetSoundLength(missing), -1);
  EXPECT_EQ(kit::CopySound(missing), -1);
  EXPECT_EQ(Rms(Render(kFrameRenderFrames)), 0.0);
  kit::FreeSound(missing);
}

struct PaddingCase {
  const char* name;
  std::string after;  // what follows the last page
  bool plays;
};

// Bytes after the last page are no part of the sound: a little is passed over, and a file whose
// end holds no page at all is refused at once, however much follows, without being read.
TEST_F(Sound, WhatFollowsTheLastPageIsPassedOverOrTheFileRefusedUnread) {
  const std::string good = ToneOgg("good.ogg", 44100, 2, 10 * 44100);
  std::ifstream in(good, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int whole = kit::LoadSound(good.c_str(), 1);
  ASSERT_NE(whole, -1);
  const long length = kit::GetSoundLength(whole);
  kit::FreeSound(whole);
  const PaddingCase cases[] = {
      {"nothing", "", true},
      {"a tag", "TAG" + std::string(125, 'x'), true},
      {"100 KB of zeros", std::string(100 << 10, '\0'), true},
      {"a page cut short", bytes.substr(bytes.find("OggS", bytes.size() / 2), 2000), true},
      {"a page's capture and junk", "OggS" + std::string(4000, '\x7f'), true},
      {"400 MB of zeros", std::string(), false},
  };
  for (const PaddingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_ + "/padded.ogg";
    if (c.plays) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes << c.after;
    } else {
      ASSERT_TRUE(hugefile::MakeHugeFile(path, bytes));
    }
    const long long before = hugefile::BytesReadSoFar();
    ::testing::internal::CaptureStderr();
    const int sound = kit::LoadSound(path.c_str(), 1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    const long long read = hugefile::BytesReadSoFar() - before;
    if (!c.plays) {
      EXPECT_EQ(sound, -1);
      EXPECT_NE(said.find(path), std::string::npos) << said;
      if (before >= 0) {
        EXPECT_LT(read, hugefile::kEarlyStopBytes);
      }
      continue;
    }
    ASSERT_NE(sound, -1);
    EXPECT_EQ(kit::GetSoundLength(sound), length);
    kit::FreeSound(sound);
  }
}

// Every audio packet of an Ogg file turned into one that is no audio (its first bit set), each
// page's checksum made good again: the pages and the headers read, nothing decodes.
std::string NoAudioPackets(std::string bytes) {
  for (std::size_t at = bytes.find("OggS"); at != std::string::npos;
       at = bytes.find("OggS", at + 1)) {
    if (at + 27 > bytes.size()) break;
    const int segments = static_cast<unsigned char>(bytes[at + 26]);
    const std::size_t body = at + 27 + segments;
    std::size_t length = 0;
    for (int i = 0; i < segments; ++i) length += static_cast<unsigned char>(bytes[at + 27 + i]);
    if (body + length > bytes.size()) break;
    std::int64_t granule = 0;
    for (int i = 7; i >= 0; --i)
      granule = (granule << 8) | static_cast<unsigned char>(bytes[at + 6 + i]);
    if (granule <= 0) continue;  // the header pages
    std::fill(bytes.begin() + static_cast<long>(body),
              bytes.begin() + static_cast<long>(body + length), '\xff');
    ogg_page page{reinterpret_cast<unsigned char*>(&bytes[at]), static_cast<long>(27 + segments),
                  reinterpret_cast<unsigned char*>(&bytes[body]), static_cast<long>(length)};
    ogg_page_checksum_set(&page);
    at = body + length - 1;
  }
  return bytes;
}

// A file whose audio gives nothing is refused by the load itself, long or short: the game tries
// the next place for its music, or tells the player, on that answer.
TEST_F(Sound, AFileWithNothingToDecodeGivesMinusOneAtTheLoad) {
  for (const long seconds : {2L, 10L}) {
    const std::string good = ToneOgg("good.ogg", 44100, 2, seconds * 44100);
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string path = folder_ + "/silent.ogg";
    std::ofstream(path, std::ios::binary) << NoAudioPackets(bytes);
    EXPECT_EQ(kit::LoadSound(path.c_str(), 3), -1) << seconds << " s";
  }
}

//---------------------------------------------------------------- Damaged pages

// Where each page of an Ogg file begins.
std::vector<std::size_t> PageStarts(const std::string& bytes) {
  std::vector<std::size_t> starts;
  for (std::size_t at = bytes.find("OggS"); at != std::string::npos;
       at = bytes.find("OggS", at + 1)) {
    starts.push_back(at);
  }
  return starts;
}

// The frame count a page's header says decoding has reached at its end.
std::int64_t PageGranule(const std::string& bytes, std::size_t start) {
  std::uint64_t granule = 0;
  for (int i = 7; i >= 0; --i) {
    granule = (granule << 8) | static_cast<unsigned char>(bytes[start + 6 + i]);
  }
  return static_cast<std::int64_t>(granule);
}

// Damages to the page that runs from byte `start` to byte `end`.
void ChangePageBytes(std::string* bytes, std::size_t start, std::size_t end) {
  for (std::size_t i = start + 40; i < end; i += 7) (*bytes)[i] ^= 0x5a;
}
void ZeroPage(std::string* bytes, std::size_t start, std::size_t end) {
  std::fill(bytes->begin() + start, bytes->begin() + end, '\0');
}
void RemovePage(std::string* bytes, std::size_t start, std::size_t end) {
  bytes->erase(start, end - start);
}

struct DamageCase {
  const char* name;
  void (*damage)(std::string* bytes, std::size_t start, std::size_t end);
};

class SoundDamage : public Sound, public ::testing::WithParamInterface<DamageCase> {};

// Noise under about 1 kHz in both channels: the encoder keeps its waveform, and the waveform is
// unlike itself a few frames away, so a frame out of place shows.
std::vector<float> LowNoise(long frames) {
  std::vector<float> pcm(static_cast<std::size_t>(frames) * 2);
  std::uint32_t state = 2024;
  float low = 0.0f;
  for (long i = 0; i < frames; ++i) {
    state = state * 1664525u + 1013904223u;
    const float white = static_cast<float>(static_cast<int>(state >> 16) - 32768) / 32768.0f;
    low += 0.12f * (white - low);
    pcm[2 * i] = pcm[2 * i + 1] = 1.5f * low;
  }
  return pcm;
}

// How alike the left channel of `heard` (stereo) is to frames [at, at + count) of `pcm`
// (stereo): near 1 in place, near 0 for frames from elsewhere.
double Likeness(const float* heard, const std::vector<float>& pcm, long at, long count) {
  double both = 0.0;
  double heardPower = 0.0;
  double pcmPower = 0.0;
  for (long i = 0; i < count; ++i) {
    const double h = heard[2 * i];
    const double p = pcm[2 * (at + i)];
    both += h * p;
    heardPower += h * h;
    pcmPower += p * p;
  }
  return heardPower > 0.0 && pcmPower > 0.0 ? both / std::sqrt(heardPower * pcmPower) : 0.0;
}

TEST_P(SoundDamage, DecodingSkipsTheBadPageAndKeepsWhatFollowsInItsPlace) {
  // Twelve seconds at the mixer's own rate, so each heard frame is a frame of the file; the
  // damaged page is the first to end past 6 s.
  constexpr long kFrames = 12L * kRenderRate;
  const std::vector<float> pcm = LowNoise(kFrames);
  std::string bytes = EncodeOgg(pcm, kRenderRate, 2, 0.4f);
  const std::vector<std::size_t> pages = PageStarts(bytes);
  std::size_t page = 1;
  while (page + 1 < pages.size() && PageGranule(bytes, pages[page]) < 6L * kRenderRate) ++page;
  ASSERT_LT(page + 1, pages.size());
  const long lostFrom = static_cast<long>(PageGranule(bytes, pages[page - 1]));
  const long lostTo = static_cast<long>(PageGranule(bytes, pages[page]));
  GetParam().damage(&bytes, pages[page], pages[page + 1]);
  const std::string path = folder_ + "/damaged.ogg";
  std::ofstream(path, std::ios::binary) << bytes;
  const int sound = kit::LoadSound(path.c_str(), 1);
  ASSERT_NE(sound, -1);
  EXPECT_EQ(kit::GetSoundLength(sound), kFrames);

  // Frames that overlap the lost page in the decoder's lapping are neither kept nor silent.
  constexpr long kWindow = 1200;
  constexpr long kLapping = 2048;
  const auto expectInPlace = [&](const float* heard, long at, const char* how) {
    if (at + kWindow > lostFrom - kLapping && at < lostTo + kLapping) {
      if (at >= lostFrom + kLapping && at + kWindow <= lostTo - kLapping) {
        EXPECT_LT(Rms(std::vector<float>(heard, heard + 2 * kWindow)), 1e-4)
            << how << " frame " << at << " (lost)";
      }
      return;
    }
    EXPECT_GT(Likeness(heard, pcm, at, kWindow), 0.9) << how << " frame " << at;
  };
  // Reached by a seek: every window from half a second before the damage to a second past it.
  for (long at = lostFrom - kRenderRate / 2; at < lostTo + kRenderRate; at += kWindow) {
    kit::SetSoundPosition(sound, at);
    kit::PlaySound(sound, kit::PlayOnce, false);
    const std::vector<float> heard = Render(kWindow);
    kit::StopSound(sound);
    expectInPlace(heard.data(), at, "a seek to");
  }
  // Reached by reading on: one play from a second before the damage to three seconds past it.
  const long from = lostFrom - kRenderRate;
  const long count = lostTo + 3 * kRenderRate - from;
  kit::SetSoundPosition(sound, from);
  kit::PlaySound(sound, kit::PlayOnce, false);
  const std::vector<float> heard = Render(static_cast<int>(count));
  kit::StopSound(sound);
  for (long at = from; at + kWindow <= from + count; at += kWindow) {
    expectInPlace(heard.data() + 2 * (at - from), at, "read on to");
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, SoundDamage,
                         ::testing::Values(DamageCase{"BytesChanged", ChangePageBytes},
                                           DamageCase{"Zeroed", ZeroPage},
                                           DamageCase{"Missing", RemovePage}),
                         [](const ::testing::TestParamInfo<DamageCase>& test) {
                           return test.param.name;
                         });

//---------------------------------------------------------------- Long files

TEST_F(Sound, ALongSongPlaysCompleteWhileItDecodesInTheBackground) {
  // Twenty seconds: long enough to be decoded behind the load. Its last second is loud.
  std::vector<float> pcm = Tone(44100, 2, 20 * 44100, 330.0, 0.4);
  std::fill(pcm.begin(), pcm.end() - 2 * 44100, 0.0f);
  const int song = kit::LoadSound(Ogg("song.ogg", 44100, 2, pcm).c_str(), 3);
  ASSERT_NE(song, -1);
  EXPECT_EQ(kit::GetSoundLength(song), 20 * 44100);
  kit::SetSoundPosition(song, 19 * 44100);
  kit::PlaySound(song, kit::PlayOnce, false);
  EXPECT_GT(Rms(Render(4800)), 0.2);
  EXPECT_EQ(kit::GetSoundPosition(song), 19 * 44100 + 4410);
}

TEST_F(Sound, FreeingASongStillDecodingIsSafe) {
  const std::string path = ToneOgg("long.ogg", 44100, 2, 30 * 44100);
  for (int i = 0; i < 4; ++i) {
    const int song = kit::LoadSound(path.c_str(), 3);
    ASSERT_NE(song, -1);
    kit::PlaySound(song, kit::PlayLoop, true);
    Render(480);
    kit::FreeSound(song);
  }
  const int kept = kit::LoadSound(path.c_str(), 3);
  kit::PlaySound(kept, kit::PlayLoop, true);
  EXPECT_GT(Rms(Render(480)), 0.01);
}

//---------------------------------------------------------------- Streamed files

// The whole file decoded in one pass from its start, interleaved.
std::vector<float> DecodeWhole(const std::string& path, int channels) {
  std::vector<float> pcm;
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) return pcm;
  int section = 0;
  float** frames = nullptr;
  for (long got = 0; (got = ov_read_float(&file, &frames, 4096, &section)) > 0;) {
    for (long i = 0; i < got; ++i) {
      for (int c = 0; c < channels; ++c) pcm.push_back(frames[c][i]);
    }
  }
  ov_clear(&file);
  return pcm;
}

// Noise, different in each channel, so that a frame out of place cannot match.
std::vector<float> Noise(int channels, long frames) {
  std::vector<float> pcm(static_cast<std::size_t>(frames) * channels);
  std::uint32_t state = 12345;
  for (float& v : pcm) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int>(state >> 16) - 32768) / 32768.0f * 0.25f;
  }
  return pcm;
}

class SoundStream : public Sound, public ::testing::WithParamInterface<int> {
 protected:
  // A file of `frames` frames of noise in GetParam() channels; `whole` gets its frames as one
  // decode from the start gives them.
  std::string NoiseFile(long frames, std::vector<float>* whole) {
    const int channels = GetParam();
    const std::string path = Ogg("stream.ogg", kRenderRate, channels, Noise(channels, frames));
    *whole = DecodeWhole(path, channels);
    return path;
  }
};

TEST_P(SoundStream, EverySeekPlaysTheSameFramesAsAWholeDecodeFromThatExactFrame) {
  // Twenty seconds at the mixer's own rate: each rendered frame is the file's frame as it is.
  const int channels = GetParam();
  constexpr long kFrames = 20L * kRenderRate;
  std::vector<float> whole;
  const std::string path = NoiseFile(kFrames, &whole);
  ASSERT_EQ(static_cast<long>(whole.size()), kFrames * channels);
  const int sound = kit::LoadSound(path.c_str(), 1);
  ASSERT_NE(sound, -1);
  ASSERT_EQ(kit::GetSoundLength(sound), kFrames);
  constexpr int kWindow = 3000;
  // From the start, far forward, back, across a block's edge, forward by a little, to the end.
  const long seeks[] = {0,    15 * kRenderRate + 123, 3 * kRenderRate + 7,
                        8190, 8190 + 40000,           kFrames - 1000};
  for (const long at : seeks) {
    kit::SetSoundPosition(sound, at);
    kit::PlaySound(sound, kit::PlayOnce, false);
    EXPECT_EQ(kit::GetSoundPosition(sound), at);
    const std::vector<float> heard = Render(kWindow);
    const long played = std::min<long>(kWindow, kFrames - at);
    EXPECT_EQ(kit::GetSoundPosition(sound), at + played);
    kit::StopSound(sound);
    for (long i = 0; i < played; ++i) {
      const float* frame = &whole[(at + i) * channels];
      ASSERT_EQ(heard[2 * i], frame[0]) << "seek to " << at << ", frame " << i;
      ASSERT_EQ(heard[2 * i + 1], frame[channels - 1]) << "seek to " << at << ", frame " << i;
    }
    for (long i = played; i < kWindow; ++i) ASSERT_EQ(heard[2 * i], 0.0f) << "after the end";
  }
}

// Whether `heard` (stereo) is frames [at, at + count) of `whole` (interleaved), frame for frame.
::testing::AssertionResult SameFrames(const std::vector<float>& heard,
                                      const std::vector<float>& whole, int channels, long at,
                                      long count) {
  for (long i = 0; i < count; ++i) {
    const float* frame = &whole[(at + i) * channels];
    if (heard[2 * i] != frame[0] || heard[2 * i + 1] != frame[channels - 1]) {
      return ::testing::AssertionFailure() << "frame " << at + i << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

// A play asked for in the same moment as the load, before the worker can have decoded the first
// block, still begins with the file's first frame and runs on across the blocks' edges.
TEST_P(SoundStream, APlayStartedRightAfterTheLoadBeginsWithTheFirstFrame) {
  const int channels = GetParam();
  constexpr long kFrames = 12L * kRenderRate;
  std::vector<float> whole;
  const std::string path = NoiseFile(kFrames, &whole);
  ASSERT_EQ(static_cast<long>(whole.size()), kFrames * channels);
  for (int round = 0; round < 3; ++round) {
    const int sound = kit::LoadSound(path.c_str(), 1);
    ASSERT_NE(sound, -1);
    kit::PlaySound(sound, kit::PlayOnce, true);
    constexpr int kWindow = 20000;
    EXPECT_TRUE(SameFrames(Render(kWindow), whole, channels, 0, kWindow)) << "round " << round;
    EXPECT_EQ(kit::GetSoundPosition(sound), kWindow);
    kit::FreeSound(sound);
  }
}

// Letting a song go while its worker still decodes the first block takes nothing from a copy
// that holds the same data, nor from a later load of the same file.
TEST_P(SoundStream, FreeingASongMidwayThroughItsFirstBlockLosesNothing) {
  const int channels = GetParam();
  constexpr long kFrames = 12L * kRenderRate;
  std::vector<float> whole;
  const std::string path = NoiseFile(kFrames, &whole);
  ASSERT_EQ(static_cast<long>(whole.size()), kFrames * channels);
  constexpr int kWindow = 10000;
  for (int round = 0; round < 8; ++round) {
    const int song = kit::LoadSound(path.c_str(), 1);
    ASSERT_NE(song, -1);
    const int copy = kit::CopySound(song);
    ASSERT_NE(copy, -1);
    kit::FreeSound(song);
    kit::PlaySound(copy, kit::PlayOnce, true);
    EXPECT_TRUE(SameFrames(Render(kWindow), whole, channels, 0, kWindow)) << "round " << round;
    kit::FreeSound(copy);
    // Freed at once, with no copy: the worker is let go before it is done.
    kit::FreeSound(kit::LoadSound(path.c_str(), 1));
  }
  const int later = kit::LoadSound(path.c_str(), 1);
  kit::PlaySound(later, kit::PlayOnce, true);
  EXPECT_TRUE(SameFrames(Render(kWindow), whole, channels, 0, kWindow));
}

// The held bytes of `sound` once they lie within [least, most] (or after two seconds): the
// decoder keeps and lets go of blocks on its own thread.
long long HeldOnceWithin(int sound, long long least, long long most) {
  long long held = kit::GetSoundHeldBytes(sound);
  for (int i = 0; i < 200 && (held < least || held > most); ++i) {
    usleep(10000);
    held = kit::GetSoundHeldBytes(sound);
  }
  return held;
}

// A long song holds only the seconds its play reads next, not every block it has played, and
// lets go of nearly all of them once it stops.
TEST_P(SoundStream, ACacheHoldsOnlyWhatThePlayReadsNext) {
  const int channels = GetParam();
  constexpr long kFrames = 40L * kRenderRate;
  std::vector<float> whole;
  const std::string path = NoiseFile(kFrames, &whole);
  ASSERT_EQ(static_cast<long>(whole.size()), kFrames * channels);
  const int sound = kit::LoadSound(path.c_str(), 1);
  ASSERT_NE(sound, -1);
  const long long second = static_cast<long long>(kRenderRate) * channels * sizeof(float);
  kit::PlaySound(sound, kit::PlayOnce, true);
  for (long at = 0; at < 30L * kRenderRate; at += kRenderRate) {
    ASSERT_TRUE(SameFrames(Render(kRenderRate), whole, channels, at, kRenderRate));
    // The decoder runs some seconds ahead of the play.
    const long long held = HeldOnceWithin(sound, 3 * second, 5 * second);
    EXPECT_GE(held, 3 * second) << at;
    EXPECT_LE(held, 5 * second) << at;
  }
  kit::StopSound(sound);
  EXPECT_LE(HeldOnceWithin(sound, 0, second), second);
  // Played again from where it stopped, it reads on as before.
  kit::PlaySound(sound, kit::PlayOnce, false);
  EXPECT_TRUE(SameFrames(Render(kRenderRate), whole, channels, 30L * kRenderRate, kRenderRate));
  kit::FreeSound(sound);
  EXPECT_EQ(kit::GetSoundHeldBytes(sound), -1);
}

INSTANTIATE_TEST_SUITE_P(Channels, SoundStream, ::testing::Values(1, 2));

}  // namespace

// A sound played with the music starts at the output frame where the music's mix meets the frame
// asked for, at the music's rate; one asked for behind the music starts at once.
TEST_F(Sound, PlayedWithTheMusicStartsAtTheMusicsExactFrame) {
  const std::string music = Ogg("music.ogg", 44100, 2, std::vector<float>(44100 * 2 * 3, 0.0f));
  std::vector<float> burst(2 * 4800);
  for (std::size_t i = 0; i < burst.size(); i++) {
    burst[i] = static_cast<float>(
        0.8 * std::cos(2.0 * M_PI * 1000.0 * static_cast<double>(i / 2) / 48000));
  }
  const std::string click = Ogg("click.ogg", 48000, 2, burst);
  const struct {
    int percent;
    long musicFrame;
  } cases[] = {{100, 44100}, {100, 30001}, {50, 30001}, {25, 12345}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    const int m = kit::LoadSound(music.c_str(), 1);
    const int k = kit::LoadSound(click.c_str(), 4);
    ASSERT_GT(m, 0);
    ASSERT_GT(k, 0);
    kit::SetSoundRate(m, 44100 * c.percent / 100);
    kit::PlaySound(m, kit::PlayOnce, true);
    constexpr int kBefore = 1000;
    Render(kBefore);
    kit::PlaySoundWith(k, m, c.musicFrame);
    const std::vector<float> out = Render(48000 * 2);
    int onset = -1;
    for (int i = 0; i < 48000 * 2; i++) {
      if (std::fabs(out[2 * static_cast<std::size_t>(i)]) > 0.05f) {
        onset = i;
        break;
      }
    }
    // The music moves ceil(rate x 2^32 / 48000) 32.32 steps an output frame.
    const std::int64_t step = ((std::int64_t{44100 * c.percent / 100} << 32) + 47999) / 48000;
    const std::int64_t due = ((std::int64_t{c.musicFrame} << 32) + step - 1) / step - kBefore;
    EXPECT_NEAR(onset, due, 2);
    kit::FreeSound(m);
    kit::FreeSound(k);
  }
  // Behind the music, or without it playing: at once.
  const int m = kit::LoadSound(music.c_str(), 1);
  const int k = kit::LoadSound(click.c_str(), 4);
  kit::PlaySound(m, kit::PlayOnce, true);
  Render(4800);
  kit::PlaySoundWith(k, m, 100);
  std::vector<float> out = Render(64);
  EXPECT_GT(std::fabs(out[0]), 0.5f);
  kit::StopSound(m);
  Render(48000);
  kit::PlaySoundWith(k, m, 100000);
  out = Render(64);
  EXPECT_GT(std::fabs(out[0]), 0.5f);
}
