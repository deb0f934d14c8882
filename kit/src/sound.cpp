// sound.cpp -- sound handles and their voices: load, copy, play, stop, volume, rate, and the
// playback position as it is heard, on the audio device, on the scripted clock or on a timer
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal.h"

namespace kit {

namespace {

using detail::kPositionShift;
using detail::MixSource;

constexpr int kMaxSounds = 1024;  // a power of two: the handle's low bits are the slot
constexpr int kSlotBits = 10;
constexpr int kMaxGeneration = (1 << 20) - 1;
constexpr int kMaxBuffers = 8;
constexpr int kMinPlayRate = 1;
constexpr int kMaxPlayRate = 1000000;
constexpr std::int64_t kOne = std::int64_t{1} << kPositionShift;
// The offline mixer's output rate (scripted driver, and live without a device).
constexpr int kOfflineRate = 48000;
// The device we ask for: the device's own rate is taken as offered; the buffer stays small.
constexpr int kDeviceRate = 48000;
constexpr int kDeviceFrames = 512;
constexpr int kFramesPerSecond = 60;
// The heard-position clock follows the callbacks through a delay-locked loop of this bandwidth:
// low enough to smooth the callbacks' jitter, high enough to follow the device's true rate.
constexpr double kClockBandwidthHz = 0.5;
// A callback this far from where the loop expected it (a stall, a resumed device) restarts it.
constexpr double kClockRestartSeconds = 0.2;
// Frames the offline mixer may read ahead of a voice's position (the kernel's reach).
constexpr std::int64_t kKernelReach = 80;
// Source frames a stretcher may take past its feed position to make a piece: its window and hop.
constexpr std::int64_t kStretchReach = 8192;
// The offline mixer mixes this many output frames at a time.
constexpr int kRenderPieceFrames = 1024;

enum class Output { Offline, Device, Timer };

struct Voice {
  bool active = false;  // being mixed (or advanced by the clock)
  bool loop = false;
  bool draining = false;  // mixed to its end, still on its way out of the device
  detail::MixVoice mix;
  std::int64_t startPosition = 0;  // 32.32 where this play (or seek) began
  std::int64_t progress = 0;       // 32.32 source frames mixed since, loops unwrapped
  // The latest mixed block: its first device frame, the progress there and the step used.
  bool anchored = false;
  std::int64_t anchorFrame = 0;
  std::int64_t anchorProgress = 0;
  std::int64_t anchorStep = 0;
  std::int64_t reported = 0;      // the furthest progress reported: positions never go back
  std::int64_t audibleUntil = 0;  // device frame at which a finished play falls silent
  std::int64_t delayFrames = 0;   // output frames of silence before it starts (PlaySoundWith)
  // Played through the sound's stretcher of this voice (pitch kept at another rate); stale when
  // the timer moved it on without mixing, so that the stretcher starts again where it is.
  bool stretched = false;
  bool stretchStale = false;
};

struct Sound {
  bool used = false;
  int generation = 0;
  detail::SoundData* data = nullptr;
  int ownRate = 0;
  int playRate = 0;
  int volume = 255;
  float gain = 1.0f;
  int buffers = 1;
  int nextVoice = 0;
  int currentVoice = -1;   // the voice of the latest play
  bool pitchKept = false;  // another rate is time-stretched rather than resampled
  detail::Stretch* stretches[kMaxBuffers] = {};  // each voice's, made on its first such play
  std::int64_t cursor = 0;  // frames: where a play from the current position starts
  Voice voices[kMaxBuffers];
  // Loaded in the background and not there yet: a play asked for meanwhile starts once it is.
  bool loading = false;
  bool playWhenLoaded = false;
  bool loopWhenLoaded = false;
};

// Background loads still running; shutdown waits for them.
std::mutex loadsLock;
std::condition_variable loadsDone;
int loadsRunning = 0;

// The callbacks' timing filtered into a steady line: frame `frame0` of the device was mixed at
// t0 and the next block is due at t1.
struct DeviceClock {
  bool started = false;
  double t0 = 0, t1 = 0;
  double period = 0;
  std::int64_t frame0 = 0;
  int blockFrames = 0;
};

// Guards everything below; the audio callback holds it while it mixes one block.
std::mutex soundLock;
Sound sounds[kMaxSounds];
int slotsInUse = 0;  // slots at or past this index have never been used
Output output = Output::Offline;
int outputRate = kOfflineRate;
SDL_AudioDeviceID device = 0;
bool audioSubsystem = false;
std::int64_t deviceFrames = 0;  // frames mixed for the device so far
int latencyFrames = 0;          // mixed but not yet heard: the device's buffer
DeviceClock clock;
double timerLast = 0;

double Seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Sound* Find(int handle) {
  if (handle <= 0) return nullptr;
  Sound& s = sounds[handle & (kMaxSounds - 1)];
  if (!s.used || s.generation != (handle >> kSlotBits)) return nullptr;
  return &s;
}

// A fresh slot (or -1 when all are taken); its handle is never 0 or -1.
int TakeSlot() {
  for (int i = 0; i < kMaxSounds; ++i) {
    Sound& s = sounds[i];
    if (s.used) continue;
    const int generation = s.generation >= kMaxGeneration ? 1 : s.generation + 1;
    s = Sound{};
    s.generation = generation;
    s.used = true;
    slotsInUse = std::max(slotsInUse, i + 1);
    return i;
  }
  return -1;
}

int HandleOf(int slot) { return (sounds[slot].generation << kSlotBits) | slot; }

std::int64_t LengthOf(const Sound& s) {
  return s.data == nullptr ? 0 : detail::ViewSoundData(s.data).length;
}

// Rounded up, so that a whole number of seconds lands on its exact frame and never one short.
std::int64_t StepOf(const Sound& s) {
  return ((static_cast<std::int64_t>(s.playRate) << kPositionShift) + outputRate - 1) / outputRate;
}

// The step through a stretched sound's output, which is at the sound's own rate.
std::int64_t OwnStepOf(const Sound& s) {
  return ((static_cast<std::int64_t>(s.ownRate) << kPositionShift) + outputRate - 1) / outputRate;
}

// Whether a play of the sound now goes through a stretcher: at its own rate it plays as it is.
bool WantsStretch(const Sound& s) {
  return s.pitchKept && s.data != nullptr && s.ownRate > 0 && s.playRate != s.ownRate;
}

// Readies a fresh play (or seek) of voice `index` from its position: stretched or not.
void BeginStretch(Sound& s, int index) {
  Voice& v = s.voices[index];
  v.stretched = WantsStretch(s);
  v.stretchStale = false;
  if (!v.stretched) return;
  detail::Stretch*& st = s.stretches[index];
  if (st == nullptr) st = detail::CreateStretch(s.ownRate, detail::ViewSoundData(s.data).channels);
  detail::RestartStretch(st, v.mix.position >> kPositionShift, s.playRate, s.gain);
}

// Where the device's output stands at `now`, in device frames heard so far.
double HeardFrame(double now) {
  if (!clock.started) return static_cast<double>(deviceFrames - latencyFrames);
  const double span = std::max(clock.t1 - clock.t0, 1e-6);
  return static_cast<double>(clock.frame0 - latencyFrames) +
         (now - clock.t0) / span * clock.blockFrames;
}

// One callback's time into the delay-locked loop; the line it keeps is continuous from one
// callback to the next, so the heard position has no steps.
void TickClock(double now, int frames) {
  const double nominal = static_cast<double>(frames) / outputRate;
  if (!clock.started || frames != clock.blockFrames ||
      std::fabs(now - clock.t1) > kClockRestartSeconds) {
    clock.started = true;
    clock.period = nominal;
    clock.t0 = now;
    clock.t1 = now + nominal;
  } else {
    const double omega = 2.0 * M_PI * kClockBandwidthHz * nominal;
    const double error = now - clock.t1;
    clock.t0 = clock.t1;
    clock.t1 += std::sqrt(2.0) * omega * error + clock.period;
    clock.period += omega * omega * error;
    clock.period = std::clamp(clock.period, nominal * 0.5, nominal * 2.0);
    clock.t1 = std::max(clock.t1, clock.t0 + nominal * 0.25);
  }
  clock.frame0 = deviceFrames;
  clock.blockFrames = frames;
}

// The voice's position in 32.32 source frames after `progress` of playing.
std::int64_t PositionAfter(const Sound& s, const Voice& v, std::int64_t progress) {
  const std::int64_t end = LengthOf(s) << kPositionShift;
  const std::int64_t p = v.startPosition + progress;
  if (end <= 0) return 0;
  if (v.loop) return p % end;
  return std::min(p, end);
}

// The position being heard now, in frames of the sound's own rate.
std::int64_t VoicePosition(const Sound& s, Voice& v) {
  if (output != Output::Device) {
    return std::min(v.mix.position, LengthOf(s) << kPositionShift) >> kPositionShift;
  }
  std::int64_t progress = v.reported;
  if (v.anchored) {
    const double heard = static_cast<double>(v.anchorProgress) +
                         (HeardFrame(Seconds()) - static_cast<double>(v.anchorFrame)) *
                             static_cast<double>(v.anchorStep);
    const double bounded =
        std::clamp(heard, static_cast<double>(v.reported), static_cast<double>(v.progress));
    progress = std::max(v.reported, static_cast<std::int64_t>(bounded));
  }
  v.reported = progress;
  return PositionAfter(s, v, progress) >> kPositionShift;
}

bool VoiceSounding(Voice& v) {
  if (v.active) return true;
  if (!v.draining) return false;
  if (output == Output::Device && HeardFrame(Seconds()) < static_cast<double>(v.audibleUntil)) {
    return true;
  }
  v.draining = false;
  return false;
}

std::int64_t CurrentPosition(Sound& s) {
  if (s.currentVoice < 0) return s.cursor;
  Voice& v = s.voices[s.currentVoice];
  if (!VoiceSounding(v)) return s.cursor;
  return VoicePosition(s, v);
}

void EndVoice(Sound& s, int index, std::int64_t silentFrom) {
  Voice& v = s.voices[index];
  v.active = false;
  v.draining = output == Output::Device;
  v.audibleUntil = silentFrom;
  if (index == s.currentVoice) s.cursor = LengthOf(s);
}

// The readers of sound `first`'s streamed data: every playing voice of every sound that holds it,
// or where a play of such a sound would start.
int ReadersOf(int first, detail::StreamReader* readers) {
  const detail::SoundData* data = sounds[first].data;
  int count = 0;
  for (int i = first; i < slotsInUse; ++i) {
    const Sound& s = sounds[i];
    if (!s.used || s.data != data) continue;
    bool playing = false;
    for (int k = 0; k < s.buffers; ++k) {
      const Voice& v = s.voices[k];
      if (!v.active) continue;
      playing = true;
      if (count < detail::kMaxStreamReaders) {
        std::int64_t frame = v.mix.position >> kPositionShift;
        // A stretcher reads the source only where it feeds from, a little ahead of the position.
        if (v.stretched && !v.stretchStale && LengthOf(s) > 0) {
          frame = detail::StretchFeedFrame(s.stretches[k]) % LengthOf(s);
        }
        readers[count++] = {frame >> detail::kStreamBlockShift, v.loop, true};
      }
    }
    if (!playing && count < detail::kMaxStreamReaders) {
      readers[count++] = {s.cursor >> detail::kStreamBlockShift, false, false};
    }
  }
  return count;
}

// Tells every streamed sound where it is read now, so its worker decodes ahead of that.
void PublishReaders() {
  for (int i = 0; i < slotsInUse; ++i) {
    const Sound& s = sounds[i];
    if (!s.used || !detail::SoundDataStreamed(s.data)) continue;
    bool seen = false;
    for (int j = 0; j < i && !seen; ++j) seen = sounds[j].used && sounds[j].data == s.data;
    if (seen) continue;
    detail::StreamReader readers[detail::kMaxStreamReaders];
    const int count = ReadersOf(i, readers);
    detail::SetSoundDataReaders(s.data, readers, count);
  }
}

// Of `frames` output frames, those a voice sounds in once its delay is over; the delay shrinks.
std::int64_t FramesAfterDelay(Voice& v, std::int64_t frames) {
  const std::int64_t waited = std::min(v.delayFrames, frames);
  v.delayFrames -= waited;
  return frames - waited;
}

// Moves a voice on by `delta` (32.32) without mixing it: the scripted clock and the timer. The
// delta stands for `frames` output frames, of which a delayed voice sounds only the last ones.
void AdvanceVoice(Sound& s, int index, std::int64_t delta, std::int64_t frames) {
  Voice& v = s.voices[index];
  if (v.delayFrames > 0 && frames > 0) {
    const std::int64_t sounded = FramesAfterDelay(v, frames);
    delta = static_cast<std::int64_t>(static_cast<double>(delta) * static_cast<double>(sounded) /
                                      static_cast<double>(frames));
  }
  const std::int64_t end = LengthOf(s) << kPositionShift;
  v.mix.position += delta;
  v.progress += delta;
  v.stretchStale = v.stretched;
  v.mix.gain = s.gain;
  if (end <= 0) {
    EndVoice(s, index, deviceFrames);
  } else if (v.loop) {
    v.mix.position %= end;
  } else if (v.mix.position >= end) {
    v.mix.position = end;
    EndVoice(s, index, deviceFrames);
  }
}

// Without a device the voices follow the real clock, so positions and ends still come.
void FollowTimer() {
  if (output != Output::Timer) return;
  const double now = Seconds();
  const double elapsed = std::max(0.0, now - timerLast);
  timerLast = now;
  for (int i = 0; i < slotsInUse; ++i) {
    Sound& s = sounds[i];
    if (!s.used) continue;
    const auto delta =
        static_cast<std::int64_t>(std::llround(s.playRate * elapsed * static_cast<double>(kOne)));
    const auto frames = static_cast<std::int64_t>(std::llround(outputRate * elapsed));
    for (int k = 0; k < s.buffers; ++k) {
      if (s.voices[k].active) AdvanceVoice(s, k, delta, frames);
    }
  }
  PublishReaders();
}

// Mixes one block of every playing voice into `stereo` (zeroed by the caller).
void MixBlock(float* stereo, int frames) {
  const std::int64_t blockStart = deviceFrames;
  for (int i = 0; i < slotsInUse; ++i) {
    Sound& s = sounds[i];
    // A sound still loading, or loaded with nothing, has no voice to mix.
    if (!s.used || s.data == nullptr) continue;
    const MixSource source = detail::ViewSoundData(s.data);
    const std::int64_t step = StepOf(s);
    for (int k = 0; k < s.buffers; ++k) {
      Voice& v = s.voices[k];
      if (!v.active) continue;
      // A delayed voice starts at its exact output frame within the block, or in a later block.
      const int skip = frames - static_cast<int>(FramesAfterDelay(v, frames));
      if (skip >= frames) continue;
      v.anchored = true;
      v.anchorFrame = blockStart + skip;
      v.anchorProgress = v.progress;
      v.anchorStep = step;
      float* out = stereo + 2 * static_cast<std::size_t>(skip);
      detail::LockSoundData(s.data);
      detail::MixResult r;
      if (v.stretched) {
        detail::Stretch* st = s.stretches[k];
        if (v.stretchStale) {
          detail::RestartStretch(st, v.mix.position >> kPositionShift, s.playRate, s.gain);
          v.stretchStale = false;
        }
        r = detail::MixStretched(st, source, v.loop, OwnStepOf(s), s.gain, &v.mix.position, out,
                                 frames - skip);
      } else {
        r = detail::MixVoiceInto(source, v.loop, step, s.gain, &v.mix, out, frames - skip);
      }
      detail::UnlockSoundData(s.data);
      v.progress += r.advanced;
      if (r.endFrame >= 0) EndVoice(s, k, blockStart + skip + r.endFrame);
    }
  }
  deviceFrames += frames;
  PublishReaders();
}

void AudioCallback(void*, Uint8* stream, int bytes) {
  auto* stereo = reinterpret_cast<float*>(stream);
  const int frames = bytes / static_cast<int>(2 * sizeof(float));
  std::fill(stereo, stereo + 2 * frames, 0.0f);
  const double now = Seconds();
  {
    std::lock_guard<std::mutex> guard(soundLock);
    TickClock(now, frames);
    MixBlock(stereo, frames);
  }
  detail::LimitStereo(stereo, frames);
}

void CloseDevice() {
  if (device != 0) {
    SDL_CloseAudioDevice(device);
    device = 0;
  }
  if (audioSubsystem) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioSubsystem = false;
  }
}

// Waits until every frame the next `frames` output frames of each playing voice read is decoded.
void WaitForPiece(int frames) {
  for (int i = 0; i < slotsInUse; ++i) {
    const Sound& s = sounds[i];
    if (!s.used || !detail::SoundDataStreamed(s.data)) continue;
    const std::int64_t reach = ((StepOf(s) * frames) >> kPositionShift) + kKernelReach;
    for (int k = 0; k < s.buffers; ++k) {
      const Voice& v = s.voices[k];
      if (!v.active) continue;
      if (v.stretched && !v.stretchStale) {
        const std::int64_t feed = detail::StretchFeedFrame(s.stretches[k]);
        detail::WaitForSoundData(s.data, feed, feed + reach + kStretchReach, v.loop);
        continue;
      }
      const std::int64_t at = v.mix.position >> kPositionShift;
      detail::WaitForSoundData(s.data, at - kKernelReach, at + reach, v.loop);
    }
  }
}

// Moves the latest play to frame `at` (a seek).
void MoveCurrentVoice(Sound& s, std::int64_t at) {
  Voice& v = s.voices[s.currentVoice];
  v.draining = false;
  if (!v.active) return;
  // A seek starts a new stretch of the heard-position clock from the new place.
  const bool loop = v.loop;
  v = Voice{};
  v.active = true;
  v.loop = loop;
  v.mix.position = at << kPositionShift;
  v.mix.gain = s.gain;
  v.startPosition = v.mix.position;
  BeginStretch(s, s.currentVoice);
}

// A play from `start` (from the beginning when nothing is left after it) on the next voice.
void StartVoice(Sound& s, bool loop, std::int64_t start) {
  // Nothing is left after the end: a play from there starts over.
  if (start < 0 || start >= LengthOf(s)) start = 0;
  const int index = s.nextVoice;
  s.nextVoice = (index + 1) % s.buffers;
  Voice& v = s.voices[index];
  v = Voice{};
  v.active = true;
  v.loop = loop;
  v.mix.position = start << kPositionShift;
  v.mix.gain = s.gain;
  v.startPosition = v.mix.position;
  s.currentVoice = index;
  s.cursor = start;
  BeginStretch(s, index);
}

// The latest play goes on from where it is heard, through a stretcher or not as the sound's
// rate and pitch now ask.
void RestartCurrentVoice(Sound& s) {
  if (s.currentVoice < 0 || !s.voices[s.currentVoice].active) return;
  MoveCurrentVoice(s, CurrentPosition(s));
  PublishReaders();
}

// Mixes a stretched voice `frames` output frames on into nothing (the scripted clock), so that
// its position is the stretcher's as it would be heard.
void MixStretchedSilently(Sound& s, int index, int frames) {
  constexpr int kPieceFrames = 1024;
  static float scratch[2 * kPieceFrames];
  Voice& v = s.voices[index];
  int left = static_cast<int>(FramesAfterDelay(v, frames));
  const std::int64_t reach = ((StepOf(s) * kPieceFrames) >> kPositionShift) + kStretchReach;
  while (left > 0 && v.active) {
    const int piece = std::min(left, kPieceFrames);
    const std::int64_t feed = detail::StretchFeedFrame(s.stretches[index]);
    detail::WaitForSoundData(s.data, feed, feed + reach, v.loop);
    std::fill(scratch, scratch + 2 * piece, 0.0f);
    detail::LockSoundData(s.data);
    const detail::MixResult r =
        detail::MixStretched(s.stretches[index], detail::ViewSoundData(s.data), v.loop,
                             OwnStepOf(s), s.gain, &v.mix.position, scratch, piece);
    detail::UnlockSoundData(s.data);
    v.progress += r.advanced;
    if (r.endFrame >= 0) EndVoice(s, index, deviceFrames);
    left -= piece;
  }
}

// Hands a background load's data to its sound, or lets it go when the sound was freed meanwhile.
void FinishBackgroundLoad(int handle, detail::SoundData* data) {
  {
    std::lock_guard<std::mutex> guard(soundLock);
    FollowTimer();
    Sound* s = Find(handle);
    if (s != nullptr && s->loading) {
      s->loading = false;
      if (data != nullptr) {
        s->data = data;
        data = nullptr;
        s->ownRate = detail::SoundDataRate(s->data);
        if (s->playRate == 0) s->playRate = s->ownRate;
        if (s->playWhenLoaded) StartVoice(*s, s->loopWhenLoaded, s->cursor);
        PublishReaders();
      }
      s->playWhenLoaded = false;
    }
  }
  // Outside the lock: the last release may free a whole song's samples.
  if (data != nullptr) detail::ReleaseSoundData(data);
  {
    std::lock_guard<std::mutex> hold(loadsLock);
    --loadsRunning;
  }
  loadsDone.notify_all();
}

void WaitForBackgroundLoads() {
  std::unique_lock<std::mutex> hold(loadsLock);
  loadsDone.wait(hold, [] { return loadsRunning == 0; });
}

}  // namespace

