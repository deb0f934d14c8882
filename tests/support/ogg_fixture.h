// ogg_fixture.h -- Ogg Vorbis files made by the tests themselves, so no sound file is checked in.
#pragma once

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Encodes interleaved float samples as Ogg Vorbis; empty when the encoder refuses the format.
inline std::string EncodeOgg(const std::vector<float>& pcm, int rate, int channels, float quality) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  std::string out;
  ogg_page page;
  bool ended = false;
  // Moves finished pages from the stream into the output. Pageout yields a page only once enough
  // data has gathered or the stream ends; flush forces out whatever is waiting. The page that
  // carries the end mark is what stops the main loop.
  auto take = [&](bool flushAll) {
    while (flushAll ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      out.append(reinterpret_cast<const char*>(page.header), page.header_len);
      out.append(reinterpret_cast<const char*>(page.body), page.body_len);
      if (ogg_page_eos(&page)) ended = true;
    }
  };
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // Flushing here makes the first audio packet start on a new page, as the Vorbis mapping for Ogg
  // requires.
  take(true);
  // Samples per channel; an incomplete last frame is dropped.
  const long frames = static_cast<long>(pcm.size()) / channels;
  constexpr long kChunk = 4096;
  // With 10000 frames the passes submit 4096, 4096 and 1808, and then a pass with n = 0 ends the
  // input.
  for (long at = 0; !ended;) {
    const long n = std::min(kChunk, frames - at);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (long i = 0; i < n; ++i) {
        for (int c = 0; c < channels; ++c) buffer[c][i] = pcm[(at + i) * channels + c];
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      at += n;
    } else {
      // A count of zero tells the encoder that the input is over, so it marks its last packet as
      // the end of the stream.
      vorbis_analysis_wrote(&dsp, 0);
    }
    bool produced = false;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        take(false);
        produced = true;
      }
    }
    // Keeps the loop finite if the input is used up and no packet comes out to bring the end mark.
    if (n <= 0 && !produced) break;
  }
  take(true);
  // The block and the encoder state refer to info, so info is cleared last.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// A mono sine tone at 44 100 Hz.
inline std::string OggTone(float hz, float seconds) {
  const int frames = static_cast<int>(seconds * 44100);
  std::vector<float> pcm(frames);
  // The factor 6.2831853 is one full turn, so 441 Hz repeats every 100 samples.
  for (int k = 0; k < frames; ++k) pcm[k] = 0.3f * std::sin(6.2831853f * hz * k / 44100);
  return EncodeOgg(pcm, 44100, 1, 0.1f);
}
