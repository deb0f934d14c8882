// keysounds.cpp -- a keysounded chart's music: every sound decoded and resampled once, then
// mixed at its times into one stereo track, so that the song plays as its maker heard it
#include <algorithm>
#include <cmath>

#include "convert.h"

namespace songtool {
namespace {

// A keysound longer than this is cut: no single sample of a chart is a whole song.
constexpr double kLongestSoundSeconds = 30 * 60;
constexpr double kTrailSeconds = 1.0;

struct Decoded {
  bool ok = false;
  std::vector<float> stereo;  // at kSongRate
  std::int64_t frames = 0;
};

bool Decode(const std::string& path, Decoded* d, std::string* error) {
  Audio a;
  if (!ReadAudioFile(path, &a, error) || !ResampleAudio(&a, kSongRate, error)) return false;
  std::int64_t frames =
      std::min<std::int64_t>(a.frames, static_cast<std::int64_t>(kLongestSoundSeconds * kSongRate));
  d->stereo.resize(static_cast<std::size_t>(frames) * 2);
  for (std::int64_t f = 0; f < frames; f++) {
    float l = a.samples[f * a.channels];
    float r = a.channels > 1 ? a.samples[f * a.channels + 1] : l;
    d->stereo[f * 2] = l;
    d->stereo[f * 2 + 1] = r;
  }
  d->frames = frames;
  d->ok = true;
  return true;
}

}  // namespace

bool RenderKeysounds(const SourceSong& song, const SourceChart& chart, Audio* out,
                     std::vector<std::string>* report, std::string* error) {
  std::vector<Decoded> sounds(song.sounds.size());
  std::vector<bool> used(song.sounds.size(), false);
  for (const SoundEvent& e : chart.soundEvents) {
    if (e.sound >= 0 && e.sound < static_cast<int>(used.size())) used[e.sound] = true;
  }
  int missing = 0, damaged = 0, decoded = 0;
  std::string firstMissing, firstDamaged;
  for (std::size_t i = 0; i < sounds.size(); i++) {
    if (!used[i]) continue;
    if (song.sounds[i].empty() || !IsFile(song.sounds[i])) {
      if (missing++ == 0) firstMissing = song.sounds[i];
      continue;
    }
    std::string why;
    if (!Decode(song.sounds[i], &sounds[i], &why)) {
      if (damaged++ == 0) firstDamaged = BaseName(song.sounds[i]) + " (" + why + ")";
      continue;
    }
    decoded++;
  }
  if (missing > 0) {
    report->push_back("  keysounds: " + std::to_string(missing) + " named files are missing" +
                      (firstMissing.empty() ? "" : ", the first " + BaseName(firstMissing)));
  }
  if (damaged > 0) {
    report->push_back("  keysounds: " + std::to_string(damaged) +
                      " files cannot be decoded, the first " + firstDamaged);
  }
  if (decoded == 0) {
    *error = "none of the chart's " + std::to_string(song.sounds.size()) +
             " keysound files can be read, so there is no music";
    return false;
  }
  std::int64_t total = 0;
  for (const SoundEvent& e : chart.soundEvents) {
    if (e.sound < 0 || e.sound >= static_cast<int>(sounds.size()) || !sounds[e.sound].ok) continue;
    std::int64_t at = static_cast<std::int64_t>(std::llround(e.ms * kSongRate / 1000.0));
    std::int64_t length = sounds[e.sound].frames;
    if (e.cutMs >= 0)
      length = std::min<std::int64_t>(length, std::llround((e.cutMs - e.ms) * kSongRate / 1000.0));
    total = std::max(total, at + length);
  }
  total = std::min<std::int64_t>(total + static_cast<std::int64_t>(kTrailSeconds * kSongRate),
                                 static_cast<std::int64_t>(kLongestSoundSeconds * kSongRate));
  *out = Audio{};
  out->rate = kSongRate;
  out->channels = 2;
  out->frames = std::max<std::int64_t>(total, 1);
  out->samples.assign(static_cast<std::size_t>(out->frames) * 2, 0.0f);
  for (const SoundEvent& e : chart.soundEvents) {
    if (e.sound < 0 || e.sound >= static_cast<int>(sounds.size()) || !sounds[e.sound].ok) continue;
    const Decoded& d = sounds[e.sound];
    float gain = e.sound < static_cast<int>(song.soundVolume.size())
                     ? static_cast<float>(song.soundVolume[e.sound])
                     : 1.0f;
    std::int64_t at = std::llround(e.ms * kSongRate / 1000.0);
    std::int64_t from = std::max<std::int64_t>(0, std::llround(e.offsetMs * kSongRate / 1000.0));
    std::int64_t length = d.frames - from;
    if (e.cutMs >= 0)
      length = std::min<std::int64_t>(length, std::llround((e.cutMs - e.ms) * kSongRate / 1000.0));
    for (std::int64_t f = 0; f < length; f++) {
      std::int64_t to = at + f;
      if (to < 0) continue;
      if (to >= out->frames) break;
      out->samples[to * 2] += d.stereo[(from + f) * 2] * gain;
      out->samples[to * 2 + 1] += d.stereo[(from + f) * 2 + 1] * gain;
    }
  }
  // Many sounds at once may add up past full scale: the whole track is turned down to fit.
  float peak = 0;
  for (float s : out->samples) peak = std::max(peak, std::fabs(s));
  if (peak > 1.0f) {
    for (float& s : out->samples) s /= peak;
    char line[128];
    std::snprintf(line, sizeof line, "  keysounds: mixed %.1f dB down so that their sum fits",
                  20.0 * std::log10(peak));
    report->push_back(line);
  }
  report->push_back("  keysounds: " + std::to_string(decoded) + " sounds placed " +
                    std::to_string(chart.soundEvents.size()) + " times");
  return true;
}

}  // namespace songtool