int LoadSoundInBackground(const char* path, int buffers) {
  if (path == nullptr) return -1;
  std::string resolved = detail::ResolveForReading(path);
  if (resolved.empty()) resolved = path;
  int handle = -1;
  {
    std::lock_guard<std::mutex> guard(soundLock);
    const int slot = TakeSlot();
    if (slot < 0) return -1;
    Sound& s = sounds[slot];
    s.loading = true;
    s.buffers = std::clamp(buffers, 1, kMaxBuffers);
    handle = HandleOf(slot);
  }
  {
    std::lock_guard<std::mutex> hold(loadsLock);
    ++loadsRunning;
  }
  std::thread([handle, resolved] {
    FinishBackgroundLoad(handle, detail::LoadSoundData(resolved.c_str()));
  }).detach();
  // A script's frames are the same on every run: its load is there before the call returns.
  if (detail::Scripted()) WaitForBackgroundLoads();
  return handle;
}

int LoadSound(const char* path, int buffers) {
  if (path == nullptr) return -1;
  std::string resolved = detail::ResolveForReading(path);
  if (resolved.empty()) resolved = path;
  detail::SoundData* data = detail::LoadSoundData(resolved.c_str());
  if (data == nullptr) return -1;
  std::lock_guard<std::mutex> guard(soundLock);
  const int slot = TakeSlot();
  if (slot < 0) {
    detail::ReleaseSoundData(data);
    return -1;
  }
  Sound& s = sounds[slot];
  s.data = data;
  s.ownRate = detail::SoundDataRate(data);
  s.playRate = s.ownRate;
  s.buffers = std::clamp(buffers, 1, kMaxBuffers);
  PublishReaders();
  return HandleOf(slot);
}

