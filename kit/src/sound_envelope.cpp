// sound_envelope.cpp -- a sound's loudness envelope or its samples, read on a helper thread per
// request
#include <algorithm>
#include <atomic>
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
// The helper checks for a stop at least this often, in sample frames.
constexpr std::int64_t kStopCheckFrames = 1 << 16;
// A bin longer than this (many seconds) is no envelope anyone draws.
constexpr int kMaxBinFrames = 1 << 24;

struct EnvelopeJob {
  SoundData* data = nullptr;  // held until the helper ends
  int binFrames = 1;
  bool keepSamples = false;    // the samples, channels summed, instead of the peaks
  std::vector<float> samples;  // the helper's until done, then handed over once
  bool taken = false;          // handed over (guarded by envelopeLock)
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

// The bin in progress while the frames come in order.
struct EnvelopeScan {
  EnvelopeJob* job = nullptr;
  int channels = 1;
  float peak = 0;
};

// Peaks of the frames from `begin` to `end` (`frames` holds them), finishing each whole bin.
void ScanFrames(const float* frames, std::int64_t begin, std::int64_t end, void* context) {
  auto* scan = static_cast<EnvelopeScan*>(context);
  EnvelopeJob* job = scan->job;
  const std::int64_t bins = static_cast<std::int64_t>(job->peaks.size());
  for (std::int64_t at = begin; at < end && !job->stop.load(std::memory_order_relaxed);) {
    const std::int64_t stretchEnd = std::min(end, at + kStopCheckFrames);
    for (; at < stretchEnd; ++at) {
      const float* frame = frames + (at - begin) * scan->channels;
      if (job->keepSamples) {
        float sum = 0;
        for (int c = 0; c < scan->channels; ++c) sum += frame[c];
        job->samples.push_back(sum);
        continue;
      }
      for (int c = 0; c < scan->channels; ++c)
        scan->peak = std::max(scan->peak, std::fabs(frame[c]));
      if ((at + 1) % job->binFrames == 0) {
        const std::int64_t bin = at / job->binFrames;
        if (bin < bins) job->peaks[bin] = std::min(scan->peak, 1.0f);
        scan->peak = 0;
      }
    }
  }
}

void RunEnvelope(std::shared_ptr<EnvelopeJob> job) {
  const MixSource view = ViewSoundData(job->data);
  const std::int64_t bins = (view.length + job->binFrames - 1) / job->binFrames;
  if (job->keepSamples) {
    job->samples.reserve(static_cast<size_t>(std::max<std::int64_t>(view.length, 0)));
  } else {
    job->peaks.assign(static_cast<size_t>(std::max<std::int64_t>(bins, 0)), 0.0f);
  }
  EnvelopeScan scan;
  scan.job = job.get();
  scan.channels = view.channels;
  // A streamed sound is decoded afresh here, from the start, beside its playing.
  const bool whole = ReadSoundDataInOrder(job->data, job->stop, ScanFrames, &scan);
  if (whole && !job->stop.load(std::memory_order_relaxed)) {
    // The last bin may be short.
    if (view.length % job->binFrames != 0 && !job->peaks.empty()) {
      job->peaks.back() = std::min(scan.peak, 1.0f);
    }
    job->done.store(true, std::memory_order_release);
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

int StartEnvelopeJob(int sound, int binFrames, bool keepSamples) {
  std::lock_guard<std::mutex> guard(envelopeLock);
  EnvelopeSlot* free = nullptr;
  for (EnvelopeSlot& slot : slots) {
    if (slot.handle == 0) {
      free = &slot;
      break;
    }
  }
  if (free == nullptr) return -1;
  SoundData* data = RetainSoundDataOf(sound);
  if (data == nullptr) return -1;
  auto job = std::make_shared<EnvelopeJob>();
  job->data = data;
  job->binFrames = binFrames;
  job->keepSamples = keepSamples;
  lastHandle = lastHandle >= 0x3FFFFFFF ? 1 : lastHandle + 1;
  free->handle = lastHandle;
  free->job = job;
  ++helpersRunning;
  std::thread(RunEnvelope, job).detach();
  return free->handle;
}

// The job of a handle once its helper is done, else null.
std::shared_ptr<EnvelopeJob> FinishedJob(int handle) {
  std::shared_ptr<EnvelopeJob> job;
  {
    std::lock_guard<std::mutex> guard(envelopeLock);
    EnvelopeSlot* slot = FindSlot(handle);
    if (slot == nullptr) return nullptr;
    job = slot->job;
  }
  return job->done.load(std::memory_order_acquire) ? job : nullptr;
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
  return detail::StartEnvelopeJob(sound, binFrames, false);
}

int LoadSoundSamples(int sound) { return detail::StartEnvelopeJob(sound, 1, true); }

bool TakeSoundSamples(int samples, std::vector<float>* mono) {
  if (mono == nullptr) return false;
  std::shared_ptr<detail::EnvelopeJob> job = detail::FinishedJob(samples);
  if (job == nullptr || !job->keepSamples) return false;
  std::lock_guard<std::mutex> guard(detail::envelopeLock);
  if (job->taken) return false;
  job->taken = true;
  // Moved, not copied: minutes of music are tens of megabytes.
  *mono = std::move(job->samples);
  return true;
}

void FreeSoundSamples(int samples) { FreeSoundEnvelope(samples); }

bool GetSoundEnvelope(int envelope, std::vector<float>* peaks) {
  std::shared_ptr<detail::EnvelopeJob> job = detail::FinishedJob(envelope);
  if (job == nullptr || job->keepSamples) return false;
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
