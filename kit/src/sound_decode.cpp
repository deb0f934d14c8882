// sound_decode.cpp -- decodes Ogg Vorbis files into memory; long ones finish on a worker thread
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "internal.h"

namespace kit::detail {

namespace {

// Files no longer than this many seconds are decoded completely before the load returns.
constexpr int kWholeLoadSeconds = 4;
// A long file decodes this much before the load returns, so a play started at once has sound
// ahead of it while the worker keeps well in front.
constexpr int kHeadMilliseconds = 250;
// A header that promises more than this is corrupt (about 100 minutes at 44.1 kHz).
constexpr std::int64_t kMaxSoundFrames = std::int64_t{1} << 28;
constexpr int kMaxRate = 384000;
// Damaged stretches are skipped; a stream with nothing else left is given up on after this many
// faults in a row.
constexpr int kMaxFaultsInARow = 1024;
constexpr int kReadChunkFrames = 4096;

// Decoding threads still running; shutdown waits for them.
std::mutex workersLock;
std::condition_variable workersDone;
int workerCount = 0;

}  // namespace

struct SoundData {
  // Memory lifetime: each sound slot holding it and a running decoder count once.
  std::atomic<int> refs{1};
  // Sounds holding it; when the last one lets go the decoder stops early.
  std::atomic<int> holders{1};
  std::atomic<bool> abandon{false};
  int rate = 0;
  int channels = 0;
  // Frames the stream's header promises; the buffer is this long, and so is the sound even when
  // damage cuts the stream short.
  std::int64_t total = 0;
  std::unique_ptr<float[]> samples;
  // Frames written so far; published after the samples themselves.
  std::atomic<std::int64_t> decoded{0};
  // Decoding has ended; what the stream did not give is silence.
  std::atomic<bool> complete{false};
  OggVorbis_File file{};
  bool fileOpen = false;
  // The frame the next decoded frame belongs at; it jumps ahead over the frames a damaged
  // stretch lost, which stay silent.
  std::int64_t next = 0;
  int faultsInARow = 0;
  // Where the last fault restarted the reading (-1: nowhere yet).
  std::int64_t restartedAt = -1;