int CopySound(int sound) {
  std::lock_guard<std::mutex> guard(soundLock);
  const Sound* original = Find(sound);
  if (original == nullptr || original->data == nullptr) return -1;
  const int slot = TakeSlot();
  if (slot < 0) return -1;
  Sound& s = sounds[slot];
  detail::RetainSoundData(original->data);
  s.data = original->data;
  s.ownRate = original->ownRate;
  s.playRate = original->playRate;
  s.volume = original->volume;
  s.gain = original->gain;
  s.buffers = original->buffers;
  s.pitchKept = original->pitchKept;
  PublishReaders();
  return HandleOf(slot);
}

void FreeSound(int sound) {
  detail::SoundData* data = nullptr;
  detail::Stretch* stretches[kMaxBuffers] = {};
  {
    std::lock_guard<std::mutex> guard(soundLock);
    Sound* s = Find(sound);
    if (s == nullptr) return;
    data = s->data;
    std::copy(s->stretches, s->stretches + kMaxBuffers, stretches);
    const int generation = s->generation;
    *s = Sound{};
    s->generation = generation;
    PublishReaders();
  }
  // Outside the lock: the last release may free a whole song's samples.
  detail::ReleaseSoundData(data);
  for (detail::Stretch* st : stretches) detail::FreeStretch(st);
}

