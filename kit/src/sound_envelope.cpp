// sound_envelope.cpp -- a sound's loudness envelope, worked out on a helper thread per request
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "internal.h"

namespace kit {
namespace detail {
namespace {

constexpr int kMaxEnvelopes = 16;
// While the sound is still decoding, the helper looks again after this long.
constexpr int kDecodeWaitMilliseconds = 2;
// The helper checks for a stop at least this often, in sample frames.
constexpr std::int64_t kStopCheckFrames = 1 << 16;
// A bin longer than this (many seconds) is no envelope anyone draws.
constexpr int kMaxBinFrames = 1 << 24;

struct EnvelopeJob {
  SoundData* data = nullptr;  // held until the helper ends
  int binFrames = 1;
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  std::vector<float> peaks;  // the helper's until done, then read-only
};

struct EnvelopeSlot {
  int handle = 0;  // 0: free
  std::shared_ptr<EnvelopeJob> job;
};

// Guards the slots and the helper count; the jobs' peaks are guarded by their done flag.
std::mutex envelopeLock;
std::condition_variable helpersEnded;
EnvelopeSlot slots[kMaxEnvelopes];
int helpersRunning = 0;
int lastHandle = 0;

// Peaks of whole bins up to `decoded` frames; `at` and `peak` carry the bin in progress.
void ScanFrames(EnvelopeJob* job, const MixSource& view, std::int64_t decoded, std::int64_t* at,
                float* peak) {
  const std::int64_t bins = static_cast<std::int64_t>(job->peaks.size());
  while (*at < decoded && !job->stop.load(std::memory_order_relaxed)) {
    const std::int64_t end = std::min(decoded, *at + kStopCheckFrames);
    for (; *at < end; ++*at) {
      const float* frame = view.samples + *at * view.channels;
      for (int c = 0; c < view.channels; ++c) *peak = std::max(*peak, std::fabs(frame[c]));
      if ((*at + 1) % job->binFrames == 0) {
        const std::int64_t bin = *at / job->binFrames;
        if (bin < bins) job->peaks[bin] = std::min(*peak, 1.0f);
        *peak = 0;
      }
    }
  }
}

void RunEnvelope(std::shared_ptr<EnvelopeJob> job) {
  const MixSource first = ViewSoundData(job->data);
  const std::int64_t bins = (first.length + job->binFrames - 1) / job->binFrames;
  job->peaks.assign(static_cast<size_t>(std::max<std::int64_t>(bins, 0)), 0.0f);
  std::int64_t at = 0;
  float peak = 0;
  while (!job->stop.load(std::memory_order_relaxed)) {
    const MixSource view = ViewSoundData(job->data);
    ScanFrames(job.get(), view, view.decoded, &at, &peak);
    if (view.complete && at >= view.decoded) {
      // The last bin may be short.
      if (at % job->binFrames != 0 && !job->peaks.empty()) job->peaks.back() = std::min(peak, 1.0f);
      job->done.store(true, std::memory_order_release);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kDecodeWaitMilliseconds));
  }
  ReleaseSoundData(job->data);
  job->data = nullptr;
  std::lock_guard<std::mutex> guard(envelopeLock);
  --helpersRunning;
  helpersEnded.notify_all();
}

EnvelopeSlot* FindSlot(int handle) {
  if (handle <= 0) return nullptr;
  for (EnvelopeSlot& slot : slots) {
    if (slot.handle == handle) return &slot;
  }
  return nullptr;
}

}  // namespace

void StopSoundEnvelopes() {
  std::unique_lock<std::mutex> guard(envelopeLock);
  for (EnvelopeSlot& slot : slots) {
    if (slot.job) slot.job->stop.store(true, std::memory_order_relaxed);
    slot = EnvelopeSlot{};
  }
  helpersEnded.wait(guard, [] { return helpersRunning == 0; });
}

}  // namespace detail

int LoadSoundEnvelope(int sound, int binFrames) {
  if (binFrames < 1 || binFrames > detail::kMaxBinFrames) return -1;
  std::lock_guard<std::mutex> guard(detail::envelopeLock);
  detail::EnvelopeSlot* free = nullptr;
  for (detail::EnvelopeSlot& slot : detail::slots) {
    if (slot.handle == 0) {
      free = &slot;
      break;
    }
  }
  if (free == nullptr) return -1;
  detail::SoundData* data = detail::RetainSoundDataOf(sound);
  if (data == nullptr) return -1;
  auto job = std::make_shared<detail::EnvelopeJob>();
  job->data = data;
  job->binFrames = binFrames;
  detail::lastHandle = detail::lastHandle >= 0x3FFFFFFF ? 1 : detail::lastHandle + 1;
  free->handle = detail::lastHandle;
  free->job = job;
  ++detail::helpersRunning;
  std::thread(detail::RunEnvelope, job).detach();
  return free->handle;
}

bool GetSoundEnvelope(int envelope, std::vector<float>* peaks) {
  std::shared_ptr<detail::EnvelopeJob> job;
  {
    std::lock_guard<std::mutex> guard(detail::envelopeLock);
    detail::EnvelopeSlot* slot = detail::FindSlot(envelope);
    if (slot == nullptr) return false;
    job = slot->job;
  }
  if (!job->done.load(std::memory_order_acquire)) return false;
  if (peaks) *peaks = job->peaks;
  return true;
}

void FreeSoundEnvelope(int envelope) {
  std::lock_guard<std::mutex> guard(detail::envelopeLock);
  detail::EnvelopeSlot* slot = detail::FindSlot(envelope);
  if (slot == nullptr) return;
  // The helper sees the stop within a moment and lets go of the samples itself.
  slot->job->stop.store(true, std::memory_order_relaxed);
  *slot = detail::EnvelopeSlot{};
}

}  // namespace kit