  ~SoundData() {
    if (fileOpen) ov_clear(&file);
  }
};

namespace {

void DropRef(SoundData* data) {
  if (data->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete data;
}

// Publishes silence up to frame `end`.
void FillSilence(SoundData* data, std::int64_t end) {
  const std::int64_t done = data->decoded.load(std::memory_order_relaxed);
  if (end <= done) return;
  std::fill(data->samples.get() + done * data->channels, data->samples.get() + end * data->channels,
            0.0f);
  data->decoded.store(end, std::memory_order_release);
}

// Writes `count` decoded frames that begin at frame data->next: a gap before them is silence,
// and frames already written or past the end are dropped.
void Place(SoundData* data, float** pcm, std::int64_t count) {
  const std::int64_t at = data->next;
  data->next += count;
  FillSilence(data, std::min(at, data->total));
  const std::int64_t done = data->decoded.load(std::memory_order_relaxed);
  const std::int64_t end = std::min(data->next, data->total);
  if (end <= done) return;
  float* out = data->samples.get() + done * data->channels;
  for (std::int64_t i = done - at; i < end - at; ++i) {
    for (int c = 0; c < data->channels; ++c) *out++ = pcm[c][i];
  }
  data->decoded.store(end, std::memory_order_release);
}

// After a hole the reading starts again from the first whole page at or after `from`, which
// tells the frame it holds, so what follows the damage plays at its own time. A second hole
// from the same place restarts past it instead.
void Restart(SoundData* data, ogg_int64_t from) {
  if (from == data->restartedAt) from = ov_raw_tell(&data->file);
  data->restartedAt = from;
  if (from < 0 || ov_raw_seek(&data->file, from) != 0) return;
  const ogg_int64_t at = ov_pcm_tell(&data->file);
  if (at >= 0) data->next = at;
}

// Decodes up to `frames` more frames; false once the stream has ended or is given up on.
bool DecodeSome(SoundData* data, std::int64_t frames) {
  const std::int64_t goal = std::min(data->total, data->decoded.load() + frames);
  while (data->decoded.load(std::memory_order_relaxed) < goal) {
    float** pcm = nullptr;
    int section = 0;
    const ogg_int64_t before = ov_raw_tell(&data->file);
    const long got = ov_read_float(&data->file, &pcm, kReadChunkFrames, &section);
    if (got == 0) return false;
    if (got < 0) {
      // Damaged pages, a bad link, a failed read: skip them and read on.
      if (++data->faultsInARow > kMaxFaultsInARow) return false;
      if (got == OV_HOLE) Restart(data, before);
      continue;
    }
    data->faultsInARow = 0;
    // A chained stream's section in another layout cannot be mixed: it stays silent.
    const vorbis_info* info = ov_info(&data->file, section);
    if (info == nullptr || info->channels != data->channels || info->rate != data->rate) {
      data->next += got;
      FillSilence(data, std::min(data->next, data->total));
      continue;
    }
    Place(data, pcm, got);
  }
  return data->decoded.load(std::memory_order_relaxed) < data->total;
}

// Closes the stream; what it did not give is silence, unless nobody holds the sound any more.
void FinishDecoding(SoundData* data) {
  if (!data->abandon.load(std::memory_order_acquire)) FillSilence(data, data->total);
  if (data->fileOpen) {
    ov_clear(&data->file);
    data->fileOpen = false;
  }
  data->complete.store(true, std::memory_order_release);
}

void DecodeRest(SoundData* data) {
  while (!data->abandon.load(std::memory_order_acquire)) {
    if (!DecodeSome(data, kReadChunkFrames * 4)) break;
  }
  FinishDecoding(data);
  DropRef(data);
  std::lock_guard<std::mutex> guard(workersLock);
  --workerCount;
  workersDone.notify_all();
}

}  // namespace

SoundData* LoadSoundData(const char* path) {
  std::FILE* f = OpenDataStream(path);
  if (f == nullptr) return nullptr;
  auto data = std::make_unique<SoundData>();
  if (ov_open_callbacks(f, &data->file, nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
    std::fclose(f);
    return nullptr;
  }
  data->fileOpen = true;
  const vorbis_info* info = ov_info(&data->file, -1);
  const ogg_int64_t total = ov_pcm_total(&data->file, -1);
  if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1 ||
      info->rate > kMaxRate || total <= 0 || total > kMaxSoundFrames) {
    return nullptr;
  }
  data->rate = static_cast<int>(info->rate);
  data->channels = info->channels;
  data->total = total;
  // Pages are touched only as they are decoded, so a long song costs no time here.
  data->samples.reset(new (std::nothrow) float[static_cast<std::size_t>(total) * data->channels]);
  if (!data->samples) return nullptr;

  const bool whole = total <= std::int64_t{kWholeLoadSeconds} * data->rate;
  const std::int64_t head = whole ? total : std::int64_t{data->rate} * kHeadMilliseconds / 1000;
  const bool more = DecodeSome(data.get(), head);
  if (data->decoded.load() == 0) return nullptr;
  if (whole || !more) {
    FinishDecoding(data.get());
    return data.release();
  }
  SoundData* shared = data.release();
  shared->refs.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(workersLock);
    ++workerCount;
  }
  std::thread(DecodeRest, shared).detach();
  return shared;
}

void RetainSoundData(SoundData* data) {
  data->holders.fetch_add(1, std::memory_order_relaxed);
  data->refs.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseSoundData(SoundData* data) {
  if (data == nullptr) return;
  if (data->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    data->abandon.store(true, std::memory_order_release);
  }
  DropRef(data);
}

MixSource ViewSoundData(const SoundData* data) {
  MixSource view;
  view.complete = data->complete.load(std::memory_order_acquire);
  view.decoded = data->decoded.load(std::memory_order_acquire);
  view.samples = data->samples.get();
  view.channels = data->channels;
  view.length = data->total;
  return view;
}

int SoundDataRate(const SoundData* data) { return data->rate; }

void WaitForSoundData(const SoundData* data, std::int64_t frames) {
  while (!data->complete.load(std::memory_order_acquire) &&
         data->decoded.load(std::memory_order_acquire) < frames) {
    std::this_thread::yield();
  }
}

void WaitForSoundDecoders() {
  std::unique_lock<std::mutex> guard(workersLock);
  workersDone.wait(guard, [] { return workerCount == 0; });
}

}  // namespace kit::detail