void PlaySound(int sound, PlayMode mode, bool fromStart) {
  std::lock_guard<std::mutex> guard(soundLock);
  FollowTimer();
  Sound* s = Find(sound);
  if (s == nullptr) return;
  const bool loop = mode == PlayLoop;
  // Playing from the current position while it plays carries on where it is.
  if (!fromStart && s->currentVoice >= 0 && s->voices[s->currentVoice].active) {
    s->voices[s->currentVoice].loop = loop;
    return;
  }
  if (s->loading) {
    s->playWhenLoaded = true;
    s->loopWhenLoaded = loop;
    return;
  }
  // A background load that found nothing to play leaves a sound that stays silent.
  if (s->data == nullptr) return;
  std::int64_t start = fromStart ? 0 : CurrentPosition(*s);
  StartVoice(*s, loop, start);
  PublishReaders();
}

void PlaySoundWith(int sound, int music, long musicFrame) {
  std::lock_guard<std::mutex> guard(soundLock);
  FollowTimer();
  Sound* s = Find(sound);
  if (s == nullptr || LengthOf(*s) <= 0) return;
  std::int64_t delay = 0;
  const Sound* m = Find(music);
  if (m != nullptr && m->currentVoice >= 0 && m->voices[m->currentVoice].active) {
    // The music's next mixed output frame reads its frame `position`, and each output frame
    // after moves it on by one step: the frame asked for is met this many output frames on.
    const Voice& mv = m->voices[m->currentVoice];
    const std::int64_t ahead =
        (static_cast<std::int64_t>(musicFrame) << kPositionShift) - mv.mix.position;
    const std::int64_t step = StepOf(*m);
    if (ahead > 0 && step > 0) delay = (ahead + step - 1) / step + mv.delayFrames;
  }
  const int index = s->nextVoice;
  s->nextVoice = (index + 1) % s->buffers;
  Voice& v = s->voices[index];
  v = Voice{};
  v.active = true;
  v.mix.gain = s->gain;
  v.delayFrames = delay;
  s->currentVoice = index;
  s->cursor = 0;
  PublishReaders();
}

