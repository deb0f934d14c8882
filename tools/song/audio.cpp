// audio.cpp -- reads sound files (libsndfile), resamples them (libsoxr), encodes Ogg Vorbis
// (libvorbisenc) and hands their samples to the beat finder
#include <sndfile.h>
#include <soxr.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "beat.h"
#include "song.h"

namespace songtool {
namespace {

constexpr int kMinRate = 8000;
constexpr int kMaxRate = 192000;
constexpr int kMaxOutputChannels = 2;
constexpr sf_count_t kReadChunk = 4096;
constexpr int kEncodeChunk = 4096;
constexpr int kOggSerial = 0x4B53;

void Downmix(const float* in, int channels, int outChannels, sf_count_t frames, float* out) {
  for (sf_count_t f = 0; f < frames; f++) {
    if (channels <= kMaxOutputChannels) {
      for (int c = 0; c < channels; c++) out[f * outChannels + c] = in[f * channels + c];
      continue;
    }
    // More than stereo: the even channels to the left, the odd to the right.
    float left = 0, right = 0;
    for (int c = 0; c < channels; c++) (c % 2 == 0 ? left : right) += in[f * channels + c];
    out[f * outChannels] = left / static_cast<float>((channels + 1) / 2);
    out[f * outChannels + 1] = right / static_cast<float>(channels / 2);
  }
}

float Fade(std::int64_t i, std::int64_t count, double fadeIn, double fadeOut, int rate) {
  double in = fadeIn * rate, out = fadeOut * rate;
  double g = 1.0;
  if (in > 0 && i < in) g = std::min(g, static_cast<double>(i) / in);
  if (out > 0 && count - i < out) g = std::min(g, static_cast<double>(count - i) / out);
  return static_cast<float>(g * g);
}

void TakePages(ogg_stream_state* stream, bool flush, std::string* bytes) {
  ogg_page page;
  while (flush ? ogg_stream_flush(stream, &page) : ogg_stream_pageout(stream, &page)) {
    bytes->append(reinterpret_cast<const char*>(page.header), page.header_len);
    bytes->append(reinterpret_cast<const char*>(page.body), page.body_len);
  }
}

}  // namespace

bool ReadAudioFile(const std::string& path, Audio* out, std::string* error) {
  if (LooksLikeMp3(path)) return ReadMp3File(path, out, error);
  *out = Audio{};
  SF_INFO info;
  std::memset(&info, 0, sizeof info);
  std::string why;
  const int fd = OpenForReading(path, &why);
  if (fd < 0) {
    *error = "cannot be read (" + why + ")";
    return false;
  }
  SNDFILE* file = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (file == nullptr) {
    *error = std::string("not a sound file that can be read (") + sf_strerror(nullptr) + ")";
    return false;
  }
  if (info.channels < 1 || info.samplerate < kMinRate || info.samplerate > kMaxRate) {
    sf_close(file);
    *error = "a sound of " + std::to_string(info.channels) + " channels at " +
             std::to_string(info.samplerate) + " Hz, which Ogg Vorbis cannot hold";
    return false;
  }
  // The length its header gives is known before a sample is decoded; decoding stops there too,
  // whatever the header said.
  const sf_count_t longest =
      static_cast<sf_count_t>(kLongestMusicSeconds * static_cast<double>(info.samplerate));
  if (info.frames > longest) {
    sf_close(file);
    *error = "longer than 30 minutes (" + std::to_string(info.frames / info.samplerate / 60) +
             " minutes)";
    return false;
  }
  out->rate = info.samplerate;
  out->channels = std::min(info.channels, kMaxOutputChannels);
  out->isOggVorbis = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG &&
                     (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS &&
                     info.channels <= kMaxOutputChannels;
  std::vector<float> chunk(static_cast<std::size_t>(kReadChunk) * info.channels);
  sf_count_t got = 0;
  sf_count_t decoded = 0;
  while ((got = sf_readf_float(file, chunk.data(), kReadChunk)) > 0) {
    decoded += got;
    if (decoded > longest) {
      sf_close(file);
      *out = Audio{};
      *error = "longer than 30 minutes";
      return false;
    }
    std::size_t at = out->samples.size();
    out->samples.resize(at + static_cast<std::size_t>(got) * out->channels);
    Downmix(chunk.data(), info.channels, out->channels, got, out->samples.data() + at);
  }
  bool failed = sf_error(file) != SF_ERR_NO_ERROR;
  sf_close(file);
  out->frames = static_cast<std::int64_t>(out->samples.size()) / out->channels;
  if (failed && out->frames == 0) {
    *error = "its sound data cannot be decoded";
    return false;
  }
  if (out->frames == 0) {
    *error = "it holds no sound";
    return false;
  }
  return true;
}

bool ResampleAudio(Audio* audio, int rate, std::string* error) {
  if (audio->rate == rate) return true;
  if (audio->channels < 1 || rate < kMinRate || rate > kMaxRate) {
    *error = "cannot resample " + std::to_string(audio->channels) + " channels to " +
             std::to_string(rate) + " Hz";
    return false;
  }
  const double ratio = static_cast<double>(rate) / audio->rate;
  const std::size_t outFrames =
      static_cast<std::size_t>(std::ceil(static_cast<double>(audio->frames) * ratio)) + 1;
  std::vector<float> out(outFrames * static_cast<std::size_t>(audio->channels));
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  std::size_t done = 0;
  soxr_error_t failure =
      soxr_oneshot(audio->rate, rate, static_cast<unsigned>(audio->channels), audio->samples.data(),
                   static_cast<std::size_t>(audio->frames), nullptr, out.data(), outFrames, &done,
                   &io, &quality, nullptr);
  if (failure != nullptr) {
    *error = std::string("the resampler failed (") + failure + ")";
    return false;
  }
  out.resize(done * static_cast<std::size_t>(audio->channels));
  audio->samples = std::move(out);
  audio->frames = static_cast<std::int64_t>(done);
  audio->rate = rate;
  // Re-encoded at the new rate, it is no longer the file as it came.
  audio->isOggVorbis = false;
  return true;
}

bool EncodeOgg(const Audio& audio, std::int64_t first, std::int64_t count, double fadeIn,
               double fadeOut, float quality, std::string* bytes, std::string* error) {
  bytes->clear();
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, audio.channels, audio.rate, quality) != 0) {
    vorbis_info_clear(&info);
    *error = "the Ogg Vorbis encoder refuses " + std::to_string(audio.channels) + " channels at " +
             std::to_string(audio.rate) + " Hz";
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "kestrune-song");
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, kOggSerial);
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  TakePages(&stream, true, bytes);

  std::int64_t done = 0;
  bool ended = false;
  while (!ended) {
    int n = static_cast<int>(std::min<std::int64_t>(kEncodeChunk, count - done));
    if (n <= 0) {
      vorbis_analysis_wrote(&dsp, 0);
      ended = true;
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, n);
      for (int i = 0; i < n; i++) {
        float g = Fade(done + i, count, fadeIn, fadeOut, audio.rate);
        const float* frame = audio.samples.data() + (first + done + i) * audio.channels;
        for (int c = 0; c < audio.channels; c++)
          buffer[c][i] = std::clamp(frame[c] * g, -1.0f, 1.0f);
      }
      vorbis_analysis_wrote(&dsp, n);
      done += n;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        TakePages(&stream, false, bytes);
      }
    }
  }
  TakePages(&stream, true, bytes);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return true;
}

std::vector<float> OnsetEnvelope(const Audio& audio, double topHz) {
  return beat::OnsetStrength(audio.samples.data(), audio.frames, audio.channels, audio.rate, topHz);
}

}  // namespace songtool
