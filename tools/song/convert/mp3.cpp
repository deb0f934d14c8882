// mp3.cpp -- MP3 music through libmpg123, gapless: the encoder's delay and padding that a LAME
// or Xing header records are cut, so the first sample is the first sample the encoder was given
#include <mpg123.h>
#include <unistd.h>

#include <cstring>

#include "song.h"

namespace songtool {
namespace {

constexpr std::size_t kReadBytes = 1 << 16;

struct Mpg {
  mpg123_handle* handle = nullptr;
  int fd = -1;
  ~Mpg() {
    if (handle != nullptr) {
      mpg123_close(handle);
      mpg123_delete(handle);
    }
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

bool LooksLikeMp3(const std::string& path) {
  // Opened as every read of the tool is: a pipe or device in the file's place is never waited on.
  std::string why;
  const int fd = OpenForReading(path, &why);
  if (fd < 0) return false;
  unsigned char h[4] = {};
  const bool read = ::read(fd, h, 4) == 4;
  ::close(fd);
  if (!read) return false;
  if (std::memcmp(h, "ID3", 3) == 0) return true;
  // A frame header: the sync bits, then a layer that is not 0 ("reserved").
  return h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && (h[1] & 0x06) != 0;
}

bool ReadMp3File(const std::string& path, Audio* out, std::string* error) {
  *out = Audio{};
  static const bool initialised = mpg123_init() == MPG123_OK;
  if (!initialised) {
    *error = "the MP3 decoder cannot start";
    return false;
  }
  Mpg m;
  int code = 0;
  m.handle = mpg123_new(nullptr, &code);
  if (m.handle == nullptr) {
    *error = std::string("the MP3 decoder cannot start (") + mpg123_plain_strerror(code) + ")";
    return false;
  }
  mpg123_param(m.handle, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
  mpg123_format_none(m.handle);
  const long* rates = nullptr;
  std::size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (std::size_t i = 0; i < rateCount; i++) {
    mpg123_format(m.handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }
  std::string why;
  m.fd = OpenForReading(path, &why);
  if (m.fd < 0) {
    *error = "cannot be read (" + why + ")";
    return false;
  }
  if (mpg123_open_fd(m.handle, m.fd) != MPG123_OK) {
    *error = std::string("not an MP3 file that can be read (") + mpg123_strerror(m.handle) + ")";
    return false;
  }
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(m.handle, &rate, &channels, &encoding) != MPG123_OK || channels < 1) {
    *error = std::string("not an MP3 file that can be read (") + mpg123_strerror(m.handle) + ")";
    return false;
  }
  // The format is fixed from here on: a later frame of another rate would be resampled wrong.
  mpg123_format_none(m.handle);
  mpg123_format(m.handle, rate, channels, MPG123_ENC_FLOAT_32);
  out->rate = static_cast<int>(rate);
  out->channels = channels;
  // MP3 headers seldom give a trustworthy length, so the limit is kept while decoding.
  const std::size_t longest =
      static_cast<std::size_t>(kLongestMusicSeconds * static_cast<double>(rate)) * channels;
  std::vector<unsigned char> buffer(kReadBytes);
  int status = MPG123_OK;
  int damaged = 0;
  while (true) {
    std::size_t done = 0;
    status = mpg123_read(m.handle, buffer.data(), buffer.size(), &done);
    std::size_t floats = done / sizeof(float);
    std::size_t at = out->samples.size();
    out->samples.resize(at + floats);
    std::memcpy(out->samples.data() + at, buffer.data(), floats * sizeof(float));
    if (out->samples.size() > longest) {
      *error = "longer than 30 minutes";
      *out = Audio{};
      return false;
    }
    if (status == MPG123_DONE) break;
    if (status == MPG123_NEW_FORMAT || status == MPG123_OK) continue;
    // A damaged frame is skipped as players skip it; a stream of nothing else ends the read.
    if (++damaged > 1000 || done == 0) break;
  }
  out->frames = static_cast<std::int64_t>(out->samples.size()) / channels;
  if (out->frames == 0) {
    *error = std::string("its MP3 data cannot be decoded (") + mpg123_strerror(m.handle) + ")";
    return false;
  }
  return true;
}

}  // namespace songtool
