// sound_decode.cpp -- decodes Ogg Vorbis files: short ones whole at load, long ones streamed
// through a small cache of decoded blocks that a worker keeps filled ahead of every reader
#include <errno.h>
#include <ogg/ogg.h>
#include <sys/stat.h>
#include <unistd.h>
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
#include <vector>

#include "internal.h"

namespace kit::detail {

namespace {

// Files no longer than this many seconds are decoded completely before the load returns; longer
// ones are streamed.
constexpr int kWholeLoadSeconds = 4;
// A header that promises more than this is corrupt (about 100 minutes at 44.1 kHz).
constexpr std::int64_t kMaxSoundFrames = std::int64_t{1} << 28;
constexpr int kMaxRate = 384000;
// Damaged stretches are skipped; a stream with nothing else left is given up on after this many
// faults in a row.
constexpr int kMaxFaultsInARow = 1024;
constexpr int kReadChunkFrames = 4096;
// A streamed sound is decoded in blocks of this many frames (about 0.19 s at 44.1 kHz). The
// load decodes only until the first frames come, which tells whether the stream gives anything;
// its worker finishes the first block before any other, and a play started at once waits for it.
constexpr std::int64_t kBlockFrames = std::int64_t{1} << kStreamBlockShift;
// Decoded blocks a streamed sound may hold (4 MB of stereo): seconds ahead of a few readers. It
// holds only the blocks its readers want, about 1.5 MB for one play.
constexpr int kCacheBlocks = 64;
// A playing reader is kept this far ahead; one that waits for a play, a block or two.
constexpr int kAheadMilliseconds = 4000;
constexpr int kIdleAheadBlocks = 2;
// The order in which the in-order reader hands frames on, in frames.
constexpr std::int64_t kInOrderChunkFrames = 1 << 16;

// The last Ogg page is looked for in this much of the file's end: a few of the largest pages
// (65 307 bytes), and room for a tag after them. The decoder's own search for it walks back over
// whatever follows the last page, taking minutes over megabytes of padding.
constexpr std::int64_t kOggTailBytes = std::int64_t{1} << 18;

// Decoding threads still running; shutdown waits for them.
std::mutex workersLock;
std::condition_variable workersDone;
int workerCount = 0;

// A file read through its own offset, so several decoders share one descriptor.
struct FileCursor {
  int fd = -1;
  std::int64_t offset = 0;
  std::int64_t size = 0;
};

size_t CursorRead(void* into, size_t size, size_t count, void* source) {
  auto* cursor = static_cast<FileCursor*>(source);
  const size_t want = size * count;
  if (want == 0) return 0;
  ssize_t got = -1;
  do {
    got = ::pread(cursor->fd, into, want, cursor->offset);
  } while (got < 0 && errno == EINTR);
  // At the end of the file errno stays as the library set it (zero): no fault.
  if (got <= 0) return 0;
  cursor->offset += got;
  return static_cast<size_t>(got) / size;
}

int CursorSeek(void* source, ogg_int64_t offset, int whence) {
  auto* cursor = static_cast<FileCursor*>(source);
  std::int64_t at = offset;
  if (whence == SEEK_CUR) at += cursor->offset;
  if (whence == SEEK_END) at += cursor->size;
  if (at < 0) return -1;
  cursor->offset = at;
  return 0;
}

long CursorTell(void* source) {
  return static_cast<long>(static_cast<FileCursor*>(source)->offset);
}

// One reading of the stream from its start, or from where a seek put it.
struct Decoder {
  OggVorbis_File file{};
  FileCursor cursor;
  bool open = false;
  int rate = 0;
  int channels = 0;
  // The frame the next decoded frame belongs at; it jumps ahead over the frames a damaged
  // stretch lost, which stay silent.
  std::int64_t next = 0;
  int faultsInARow = 0;
  // Where the last fault restarted the reading (-1: nowhere yet).
  std::int64_t restartedAt = -1;

