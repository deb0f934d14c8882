// stretch.cpp -- a sound played faster or slower at its own pitch: Rubber Band's real-time
// stretcher fed from the sound's frames a block at a time, its output queued for the mixer
#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "internal.h"

namespace kit::detail {

namespace {

using RubberBand::RubberBandStretcher;

// The most frames handed to the stretcher at once; it asks for about a window's hop.
constexpr int kFeedFrames = 2048;
// Stretched frames the queue holds: at a quarter of the speed a fed block comes out four times
// as long, with the stretcher's own output on top.
constexpr int kQueueFrames = 32768;
// Stretched frames kept behind the mixer's read position, for its resampling kernel.
constexpr std::int64_t kHistoryFrames = 96;
// Frames past the mixer's read position the queue is filled to before a block is mixed.
constexpr std::int64_t kKernelAhead = 96;
constexpr int kMaxChannels = 2;
// The queue's length for the mixer until the stretcher is done: beyond any position it reaches,
// and small enough to stay within 32.32.
constexpr std::int64_t kEndless = std::int64_t{1} << 30;
constexpr std::int64_t kOne = std::int64_t{1} << kPositionShift;
constexpr std::int64_t kBlockMask = (std::int64_t{1} << kStreamBlockShift) - 1;

// The faster engine: its cost stays a small part of a core at any rate, on the machines the
// game plays on beside a software renderer. Channels together keep a stereo picture in place.
constexpr RubberBandStretcher::Options kOptions =
    RubberBandStretcher::OptionProcessRealTime | RubberBandStretcher::OptionEngineFaster |
    RubberBandStretcher::OptionThreadingNever | RubberBandStretcher::OptionChannelsTogether;

}  // namespace

struct Stretch {
  std::unique_ptr<RubberBandStretcher> stretcher;
  int channels = 1;
  // Source frames a stretched frame stands for: the play rate over the sound's own.
  int playRate = 1;
  int ownRate = 1;
  std::int64_t startFrame = 0;  // the source frame the first stretched frame stands for
  std::int64_t feedFrame = 0;   // the next source frame to feed, loops unwrapped
  std::int64_t padLeft = 0;     // silent frames still to feed ahead of the source
  std::int64_t dropLeft = 0;    // stretched frames still to throw away (the stretcher's delay)
  bool fedLast = false;         // the source's last frame went in
  bool drained = false;         // and everything the stretcher had came out
  // Stretched frames, interleaved, from queue frame 0; the mixer reads them at its own position.
  std::vector<float> queue;
  std::int64_t queued = 0;
  std::int64_t queueBase = 0;  // stretched frames dropped from the queue's front so far
  MixVoice mix;                // its position in 32.32 queue frames
  std::vector<float> channelIn[kMaxChannels];
  std::vector<float> channelOut[kMaxChannels];
};

Stretch* CreateStretch(int ownRate, int channels) {
  auto* st = new Stretch;
  st->channels = std::clamp(channels, 1, kMaxChannels);
  st->ownRate = std::max(1, ownRate);
  st->playRate = st->ownRate;
  st->stretcher = std::make_unique<RubberBandStretcher>(static_cast<std::size_t>(st->ownRate),
                                                        st->channels, kOptions, 1.0, 1.0);
  st->stretcher->setMaxProcessSize(kFeedFrames);
  st->queue.assign(static_cast<std::size_t>(kQueueFrames) * st->channels, 0.0f);
  for (int c = 0; c < st->channels; ++c) {
    st->channelIn[c].assign(kFeedFrames, 0.0f);
    st->channelOut[c].assign(kQueueFrames, 0.0f);
  }
  return st;
}

void FreeStretch(Stretch* stretch) { delete stretch; }

void RestartStretch(Stretch* st, std::int64_t from, int playRate, float gain) {
  st->playRate = std::max(1, playRate);
  st->stretcher->reset();
  st->stretcher->setTimeRatio(static_cast<double>(st->ownRate) / st->playRate);
  // Silence ahead of the source and the same delay cut from the output: stretched frame 0 then
  // stands for source frame `from` exactly.
  st->padLeft = static_cast<std::int64_t>(st->stretcher->getPreferredStartPad());
  st->dropLeft = static_cast<std::int64_t>(st->stretcher->getStartDelay());
  st->startFrame = from;
  st->feedFrame = from;
  st->fedLast = false;
  st->drained = false;
  st->queued = 0;
  st->queueBase = 0;
  st->mix = MixVoice{0, gain};
}

std::int64_t StretchFeedFrame(const Stretch* st) { return st->feedFrame; }

std::int64_t StretchedToSource(const Stretch* st, std::int64_t stretched) {
  // 32.32 stretched frames times a rate ratio: wider than 64 bits on the way.
  const __int128 scaled = static_cast<__int128>(stretched) * st->playRate / st->ownRate;
  return (st->startFrame << kPositionShift) + static_cast<std::int64_t>(scaled);
}

std::int64_t StretchPosition(const Stretch* st) {
  return StretchedToSource(st, (st->queueBase << kPositionShift) + st->mix.position);
}

namespace {

// Copies `count` source frames from `at` (wrapped round when looping) into the per-channel
// buffers; false when any of them is not decoded yet.
bool ReadSource(Stretch* st, const MixSource& source, bool loop, std::int64_t at, int count) {
  const std::int64_t length = source.length;
  if (source.blocks != nullptr) {
    if (!StreamFramesReady(source.blocks, length, at, at + count - 1, loop)) return false;
  } else if (!source.complete && at + count > source.decoded) {
    return false;
  }
  for (int i = 0; i < count; ++i) {
    std::int64_t j = at + i;
    if (loop) j %= length;
    const float* f = nullptr;
    if (j < length && j < source.decoded) {
      f = source.blocks != nullptr
              ? source.blocks[j >> kStreamBlockShift] + (j & kBlockMask) * source.channels
              : source.samples + j * source.channels;
    }
    for (int c = 0; c < st->channels; ++c) {
      st->channelIn[c][i] = f == nullptr ? 0.0f : f[std::min(c, source.channels - 1)];
    }
  }
  return true;
}

// Takes what the stretcher has made into the queue, the start delay thrown away first.
void TakeOutput(Stretch* st) {
  RubberBandStretcher& rb = *st->stretcher;
  for (;;) {
    const int available = rb.available();
    if (available < 0) {
      st->drained = true;
      return;
    }
    const std::int64_t room = kQueueFrames - st->queued;
    if (available == 0 || room <= 0) return;
    const std::int64_t want = st->dropLeft > 0 ? std::min<std::int64_t>(available, kQueueFrames)
                                               : std::min<std::int64_t>(available, room);
    float* outs[kMaxChannels] = {};
    for (int c = 0; c < st->channels; ++c) outs[c] = st->channelOut[c].data();
    const auto got = static_cast<std::int64_t>(rb.retrieve(outs, static_cast<std::size_t>(want)));
    const std::int64_t dropped = std::min(st->dropLeft, got);
    st->dropLeft -= dropped;
    float* to = st->queue.data() + st->queued * st->channels;
    for (std::int64_t i = dropped; i < got; ++i) {
      for (int c = 0; c < st->channels; ++c) *to++ = st->channelOut[c][i];
    }
    st->queued += got - dropped;
    if (got <= 0) return;
  }
}

// Feeds the stretcher until the queue holds `wanted` frames, the source runs out or its next
// frames are not decoded yet (the voice then stands still, as a plain one does).
void FillQueue(Stretch* st, const MixSource& source, bool loop, std::int64_t wanted) {
  RubberBandStretcher& rb = *st->stretcher;
  const std::int64_t length = source.length;
  while (st->queued < wanted && !st->drained) {
    TakeOutput(st);
    if (st->queued >= wanted || st->drained) return;
    if (st->fedLast) {
      // Everything went in; what is left comes out as the stretcher finishes.
      if (rb.available() == 0) {
        st->drained = true;
        return;
      }
      continue;
    }
    const int asked = static_cast<int>(std::min<std::size_t>(rb.getSamplesRequired(), kFeedFrames));
    int count = std::max(asked, 64);
    const float* ins[kMaxChannels] = {};
    for (int c = 0; c < st->channels; ++c) ins[c] = st->channelIn[c].data();
    if (st->padLeft > 0) {
      count = static_cast<int>(std::min<std::int64_t>(count, st->padLeft));
      for (int c = 0; c < st->channels; ++c) {
        std::fill(st->channelIn[c].begin(), st->channelIn[c].begin() + count, 0.0f);
      }
      rb.process(ins, static_cast<std::size_t>(count), false);
      st->padLeft -= count;
      continue;
    }
    bool last = false;
    if (!loop) {
      const std::int64_t left = length - st->feedFrame;
      if (left <= count) {
        count = static_cast<int>(std::max<std::int64_t>(left, 0));
        last = true;
      }
    }
    if (count > 0 && !ReadSource(st, source, loop, st->feedFrame, count)) return;
    rb.process(ins, static_cast<std::size_t>(count), last);
    st->feedFrame += count;
    st->fedLast = last;
  }
}

// Lets go of the queued frames the mixer has passed, but for its kernel's reach behind.
void DropPassed(Stretch* st) {
  const std::int64_t passed = (st->mix.position >> kPositionShift) - kHistoryFrames;
  if (passed <= 0) return;
  const std::int64_t keep = st->queued - passed;
  std::memmove(st->queue.data(), st->queue.data() + passed * st->channels,
               static_cast<std::size_t>(keep * st->channels) * sizeof(float));
  st->queued = keep;
  st->queueBase += passed;
  st->mix.position -= passed << kPositionShift;
}

}  // namespace

MixResult MixStretched(Stretch* st, const MixSource& source, bool loop, std::int64_t step,
                       float gainTarget, std::int64_t* position, float* stereo, int frames) {
  MixResult result;
  if (source.length <= 0) {
    if (!loop) result.endFrame = 0;
    return result;
  }
  const std::int64_t reach = ((st->mix.position + step * frames) >> kPositionShift) + kKernelAhead;
  FillQueue(st, source, loop, std::min<std::int64_t>(reach, kQueueFrames));
  MixSource queue;
  queue.samples = st->queue.data();
  queue.channels = st->channels;
  queue.decoded = st->queued;
  // Until the stretcher is done the queue has no end: the mixer stands still where it runs dry.
  queue.complete = st->drained;
  queue.length = st->drained ? st->queued : kEndless;
  const std::int64_t before = StretchPosition(st);
  const MixResult r = MixVoiceInto(queue, false, step, gainTarget, &st->mix, stereo, frames);
  const std::int64_t after = StretchPosition(st);
  DropPassed(st);
  result.advanced = after - before;
  result.endFrame = r.endFrame;
  const std::int64_t end = source.length << kPositionShift;
  *position = loop ? after % end : std::min(after, end);
  if (r.endFrame >= 0) *position = loop ? *position : end;
  return result;
}

}  // namespace kit::detail