void StopSound(int sound) {
  std::lock_guard<std::mutex> guard(soundLock);
  FollowTimer();
  Sound* s = Find(sound);
  if (s == nullptr) return;
  s->playWhenLoaded = false;
  s->cursor = CurrentPosition(*s);
  for (Voice& v : s->voices) {
    v.active = false;
    v.draining = false;
  }
  PublishReaders();
}

int IsSoundPlaying(int sound) {
  std::lock_guard<std::mutex> guard(soundLock);
  FollowTimer();
  Sound* s = Find(sound);
  if (s == nullptr) return -1;
  if (s->playWhenLoaded) return 1;
  for (int k = 0; k < s->buffers; ++k) {
    if (VoiceSounding(s->voices[k])) return 1;
  }
  return 0;
}

void SetSoundVolume(int sound, int volume) {
  std::lock_guard<std::mutex> guard(soundLock);
  Sound* s = Find(sound);
  if (s == nullptr) return;
  s->volume = std::clamp(volume, 0, 255);
  s->gain = detail::VolumeGain(s->volume);
}

void SetSoundRate(int sound, int hz) {
  std::lock_guard<std::mutex> guard(soundLock);
  FollowTimer();
  Sound* s = Find(sound);
  if (s == nullptr) return;
  const int before = s->playRate;
  const bool stretchedBefore = WantsStretch(*s);
  s->playRate = std::clamp(hz, kMinPlayRate, kMaxPlayRate);
  // A stretched play starts its stretcher again at the new rate from where it is heard.
  if (stretchedBefore || WantsStretch(*s)) {
    if (before != s->playRate) RestartCurrentVoice(*s);
  }
}