  ~Decoder() {
    if (open) ov_clear(&file);
  }
};

// Where the last whole Ogg page in the file's tail ends; the decoder is shown the file only up
// to there. -1 when the tail holds no page.
std::int64_t EndOfLastPage(int fd, std::int64_t size) {
  const std::int64_t from = std::max<std::int64_t>(0, size - kOggTailBytes);
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  char* into = ogg_sync_buffer(&sync, static_cast<long>(size - from));
  std::int64_t got = 0;
  while (into != nullptr && from + got < size) {
    const ssize_t n = ::pread(fd, into + got, static_cast<size_t>(size - from - got), from + got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  std::int64_t end = -1;
  if (into != nullptr && ogg_sync_wrote(&sync, static_cast<long>(got)) == 0) {
    std::int64_t at = from;
    ogg_page page;
    // Positive: a whole page with a good checksum; negative: bytes skipped to the next capture.
    for (long n = ogg_sync_pageseek(&sync, &page); n != 0; n = ogg_sync_pageseek(&sync, &page)) {
      at += n > 0 ? n : -n;
      if (n > 0) end = at;
    }
  }
  ogg_sync_clear(&sync);
  return end;
}

bool OpenDecoder(Decoder* d, int fd, std::int64_t size) {
  d->cursor = FileCursor{fd, 0, size};
  const ov_callbacks callbacks = {CursorRead, CursorSeek, nullptr, CursorTell};
  d->open = ov_open_callbacks(&d->cursor, &d->file, nullptr, 0, callbacks) == 0;
  return d->open;
}

// Where decoded frames go: frames [begin, end) of the sound into `out`, written up to `done`.
struct Target {
  float* out = nullptr;
  std::int64_t begin = 0;
  std::int64_t end = 0;
  std::int64_t done = 0;
  int channels = 1;
  // Stop as soon as any frame is written (the rest is decoded later into the same target).
  bool untilAny = false;
};

// Silence up to frame `upTo` (at most the target's end).
void FillSilence(Target* t, std::int64_t upTo) {
  upTo = std::min(upTo, t->end);
  if (upTo <= t->done) return;
  std::fill(t->out + (t->done - t->begin) * t->channels, t->out + (upTo - t->begin) * t->channels,
            0.0f);
  t->done = upTo;
}

// Writes `count` decoded frames that begin at frame d->next: a gap before them is silence, and
// frames already written or past the end are dropped.
void Place(Decoder* d, Target* t, float** pcm, std::int64_t count) {
  const std::int64_t at = d->next;
  d->next += count;
  FillSilence(t, at);
  const std::int64_t end = std::min(d->next, t->end);
  if (end <= t->done) return;
  float* out = t->out + (t->done - t->begin) * t->channels;
  for (std::int64_t i = t->done - at; i < end - at; ++i) {
    for (int c = 0; c < t->channels; ++c) *out++ = pcm[c][i];
  }
  t->done = end;
}

// After a hole the reading starts again from the first whole page at or after `from`, which
// tells the frame it holds, so what follows the damage plays at its own time. A second hole
// from the same place restarts past it instead.
void Restart(Decoder* d, ogg_int64_t from) {
  if (from == d->restartedAt) from = ov_raw_tell(&d->file);
  d->restartedAt = from;
  if (from < 0 || ov_raw_seek(&d->file, from) != 0) return;
  const ogg_int64_t at = ov_pcm_tell(&d->file);
  if (at >= 0) d->next = at;
}

// Decodes until the target is full; false once the stream has ended or is given up on (the
// rest of the target is then left unwritten).
bool DecodeInto(Decoder* d, Target* t) {
  while (t->done < t->end && !(t->untilAny && t->done > t->begin)) {
    // A restart that jumped past the target leaves the rest of it silent.
    if (d->next >= t->end) {
      FillSilence(t, t->end);
      return true;
    }
    const int want = static_cast<int>(std::min<std::int64_t>(kReadChunkFrames, t->end - d->next));
    float** pcm = nullptr;
    int section = 0;
    const ogg_int64_t before = ov_raw_tell(&d->file);
    const long got = ov_read_float(&d->file, &pcm, want, &section);
    if (got == 0) return false;
    if (got < 0) {
      // Damaged pages, a bad link, a failed read: skip them and read on.
      if (++d->faultsInARow > kMaxFaultsInARow) return false;
      if (got == OV_HOLE) Restart(d, before);
      continue;
    }
    d->faultsInARow = 0;
    // A chained stream's section in another layout cannot be mixed: it stays silent.
    const vorbis_info* info = ov_info(&d->file, section);
    if (info == nullptr || info->channels != d->channels || info->rate != d->rate) {
      d->next += got;
      FillSilence(t, d->next);
      continue;
    }
    Place(d, t, pcm, got);
  }
  return true;
}

// Where a streamed sound is read, as the sounds last said.
struct ReaderList {
  StreamReader readers[kMaxStreamReaders];
  int count = 0;
};

// A long file's cache of decoded blocks. The mixer reads `table` under `lock`; the worker
// decodes into a slot outside any table entry and publishes it under the lock.
struct Stream {
  std::mutex lock;
  // Wakes the worker (readers changed, the sound let go) and anyone waiting for a block.
  std::condition_variable changed;
  std::int64_t blockCount = 0;
  std::unique_ptr<const float*[]> table;  // each block's decoded frames, or nullptr
  std::unique_ptr<float[]> slotFrames[kCacheBlocks];
  std::int64_t slotBlock[kCacheBlocks] = {};  // -1: empty
  ReaderList readers;
  int aheadBlocks = 1;
  std::unique_ptr<Decoder> decoder;  // the worker's
  // Whether the decoder's next frame is the start of block `linearBlock`, so that block
  // follows on without a seek, exactly as a reading from the start gives it.
  bool linear = false;
  std::int64_t linearBlock = 0;
  // Frames of the first block that the load decoded into slot 0; the worker writes the rest
  // before it publishes the block (0: the load decoded it whole).
  std::int64_t firstDone = 0;
};

}  // namespace

struct SoundData {
  // Memory lifetime: each sound slot holding it and a running worker count once.
  std::atomic<int> refs{1};
  // Sounds holding it; when the last one lets go the worker stops.
  std::atomic<int> holders{1};
  std::atomic<bool> abandon{false};
  int rate = 0;
  int channels = 0;
  // Frames the stream's header promises; the sound is this long even when damage cuts the
  // stream short (what is missing is silence).
  std::int64_t total = 0;
  // A short file: every frame, decoded at load.
  std::unique_ptr<float[]> samples;
  // A long file: kept open for its decoders, and its block cache.
  int fd = -1;
  std::int64_t fileSize = 0;
  std::unique_ptr<Stream> stream;

  ~SoundData() {
    if (fd >= 0) ::close(fd);
  }
};

namespace {

void DropRef(SoundData* data) {
  if (data->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete data;
}

std::int64_t BlockBegin(std::int64_t block) { return block << kStreamBlockShift; }

std::int64_t BlockEnd(const SoundData* data, std::int64_t block) {
  return std::min(BlockBegin(block + 1), data->total);
}

// The frame that a reading put at byte `at` of the file gives first (-1: none).
std::int64_t FirstFrameFrom(Decoder* d, std::int64_t at) {
  if (ov_raw_seek(&d->file, at) != 0) return -1;
  return ov_pcm_tell(&d->file);
}

// Puts the reading at the last page that begins at or before `frame`, counted from that page's
// own frame number; Place then drops what comes before `frame`. The library's frame seek counts
// on from the last page before the frame that it finds, and just past a damaged stretch that page
// lies before the damage: it lands up to a page away from where it says, with no fault.
bool SeekBefore(Decoder* d, std::int64_t frame) {
  std::int64_t good = d->file.dataoffsets != nullptr ? d->file.dataoffsets[0] : 0;
  std::int64_t bad = d->cursor.size;
  const std::int64_t first = FirstFrameFrom(d, good);
  if (first < 0 || first > frame) return false;
  while (bad - good > 1) {
    const std::int64_t middle = good + (bad - good) / 2;
    const std::int64_t at = FirstFrameFrom(d, middle);
    if (at >= 0 && at <= frame) {
      good = middle;
    } else {
      bad = middle;
    }
  }
  d->next = FirstFrameFrom(d, good);
  d->faultsInARow = 0;
  d->restartedAt = -1;
  return d->next >= 0;
}

// Decodes block `block` into `out`: on from the last block when it follows it, else from a seek.
void DecodeBlock(SoundData* data, std::int64_t block, float* out) {
  Stream& st = *data->stream;
  Decoder* d = st.decoder.get();
  Target t{out, BlockBegin(block), BlockEnd(data, block), BlockBegin(block), data->channels};
  const bool readable = (st.linear && st.linearBlock == block) || SeekBefore(d, t.begin);
  const bool more = readable && DecodeInto(d, &t);
  FillSilence(&t, t.end);
  st.linear = more && d->next == t.end;
  st.linearBlock = block + 1;
}

// Adds `block` to the wanted list unless it is there already or the list is full.
void Want(std::int64_t block, std::int64_t* wanted, int* count) {
  if (*count >= kCacheBlocks) return;
  for (int i = 0; i < *count; ++i) {
    if (wanted[i] == block) return;
  }
  wanted[(*count)++] = block;
}

// The blocks the readers need, nearest first: each reader's own block, the one before it (the
// resampler's reach), then those ahead, round to the start for a looping reader.
int WantedBlocks(const Stream& st, std::int64_t* wanted) {
  int count = 0;
  const int furthest = st.aheadBlocks;
  for (int ahead = -1; ahead <= furthest; ++ahead) {
    // The reader's own block first, then the one before it, then on ahead.
    const int step = ahead == -1 ? 0 : ahead == 0 ? -1 : ahead;
    for (int r = 0; r < st.readers.count; ++r) {
      const StreamReader& reader = st.readers.readers[r];
      if (!reader.playing && step > kIdleAheadBlocks) continue;
      std::int64_t block = reader.block + step;
      if (block < 0 || block >= st.blockCount) {
        if (!reader.loop) continue;
        block = (block % st.blockCount + st.blockCount) % st.blockCount;
      }
      Want(block, wanted, &count);
    }
  }
  return count;
}

bool Listed(std::int64_t block, const std::int64_t* list, int count) {
  for (int i = 0; i < count; ++i) {
    if (list[i] == block) return true;
  }
  return false;
}

// The next block to decode and the slot to decode it into, for the readers' `wanted` blocks;
// false when every one is there. Called under the stream's lock.
bool ChooseWork(const Stream& st, const std::int64_t* wanted, int count, std::int64_t* block,
                int* slot) {
  *block = -1;
  for (int i = 0; i < count && *block < 0; ++i) {
    if (st.table[wanted[i]] == nullptr) *block = wanted[i];
  }
  if (*block < 0) return false;
  // A slot whose block nobody wants, so that the cache holds no more than the readers want; else
  // an empty one: there is one, as the list is no longer than the cache and one of its blocks is
  // missing.
  *slot = -1;
  for (int i = 0; i < kCacheBlocks && *slot < 0; ++i) {
    if (st.slotFrames[i] && !Listed(st.slotBlock[i], wanted, count)) *slot = i;
  }
  for (int i = 0; i < kCacheBlocks && *slot < 0; ++i) {
    if (!st.slotFrames[i]) *slot = i;
  }
  return *slot >= 0;
}

// Lets go of the decoded blocks outside the readers' `wanted` ones (a sound stopped, or played
// on past them); called under the stream's lock, which the mixer holds while it reads.
void DropUnwanted(Stream& st, const std::int64_t* wanted, int count) {
  for (int i = 0; i < kCacheBlocks; ++i) {
    if (!st.slotFrames[i] || Listed(st.slotBlock[i], wanted, count)) continue;
    if (st.slotBlock[i] >= 0) st.table[st.slotBlock[i]] = nullptr;
    st.slotBlock[i] = -1;
    st.slotFrames[i].reset();
  }
}

// The worker's first task: the rest of the first block, on from where the load stopped, exactly
// as one reading from the start gives it.
void FinishFirstBlock(SoundData* data) {
  Stream& st = *data->stream;
  if (st.firstDone == 0) return;
  Decoder* d = st.decoder.get();
  float* out = st.slotFrames[0].get();
  Target t{out, 0, BlockEnd(data, 0), st.firstDone, data->channels};
  const bool more = DecodeInto(d, &t);
  FillSilence(&t, t.end);
  st.linear = more && d->next == t.end;
  st.linearBlock = 1;
  st.firstDone = 0;
  {
    std::lock_guard<std::mutex> guard(st.lock);
    st.slotBlock[0] = 0;
    st.table[0] = out;
  }
  st.changed.notify_all();
}

void StreamWork(SoundData* data) {
  Stream& st = *data->stream;
  FinishFirstBlock(data);
  while (true) {
    std::int64_t block = -1;
    int slot = -1;
    {
      std::unique_lock<std::mutex> guard(st.lock);
      st.changed.wait(guard, [&] {
        if (data->abandon.load(std::memory_order_acquire)) return true;
        std::int64_t wanted[kCacheBlocks] = {};
        const int count = WantedBlocks(st, wanted);
        if (ChooseWork(st, wanted, count, &block, &slot)) return true;
        DropUnwanted(st, wanted, count);
        return false;
      });
      if (data->abandon.load(std::memory_order_acquire)) break;
      if (st.slotBlock[slot] >= 0) st.table[st.slotBlock[slot]] = nullptr;
      st.slotBlock[slot] = -1;
    }
    // Only the worker touches a slot outside the table.
    if (!st.slotFrames[slot]) {
      st.slotFrames[slot].reset(new float[kBlockFrames * data->channels]);
    }
    DecodeBlock(data, block, st.slotFrames[slot].get());
    {
      std::lock_guard<std::mutex> guard(st.lock);
      st.slotBlock[slot] = block;
      st.table[block] = st.slotFrames[slot].get();
    }
    st.changed.notify_all();
  }
  st.decoder.reset();
  DropRef(data);
  std::lock_guard<std::mutex> guard(workersLock);
  --workerCount;
  workersDone.notify_all();
}

// The cache set up with the stream's first frames decoded and its worker started on the rest of
// the first block; false when the stream gives nothing at all.
bool StartStream(SoundData* data, std::unique_ptr<Decoder> decoder) {
  auto st = std::make_unique<Stream>();
  st->blockCount = (data->total + kBlockFrames - 1) / kBlockFrames;
  st->table.reset(new (std::nothrow) const float*[st->blockCount]());
  if (!st->table) return false;
  std::fill(st->slotBlock, st->slotBlock + kCacheBlocks, -1);
  const std::int64_t ahead = std::int64_t{data->rate} * kAheadMilliseconds / 1000;
  st->aheadBlocks = static_cast<int>(
      std::min<std::int64_t>((ahead + kBlockFrames - 1) / kBlockFrames, kCacheBlocks - 2));
  st->slotFrames[0].reset(new float[kBlockFrames * data->channels]);
  Target t{st->slotFrames[0].get(), 0, BlockEnd(data, 0), 0, data->channels};
  t.untilAny = true;
  const bool more = DecodeInto(decoder.get(), &t);
  if (t.done == 0) return false;
  if (more && t.done < t.end) {
    // The slot stays out of the table until the worker has filled it.
    st->firstDone = t.done;
  } else {
    FillSilence(&t, t.end);
    st->linear = more && decoder->next == t.end;
    st->linearBlock = 1;
    st->slotBlock[0] = 0;
    st->table[0] = st->slotFrames[0].get();
  }
  // Until a sound says otherwise, a play would start at the beginning.
  st->readers.count = 1;
  st->readers.readers[0] = StreamReader{};
  st->decoder = std::move(decoder);
  data->stream = std::move(st);
  data->refs.fetch_add(1, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(workersLock);
    ++workerCount;
  }
  std::thread(StreamWork, data).detach();
  return true;
}

// Whether every frame from `first` to `last` that a voice would read is decoded.
bool FramesReady(const Stream& st, std::int64_t length, std::int64_t first, std::int64_t last,
                 bool loop) {
  return StreamFramesReady(st.table.get(), length, first, last, loop);
}

}  // namespace

SoundData* LoadSoundData(const char* path) {
  const int fd = OpenDataFile(path);
  if (fd < 0) return nullptr;
  auto data = std::make_unique<SoundData>();
  data->fd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return nullptr;
  data->fileSize = EndOfLastPage(fd, st.st_size);
  if (data->fileSize < 0) {
    std::fprintf(stderr, "kit: %s is not played: its last %lld bytes hold no Ogg page\n", path,
                 static_cast<long long>(std::min<std::int64_t>(st.st_size, kOggTailBytes)));
    return nullptr;
  }
  auto decoder = std::make_unique<Decoder>();
  if (!OpenDecoder(decoder.get(), fd, data->fileSize)) return nullptr;
  const vorbis_info* info = ov_info(&decoder->file, -1);
  const ogg_int64_t total = ov_pcm_total(&decoder->file, -1);
  if (info == nullptr || info->channels < 1 || info->channels > 2 || info->rate < 1 ||
      info->rate > kMaxRate || total <= 0 || total > kMaxSoundFrames) {
    return nullptr;
  }
  data->rate = static_cast<int>(info->rate);
  data->channels = info->channels;
  data->total = total;
  decoder->rate = data->rate;
  decoder->channels = data->channels;

  if (total > std::int64_t{kWholeLoadSeconds} * data->rate) {
    if (!StartStream(data.get(), std::move(decoder))) return nullptr;
    return data.release();
  }
  data->samples.reset(new (std::nothrow) float[static_cast<std::size_t>(total) * data->channels]);
  if (!data->samples) return nullptr;
  Target t{data->samples.get(), 0, total, 0, data->channels};
  DecodeInto(decoder.get(), &t);
  if (t.done == 0) return nullptr;
  FillSilence(&t, total);
  decoder.reset();
  ::close(data->fd);
  data->fd = -1;
  return data.release();
}

void RetainSoundData(SoundData* data) {
  data->holders.fetch_add(1, std::memory_order_relaxed);
  data->refs.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseSoundData(SoundData* data) {
  if (data == nullptr) return;
  if (data->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    data->abandon.store(true, std::memory_order_release);
    if (data->stream) {
      // Taking the lock orders the flag before the worker's next look.
      { std::lock_guard<std::mutex> guard(data->stream->lock); }
      data->stream->changed.notify_all();
    }
  }
  DropRef(data);
}

MixSource ViewSoundData(const SoundData* data) {
  MixSource view;
  view.complete = true;
  view.decoded = data->total;
  view.samples = data->samples.get();
  view.blocks = data->stream ? data->stream->table.get() : nullptr;
  view.channels = data->channels;
  view.length = data->total;
  return view;
}

int SoundDataRate(const SoundData* data) { return data->rate; }

bool SoundDataStreamed(const SoundData* data) { return data != nullptr && data->stream != nullptr; }

std::int64_t SoundDataHeldBytes(SoundData* data) {
  const std::int64_t frameBytes = std::int64_t{data->channels} * std::int64_t{sizeof(float)};
  if (!data->stream) return data->total * frameBytes;
  Stream& st = *data->stream;
  std::lock_guard<std::mutex> guard(st.lock);
  std::int64_t slots = 0;
  for (const auto& frames : st.slotFrames) slots += frames ? 1 : 0;
  return slots * kBlockFrames * frameBytes;
}

void LockSoundData(SoundData* data) {
  if (data->stream) data->stream->lock.lock();
}

void UnlockSoundData(SoundData* data) {
  if (data->stream) data->stream->lock.unlock();
}

void SetSoundDataReaders(SoundData* data, const StreamReader* readers, int count) {
  if (!data->stream) return;
  Stream& st = *data->stream;
  count = std::clamp(count, 0, kMaxStreamReaders);
  {
    std::lock_guard<std::mutex> guard(st.lock);
    bool same = st.readers.count == count;
    for (int i = 0; same && i < count; ++i) {
      const StreamReader& a = st.readers.readers[i];
      const StreamReader& b = readers[i];
      same = a.block == b.block && a.loop == b.loop && a.playing == b.playing;
    }
    if (same) return;
    std::copy(readers, readers + count, st.readers.readers);
    st.readers.count = count;
  }
  st.changed.notify_all();
}

void WaitForSoundData(SoundData* data, std::int64_t first, std::int64_t last, bool loop) {
  if (!data->stream) return;
  Stream& st = *data->stream;
  std::unique_lock<std::mutex> guard(st.lock);
  st.changed.wait(guard, [&] {
    return data->abandon.load(std::memory_order_acquire) ||
           FramesReady(st, data->total, first, last, loop);
  });
}

bool ReadSoundDataInOrder(const SoundData* data, const std::atomic<bool>& stop,
                          void (*take)(const float* frames, std::int64_t begin, std::int64_t end,
                                       void* context),
                          void* context) {
  if (data->samples) {
    take(data->samples.get(), 0, data->total, context);
    return true;
  }
  Decoder d;
  if (!OpenDecoder(&d, data->fd, data->fileSize)) return false;
  d.rate = data->rate;
  d.channels = data->channels;
  std::vector<float> chunk(static_cast<std::size_t>(kInOrderChunkFrames) * data->channels);
  bool more = true;
  for (std::int64_t begin = 0; begin < data->total; begin += kInOrderChunkFrames) {
    if (stop.load(std::memory_order_relaxed)) return false;
    Target t{chunk.data(), begin, std::min(begin + kInOrderChunkFrames, data->total), begin,
             data->channels};
    // What the stream did not give is silence, as the cache gives it.
    if (more) more = DecodeInto(&d, &t);
    FillSilence(&t, t.end);
    take(chunk.data(), t.begin, t.end, context);
  }
  return true;
}

void WaitForSoundDecoders() {
  std::unique_lock<std::mutex> guard(workersLock);
  workersDone.wait(guard, [] { return workerCount == 0; });
}

}  // namespace kit::detail

namespace kit {

bool ReadSoundFileFacts(const char* path, SoundFileFacts* facts, std::string* problem) {
  *facts = SoundFileFacts{};
  const int fd = detail::OpenDataFile(path);
  if (fd < 0) {
    *problem = "it cannot be opened as a file";
    return false;
  }
  struct stat st {};
  const std::int64_t end = ::fstat(fd, &st) == 0 ? detail::EndOfLastPage(fd, st.st_size) : -1;
  if (end < 0) {
    ::close(fd);
    *problem = "its last bytes hold no Ogg page";
    return false;
  }
  bool opened = false;
  {
    detail::Decoder d;
    opened = detail::OpenDecoder(&d, fd, end);
    if (opened) {
      const vorbis_info* info = ov_info(&d.file, -1);
      facts->rate = info != nullptr ? static_cast<int>(info->rate) : 0;
      facts->channels = info != nullptr ? info->channels : 0;
      facts->frames = ov_pcm_total(&d.file, -1);
      float** pcm = nullptr;
      int section = 0;
      facts->firstFramesDecode = ov_read_float(&d.file, &pcm, 1024, &section) > 0;
    }
  }
  ::close(fd);
  if (!opened) *problem = "it is not an Ogg Vorbis file";
  return opened;
}

}  // namespace kit
