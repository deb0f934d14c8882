// kit_sound_bench.cpp -- how fast a long song loads, what mixing costs (at other rates too, the
// pitch following or kept), how smooth the clock is, the peak memory of a three-minute and a
// thirty-minute song, and the read of its samples
#include <benchmark/benchmark.h>
#include <time.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../kit/src/internal.h"
#include "bench_runs.h"
#include "kit.h"

namespace {

constexpr int kSongRate = 44100;
constexpr int kSongSeconds = 180;
constexpr int kFramesPerSecond = 60;

// A stereo song of `seconds` (chords that change every second), written once per run.
std::string WriteSong(int seconds) {
  const std::string path = "/tmp/kit_sound_bench_song" + std::to_string(seconds) + ".ogg";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, 2, kSongRate, 0.4f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 7);
  ogg_packet h1, h2, h3;
  vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
  ogg_stream_packetin(&os, &h1);
  ogg_stream_packetin(&os, &h2);
  ogg_stream_packetin(&os, &h3);
  ogg_page page;
  auto put = [&] {
    std::fwrite(page.header, 1, page.header_len, f);
    std::fwrite(page.body, 1, page.body_len, f);
  };
  while (ogg_stream_flush(&os, &page) != 0) put();
  const long total = long{kSongRate} * seconds;
  constexpr long kChunk = 4096;
  bool ended = false;
  for (long at = 0; !ended;) {
    const long n = std::min(kChunk, total - at);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (long i = 0; i < n; ++i) {
        const long t = at + i;
        const double root = 110.0 * (1 + (t / kSongRate) % 4);
        const double x = 2 * M_PI * t / kSongRate;
        buffer[0][i] =
            static_cast<float>(0.2 * std::sin(root * x) + 0.1 * std::sin(1.5 * root * x));
        buffer[1][i] =
            static_cast<float>(0.2 * std::sin(root * x) + 0.1 * std::sin(1.25 * root * x));
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      at += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet) != 0) {
        ogg_stream_packetin(&os, &packet);
        while (ogg_stream_pageout(&os, &page) != 0) {
          put();
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  std::fclose(f);
  return path;
}

// The three-minute song of the load, mix and clock benchmarks.
const std::string& SongPath() {
  static const std::string path = WriteSong(kSongSeconds);
  return path;
}

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

void SleepUntil(double when) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(when);
  ts.tv_nsec = static_cast<long>((when - static_cast<double>(ts.tv_sec)) * 1e9);
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

// From the load call until the song can be played (and is playing).
void BM_LoadThreeMinuteSong(benchmark::State& state) {
  const std::string& path = SongPath();
  kit::detail::InitSound(true);
  for (auto _ : state) {
    const int song = kit::LoadSound(path.c_str(), 3);
    kit::PlaySound(song, kit::PlayOnce, true);
    benchmark::DoNotOptimize(kit::IsSoundPlaying(song));
    state.PauseTiming();
    kit::FreeSound(song);
    state.ResumeTiming();
  }
  kit::detail::ShutdownSound();
}
BENCHMARK(BM_LoadThreeMinuteSong)->Unit(benchmark::kMillisecond)->Iterations(20);

// For comparison: a load, a seek to the song's end and a first render there (the song streams,
// so only the blocks there decode).
void BM_DecodeThreeMinuteSongCompletely(benchmark::State& state) {
  const std::string& path = SongPath();
  kit::detail::InitSound(true);
  for (auto _ : state) {
    const int song = kit::LoadSound(path.c_str(), 3);
    kit::SetSoundPosition(song, kit::GetSoundLength(song) - 100);
    kit::PlaySound(song, kit::PlayOnce, false);
    float out[2 * 64];
    kit::RenderAudio(out, 64);
    state.PauseTiming();
    kit::FreeSound(song);
    state.ResumeTiming();
  }
  kit::detail::ShutdownSound();
}
BENCHMARK(BM_DecodeThreeMinuteSongCompletely)->Unit(benchmark::kMillisecond)->Iterations(3);

// The samples of the whole song, its channels summed, as the editor's tempo finder reads them on
// the kit's helper: from the request until they are handed over.
void BM_SamplesOfThreeMinuteSong(benchmark::State& state) {
  const std::string& path = SongPath();
  kit::detail::InitSound(true);
  const int song = kit::LoadSound(path.c_str(), 3);
  for (auto _ : state) {
    const int samples = kit::LoadSoundSamples(song);
    std::vector<float> mono;
    while (!kit::TakeSoundSamples(samples, &mono)) SleepUntil(Now() + 0.001);
    benchmark::DoNotOptimize(mono.data());
    kit::FreeSoundSamples(samples);
  }
  kit::FreeSound(song);
  kit::detail::ShutdownSound();
}
BENCHMARK(BM_SamplesOfThreeMinuteSong)->Unit(benchmark::kMillisecond)->Iterations(3);

// A seek anywhere in a streamed song until its first frames are heard: the worker finds the page
// and decodes the block there.
void BM_SeekAndHearThreeMinuteSong(benchmark::State& state) {
  const std::string& path = SongPath();
  kit::detail::InitSound(true);
  const int song = kit::LoadSound(path.c_str(), 3);
  const long length = kit::GetSoundLength(song);
  std::uint32_t random = 7;
  for (auto _ : state) {
    random = random * 1664525u + 1013904223u;
    kit::SetSoundPosition(song, static_cast<long>(random % static_cast<std::uint32_t>(length)));
    kit::PlaySound(song, kit::PlayOnce, false);
    float out[2 * 64];
    kit::RenderAudio(out, 64);
    benchmark::DoNotOptimize(out[0]);
    kit::StopSound(song);
  }
  kit::FreeSound(song);
  kit::detail::ShutdownSound();
}
BENCHMARK(BM_SeekAndHearThreeMinuteSong)->Unit(benchmark::kMillisecond)->Iterations(200);

// Mixer CPU per second of output with 8 voices: the song and seven copies at the lane rates.
void BM_MixEightVoicesOneSecond(benchmark::State& state) {
  kit::detail::InitSound(true);
  const int song = kit::LoadSound(SongPath().c_str(), 3);
  int voices[8] = {song};
  for (int k = 1; k < 8; ++k) {
    voices[k] = kit::CopySound(song);
    kit::SetSoundRate(voices[k], 44100 + 2000 * (k % 5));
    kit::SetSoundVolume(voices[k], 100 + 10 * k);
  }
  constexpr int kFrames = 48000;
  std::vector<float> out(2 * kFrames);
  // A first render warms the kernel table and the blocks near the end.
  kit::SetSoundPosition(song, kit::GetSoundLength(song) - 100);
  kit::PlaySound(song, kit::PlayOnce, false);
  kit::RenderAudio(out.data(), 64);
  for (int k = 0; k < 8; ++k) kit::PlaySound(voices[k], kit::PlayLoop, true);
  kit::RenderAudio(out.data(), kFrames);
  for (auto _ : state) {
    kit::RenderAudio(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
  }
  kit::detail::ShutdownSound();
}
BENCHMARK(BM_MixEightVoicesOneSecond)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// The audio thread's work for one second of the song's music at rate state.range(0) %, its pitch
// following (range(1) 0) or kept (1): the mix of the 48 kHz blocks that play it, in this thread's
// CPU time (the decoder's worker, the same for both, not counted). Each run starts a new play a
// minute in and mixes ten seconds of music after a first second; the time is per second.
void BM_MixOneSecondOfMusicAtARate(benchmark::State& state) {
  const int percent = static_cast<int>(state.range(0));
  const bool kept = state.range(1) != 0;
  kit::detail::InitSound(true);
  const int song = kit::LoadSound(SongPath().c_str(), 3);
  kit::SetSoundRate(song, kSongRate * percent / 100);
  kit::SetSoundPitchKept(song, kept);
  constexpr int kBlock = 512;  // the device's block
  constexpr int kMusicSeconds = 10;
  const long blocks = 48000L * 100 / percent / kBlock;  // a second of music
  std::vector<float> out(2 * kBlock);
  for (auto _ : state) {
    kit::SetSoundPosition(song, 60L * kSongRate);
    kit::PlaySound(song, kit::PlayOnce, false);
    for (long b = 0; b < blocks; ++b) kit::RenderAudio(out.data(), kBlock);
    const double t0 = ThreadSeconds();
    for (long b = 0; b < blocks * kMusicSeconds; ++b) kit::RenderAudio(out.data(), kBlock);
    state.SetIterationTime((ThreadSeconds() - t0) / kMusicSeconds);
    benchmark::DoNotOptimize(out.data());
    kit::StopSound(song);
  }
  kit::FreeSound(song);
  kit::detail::ShutdownSound();
  state.SetLabel(kept ? "pitch kept" : "pitch follows");
}
BENCHMARK(BM_MixOneSecondOfMusicAtARate)
    ->ArgsProduct({{50, 100, 150}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(SeparateRuns<7>);

// The position read once per 1/60 s frame on the live driver, as a game reads it. Reported in
// milliseconds: the spread of the frame-to-frame steps about their mean and against the ideal
// 735 frames, and the jitter against the real time that passed between the reads (the reader's
// own lateness taken out). The dummy device runs at its own pace, not exactly 48 kHz. The song
// plays at rate state.range(0) %, its pitch kept when range(1) is 1 (the steps then scale by the
// rate: 735 x rate).
void BM_ClockSmoothnessLive(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  kit::detail::InitSound(false);
  const int song = kit::LoadSound(SongPath().c_str(), 3);
  const double playRate = static_cast<double>(state.range(0)) / 100.0;
  kit::SetSoundRate(song, static_cast<int>(kSongRate * playRate));
  kit::SetSoundPitchKept(song, state.range(1) != 0);
  const double ideal = 735.0 * playRate;
  constexpr int kReads = 1200;
  std::vector<double> steps, elapsed;
  int backwards = 0;
  for (auto _ : state) {
    kit::PlaySound(song, kit::PlayLoop, true);
    double next = Now() + 0.5;
    SleepUntil(next);
    long last = kit::GetSoundPosition(song);
    double lastTime = Now();
    for (int i = 0; i < kReads; ++i) {
      next += 1.0 / kFramesPerSecond;
      SleepUntil(next);
      const long position = kit::GetSoundPosition(song);
      const double now = Now();
      if (position < last) ++backwards;
      steps.push_back(static_cast<double>(position - last));
      elapsed.push_back(now - lastTime);
      last = position;
      lastTime = now;
    }
    kit::StopSound(song);
  }
  const double n = static_cast<double>(steps.size());
  double sumSteps = 0, sumTime = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    sumSteps += steps[i];
    sumTime += elapsed[i];
  }
  const double mean = sumSteps / n;
  const double rate = sumSteps / sumTime;
  double spread = 0, idealSpread = 0, jitter = 0, worstJitter = 0, worstIdeal = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const double toMs = 1000.0 / kSongRate;
    spread += (steps[i] - mean) * (steps[i] - mean) * toMs * toMs;
    idealSpread += (steps[i] - ideal) * (steps[i] - ideal) * toMs * toMs;
    worstIdeal = std::max(worstIdeal, std::fabs(steps[i] - ideal) * toMs);
    const double j = (steps[i] - elapsed[i] * rate) * toMs;
    jitter += j * j;
    worstJitter = std::max(worstJitter, std::fabs(j));
  }
  state.counters["mean_step"] = mean;
  state.counters["sd_about_mean_ms"] = std::sqrt(spread / n);
  state.counters["rms_vs_ideal_ms"] = std::sqrt(idealSpread / n);
  state.counters["worst_vs_ideal_ms"] = worstIdeal;
  state.counters["jitter_rms_ms"] = std::sqrt(jitter / n);
  state.counters["jitter_worst_ms"] = worstJitter;
  state.counters["backward_steps"] = backwards;
  kit::detail::ShutdownSound();
}
BENCHMARK(BM_ClockSmoothnessLive)
    ->Args({100, 0})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Args({150, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The process's peak resident memory in MiB since the last reset.
double PeakMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> kib;
      break;
    }
    status.ignore(1 << 16, '\n');
  }
  return kib / 1024.0;
}

// Starts the peak over from what the process holds now (Linux 4.0 and later).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A song of state.range(0) seconds as the editor uses it: loaded, its waveform worked out, played
// from a few places, each played a few seconds. Reports the peak resident memory of the process
// and what the song added to it.
void BM_PeakMemoryOfASong(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  const std::string path = WriteSong(seconds);
  kit::detail::InitSound(true);
  double base = 0, peak = 0;
  for (auto _ : state) {
    ResetPeak();
    base = PeakMiB();
    const int song = kit::LoadSound(path.c_str(), 3);
    const int envelope = kit::LoadSoundEnvelope(song, 735);
    const long length = kit::GetSoundLength(song);
    std::vector<float> out(2 * 48000);
    for (int k = 0; k < 8; ++k) {
      kit::SetSoundPosition(song, length / 8 * ((k * 5) % 8));
      kit::PlaySound(song, kit::PlayOnce, false);
      for (int s = 0; s < 3; ++s) kit::RenderAudio(out.data(), 48000);
      kit::StopSound(song);
    }
    while (!kit::GetSoundEnvelope(envelope, nullptr)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    peak = PeakMiB();
    kit::FreeSoundEnvelope(envelope);
    kit::FreeSound(song);
  }
  kit::detail::ShutdownSound();
  std::remove(path.c_str());
  state.counters["peak_rss_MiB"] = peak;
  state.counters["song_MiB"] = peak - base;
}
BENCHMARK(BM_PeakMemoryOfASong)->Arg(180)->Arg(1800)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