void SetSoundPitchKept(int sound, bool kept) {
  std::lock_guard<std::mutex> guard(soundLock);
  FollowTimer();
  Sound* s = Find(sound);
  if (s == nullptr || s->pitchKept == kept) return;
  const bool stretchedBefore = WantsStretch(*s);
  s->pitchKept = kept;
  if (stretchedBefore != WantsStretch(*s)) RestartCurrentVoice(*s);
}

bool GetSoundPitchKept(int sound) {
  std::lock_guard<std::mutex> guard(soundLock);
  const Sound* s = Find(sound);
  return s != nullptr && s->pitchKept;
}

int GetSoundRate(int sound) {
  std::lock_guard<std::mutex> guard(soundLock);
  const Sound* s = Find(sound);
  return s == nullptr || s->data == nullptr ? -1 : s->ownRate;
}

long GetSoundPosition(int sound) {
  std::lock_guard<std::mutex> guard(soundLock);
  FollowTimer();
  Sound* s = Find(sound);
  if (s == nullptr) return -1;
  return static_cast<long>(CurrentPosition(*s));
}

void SetSoundPosition(int sound, long frames) {
  std::lock_guard<std::mutex> guard(soundLock);
  FollowTimer();
  Sound* s = Find(sound);
  if (s == nullptr) return;
  const std::int64_t at = std::clamp<std::int64_t>(frames, 0, LengthOf(*s));
  s->cursor = at;
  if (s->currentVoice >= 0) MoveCurrentVoice(*s, at);
  PublishReaders();
}

long GetSoundLength(int sound) {
  std::lock_guard<std::mutex> guard(soundLock);
  const Sound* s = Find(sound);
  return s == nullptr || s->data == nullptr ? -1 : static_cast<long>(LengthOf(*s));
}

long long GetSoundHeldBytes(int sound) {
  std::lock_guard<std::mutex> guard(soundLock);
  const Sound* s = Find(sound);
  if (s == nullptr || s->data == nullptr) return -1;
  return static_cast<long long>(detail::SoundDataHeldBytes(s->data));
}

void RenderAudio(float* stereo, int frames) {
  if (stereo == nullptr || frames <= 0) return;
  std::fill(stereo, stereo + 2 * static_cast<std::size_t>(frames), 0.0f);
  std::lock_guard<std::mutex> guard(soundLock);
  // The device owns the mix while one is open.
  if (output == Output::Device) return;
  FollowTimer();
  // Offline there is time to wait for the decoder, so a render never misses samples. It mixes
  // in pieces, each within reach of what the streamed sounds keep decoded ahead.
  for (int done = 0; done < frames;) {
    const int piece = std::min(frames - done, kRenderPieceFrames);
    WaitForPiece(piece);
    MixBlock(stereo + 2 * static_cast<std::size_t>(done), piece);
    done += piece;
  }
  detail::LimitStereo(stereo, frames);
}

}  // namespace kit

namespace kit::detail {

void InitSound(bool scripted) {
  ShutdownSound();
  {
    std::lock_guard<std::mutex> guard(soundLock);
    output = Output::Offline;
    outputRate = kOfflineRate;
    deviceFrames = 0;
    clock = DeviceClock{};
  }
  if (scripted) return;
  // SDL holds the device's own lock around the callback, which takes ours: never call into the
  // device while holding ours.
  SDL_AudioSpec have{};
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    audioSubsystem = true;
    SDL_AudioSpec want{};
    want.freq = kDeviceRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = AudioCallback;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audioSubsystem = false;
    }
  }
  {
    std::lock_guard<std::mutex> guard(soundLock);
    if (device != 0) {
      output = Output::Device;
      outputRate = have.freq;
      latencyFrames = have.samples;
    } else {
      // No device: silence, with positions following a timer.
      output = Output::Timer;
      timerLast = Seconds();
    }
  }
  if (device != 0) SDL_PauseAudioDevice(device, 0);
}

void ShutdownSound() {
  // A background load hands its sound over when it ends; none may outlive the table.
  WaitForBackgroundLoads();
  // Envelope helpers hold sounds' samples; they end first.
  StopSoundEnvelopes();
  // Closing waits for a running callback, which takes the lock: close before taking it.
  CloseDevice();
  detail::SoundData* released[kMaxSounds] = {};
  std::vector<detail::Stretch*> stretches;
  int count = 0;
  {
    std::lock_guard<std::mutex> guard(soundLock);
    for (int i = 0; i < slotsInUse; ++i) {
      Sound& s = sounds[i];
      if (!s.used) continue;
      for (detail::Stretch* st : s.stretches) {
        if (st != nullptr) stretches.push_back(st);
      }
      released[count++] = s.data;
      const int generation = s.generation;
      s = Sound{};
      s.generation = generation;
    }
    output = Output::Offline;
    outputRate = kOfflineRate;
  }
  for (int i = 0; i < count; ++i) detail::ReleaseSoundData(released[i]);
  for (detail::Stretch* st : stretches) detail::FreeStretch(st);
  detail::WaitForSoundDecoders();
}

SoundData* RetainSoundDataOf(int sound) {
  std::lock_guard<std::mutex> guard(soundLock);
  const Sound* s = Find(sound);
  if (s == nullptr || s->data == nullptr) return nullptr;
  RetainSoundData(s->data);
  return s->data;
}

void AdvanceSoundFrame() {
  std::lock_guard<std::mutex> guard(soundLock);
  if (output != Output::Offline) return;
  for (int i = 0; i < slotsInUse; ++i) {
    Sound& s = sounds[i];
    if (!s.used) continue;
    // Rounded up, so that whole positions come out exact (735 x n for 44.1 kHz) and never low.
    const std::int64_t delta =
        ((static_cast<std::int64_t>(s.playRate) << kPositionShift) + kFramesPerSecond - 1) /
        kFramesPerSecond;
    for (int k = 0; k < s.buffers; ++k) {
      Voice& v = s.voices[k];
      if (!v.active) continue;
      if (v.stretched && !v.stretchStale) {
        MixStretchedSilently(s, k, outputRate / kFramesPerSecond);
      } else {
        AdvanceVoice(s, k, delta, outputRate / kFramesPerSecond);
      }
    }
  }
  PublishReaders();
}

}  // namespace kit::detail
