// synth.cpp -- the instruments, the reverb, loop folding and the Ogg Vorbis writer
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "assetgen.h"

namespace assetgen {

// Equal temperament around pitch 69 at 440 Hz: twelve steps double the frequency, so 81 gives 880
// Hz.
double MidiHz(double pitch) { return 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0); }

namespace {

// Band-limited step correction for the saw and square oscillators.
double PolyBlep(double t, double dt) {
  // Just after the step the correction runs from -1 at t = 0 up to 0 at t = dt. Just before it,
  // the second branch runs from 0 to 1. Elsewhere the waveform is left alone.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Phase is kept in cycles from 0 up to 1. A single subtraction is enough to wrap it as long as hz
// stays below kRate.
struct Saw {
  double phase = 0;
  double Step(double hz) {
    double dt = hz / kRate;
    double v = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    return v;
  }
};

struct Square {
  double phase = 0;
  double Step(double hz, double width) {
    double dt = hz / kRate;
    double v = phase < width ? 1.0 : -1.0;
    v += PolyBlep(phase, dt);
    // Moves the falling edge, at phase = width, to 0 so the same correction fits it. It is
    // subtracted because this edge goes down while the one at phase 0 goes up.
    double shifted = phase - width;
    if (shifted < 0) shifted += 1.0;
    v -= PolyBlep(shifted, dt);
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    return v;
  }
};

// Chamberlin state-variable filter; stable for the cut-offs used here (below about 7 kHz).
struct Svf {
  // This state carries over from sample to sample, and each call to Low, High or Band advances it
  // by one. A filter therefore serves one signal, called once per sample; stereo voices need two.
  double low = 0, band = 0;
  double Low(double in, double cutoff, double q) {
    double f = 2.0 * std::sin(M_PI * std::min(cutoff, 7000.0) / kRate);
    // The order matters: low uses the previous band, high uses the new low, and band then uses the
    // new high. A smaller q means less damping and a stronger resonance.
    low += f * band;
    double high = in - low - q * band;
    band += f * high;
    return low;
  }
  double High(double in, double cutoff, double q) {
    double f = 2.0 * std::sin(M_PI * std::min(cutoff, 7000.0) / kRate);
    low += f * band;
    double high = in - low - q * band;
    band += f * high;
    return high;
  }
  double Band(double in, double cutoff, double q) {
    // Called only to advance the state; its low-pass result is dropped and the band output is read
    // instead.
    Low(in, cutoff, q);
    return band;
  }
};

double Noise(Rng& rng) { return rng.Uniform() * 2.0 - 1.0; }

// Attack, hold for the note's length, exponential release.
double Envelope(double t, double attack, double length, double release) {
  // The attack is tested first, so a note shorter than its attack keeps rising until the attack
  // ends, then drops into the release curve.
  if (t < attack) return t / attack;
  if (t < length) return 1.0;
  // The level falls to about 37% after each release time. The bass, with 0.05 s, is down to about
  // 5% when its 0.15 s tail ends.
  return std::exp(-(t - length) / release);
}

// A tail that is too short cuts the sound off audibly, so it has to suit the decay used for that
// voice in RenderNote.
struct VoiceShape {
  double tail;  // seconds rendered after the note's length
  double send;  // share sent to the reverb
};

VoiceShape ShapeOf(Voice voice) {
  switch (voice) {
    case Voice::Kick:
      return {0.5, 0.04};
    case Voice::Snare:
      return {0.35, 0.22};
    case Voice::Clap:
      return {0.35, 0.3};
    case Voice::HatClosed:
      return {0.1, 0.08};
    case Voice::HatOpen:
      return {0.45, 0.12};
    case Voice::Crash:
      return {2.4, 0.25};
    case Voice::Bass:
      return {0.15, 0.0};
    case Voice::Pad:
      return {0.9, 0.45};
    case Voice::Pluck:
      return {1.2, 0.35};
    case Voice::Bell:
      return {1.6, 0.38};
    case Voice::Lead:
      return {0.25, 0.3};
    case Voice::Chime:
      return {2.5, 0.5};
  }
  return {0.5, 0.2};
}

}  // namespace

// Adds one note into both buffers without clearing them, so notes mix in any order. Times are in
// seconds. Oscillators, filters and noise start afresh on each call and nothing carries over
// between notes.
void RenderNote(Track& dry, Track& send, Voice voice, const NoteEvent& note, uint32_t seed) {
  VoiceShape shape = ShapeOf(voice);
  long first = std::lround(note.start * kRate);
  long count = std::lround((note.length + shape.tail) * kRate);
  // A note with a negative start is moved to frame 0 whole; its beginning is not cut off.
  if (first < 0) first = 0;
  Rng rng(seed);
  double hz = MidiHz(note.pitch);
  double len = note.length;
  Saw saw[3];
  Square square[2];
  Svf filter[2];
  double fmPhase = 0, carrierPhase = 0, sinePhase = 0;
  // Karplus-Strong string for the pluck
  std::vector<double> string;
  size_t stringPos = 0;
  if (voice == Voice::Pluck) {
    // The string holds one period of the pitch, so its length sets the note. The minimum of two
    // keeps the averaging below working on two different samples.
    string.resize(std::max<size_t>(2, static_cast<size_t>(kRate / hz)));
    for (double& s : string) s = Noise(rng);
  }
  // Equal-power panning, for pan from -1 to 1; a value outside that range would take the root of a
  // negative number. At the centre both gains are 0.707, which the factor 1.414 below brings back
  // to 1.
  float panL = static_cast<float>(std::sqrt(0.5 * (1.0 - note.pan)));
  float panR = static_cast<float>(std::sqrt(0.5 * (1.0 + note.pan)));
  for (long i = 0; i < count; i++) {
    size_t at = static_cast<size_t>(first + i);
    if (at >= dry.Frames()) break;
    double t = static_cast<double>(i) / kRate;
    double l = 0, r = 0;
    switch (voice) {
      case Voice::Kick: {
        // The pitch drops from 166 Hz towards 46 Hz. Phase is summed step by step because the
        // frequency changes; sin(f * t) would give the wrong pitch during the sweep.
        double f = 46.0 + 120.0 * std::exp(-t * 28.0);
        sinePhase += f / kRate;
        double v = std::sin(2 * M_PI * sinePhase) * std::exp(-t * 6.5);
        if (t < 0.004) v += Noise(rng) * 0.5 * (1.0 - t / 0.004);
        l = r = std::tanh(v * 1.4) * 0.9;
        break;
      }
      case Voice::Snare: {
        sinePhase += 190.0 / kRate;
        double tone = std::sin(2 * M_PI * sinePhase) * std::exp(-t * 22.0) * 0.45;
        double n = filter[0].High(Noise(rng), 1200, 0.7) * std::exp(-t * 13.0) * 0.55;
        l = r = tone + n;
        break;
      }
      case Voice::Clap: {
        double burst = 0;
        // Three bursts start 11 ms apart, and the last decays more slowly to form the body of the
        // clap.
        for (int k = 0; k < 3; k++) {
          double tk = t - k * 0.011;
          if (tk >= 0) burst += std::exp(-tk * (k == 2 ? 16.0 : 90.0));
        }
        l = r = filter[0].Band(Noise(rng), 1400, 0.6) * burst * 0.9;
        break;
      }
      case Voice::HatClosed:
      case Voice::HatOpen: {
        double decay = voice == Voice::HatClosed ? 55.0 : 8.0;
        // Two high-pass filters in series cut the low noise more steeply than one; each needs its
        // own state.
        double n = filter[0].High(filter[1].High(Noise(rng), 6000, 0.5), 7000, 0.5);
        l = r = n * std::exp(-t * decay) * 0.5;
        break;
      }
      case Voice::Crash: {
        double n = filter[0].High(Noise(rng), 4500, 0.4);
        // Left and right draw separate noise, which makes the cymbal wide where the other drums
        // are mono.
        l = n * std::exp(-t * 1.9) * 0.45;
        r = filter[1].High(Noise(rng), 4500, 0.4) * std::exp(-t * 1.9) * 0.45;
        break;
      }
      case Voice::Bass: {
        double env = Envelope(t, 0.004, len, 0.05);
        double raw = saw[0].Step(hz) * 0.6 + std::sin(2 * M_PI * hz * t) * 0.7;
        // The filter closes from 1120 Hz towards 220 Hz, so each note starts bright and turns
        // dull.
        double cutoff = 220.0 + 900.0 * std::exp(-t * 9.0);
        l = r = filter[0].Low(raw, cutoff, 0.8) * env * 0.9;
        break;
      }
      case Voice::Pad: {
        double env = Envelope(t, 0.35, len, 0.45);
        // The left and right saws are detuned by 0.4% in opposite directions for width, and both
        // sides share a quieter saw an octave up.
        double a = saw[0].Step(hz * 0.996), b = saw[1].Step(hz * 1.004),
               c = saw[2].Step(hz * 2.002);
        double cutoff = 900.0 + 500.0 * std::sin(t * 1.3);
        l = filter[0].Low(a * 0.6 + c * 0.2, cutoff, 1.0) * env * 0.22;
        r = filter[1].Low(b * 0.6 + c * 0.2, cutoff, 1.0) * env * 0.22;
        break;
      }
      case Voice::Pluck: {
        double v = string[stringPos];
        size_t next = (stringPos + 1) % string.size();
        // Averaging neighbours dulls the string a little on every pass, and the factor 0.996
        // drains its energy, so the noise settles into a fading tone.
        string[stringPos] = 0.5 * (string[stringPos] + string[next]) * 0.996;
        stringPos = next;
        double env = t < len + 0.05 ? 1.0 : std::exp(-(t - len - 0.05) / 0.2);
        l = r = filter[0].Low(v, 3200, 1.0) * env * 0.45;
        break;
      }
      case Voice::Bell: {
        // two-operator FM: a soft electric-piano bell
        double index = 2.2 * std::exp(-t * 5.0) + 0.4;
        fmPhase += 2.0 * hz / kRate;
        carrierPhase += hz / kRate;
        double v = std::sin(2 * M_PI * carrierPhase + index * std::sin(2 * M_PI * fmPhase));
        double env = (t < 0.003 ? t / 0.003 : 1.0) * std::exp(-t * 1.6) *
                     (t < len ? 1.0 : std::exp(-(t - len) / 0.18));
        l = r = v * env * 0.45;
        break;
      }
      case Voice::Lead: {
        // Vibrato begins after 0.18 s and grows to 0.4% over a quarter second, so short notes stay
        // steady.
        double vib =
            1.0 +
            (t > 0.18 ? 0.004 * std::sin(2 * M_PI * 5.5 * t) * std::min(1.0, (t - 0.18) * 4) : 0.0);
        double env = Envelope(t, 0.012, len, 0.07);
        double a = square[0].Step(hz * vib * 0.998, 0.35), b = saw[0].Step(hz * vib * 1.003);
        double cutoff = 1400.0 + 2200.0 * std::exp(-t * 6.0);
        double v = filter[0].Low(a * 0.5 + b * 0.5, cutoff, 0.9);
        l = r = v * env * 0.3;
        break;
      }
      case Voice::Chime: {
        // The upper partials are not whole multiples of the pitch, which gives the metallic
        // colour, and they fade faster than the fundamental. The length does not shape this voice;
        // it only extends how long it is rendered.
        double v = std::sin(2 * M_PI * hz * t) +
                   0.5 * std::sin(2 * M_PI * hz * 2.76 * t) * std::exp(-t * 3.0) +
                   0.25 * std::sin(2 * M_PI * hz * 5.4 * t) * std::exp(-t * 6.0);
        double env = (t < 0.002 ? t / 0.002 : 1.0) * std::exp(-t * 1.8);
        l = r = v * env * 0.3;
        break;
      }
    }
    float vl = static_cast<float>(l * note.velocity) * panL * 1.41421356f;
    float vr = static_cast<float>(r * note.velocity) * panR * 1.41421356f;
    dry.left[at] += vl;
    dry.right[at] += vr;
    // The send is taken after velocity and pan, so the reverb follows both. Voices with a send of
    // 0, such as the bass, stay dry.
    if (shape.send > 0 && at < send.Frames()) {
      send.left[at] += vl * static_cast<float>(shape.send);
      send.right[at] += vr * static_cast<float>(shape.send);
    }
  }
}

namespace {

// The buffer is the delay, so it must be sized before Process, which divides by its length.
struct Comb {
  std::vector<float> buffer;
  size_t pos = 0;
  float store = 0;
  float Process(float in, float feedback, float damp) {
    float out = buffer[pos];
    // A low-pass in the feedback path: a higher damp makes the echoes lose their treble sooner.
    store = out * (1 - damp) + store * damp;
    buffer[pos] = in + store * feedback;
    pos = (pos + 1) % buffer.size();
    return out;
  }
};

struct Allpass {
  std::vector<float> buffer;
  size_t pos = 0;
  float Process(float in) {
    float buffered = buffer[pos];
    float out = -in + buffered;
    buffer[pos] = in + buffered * 0.5f;
    pos = (pos + 1) % buffer.size();
    return out;
  }
};

}  // namespace

// Adds the reverb of send on top of dry and keeps the length of dry, so the buffer must already
// have room for the tail.
void ApplyReverb(Track& dry, const Track& send, double roomSize, double wet) {
  // Freeverb's tunings, spread for the right channel.
  static const int kCombs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static const int kAllpasses[4] = {556, 441, 341, 225};
  for (int channel = 0; channel < 2; channel++) {
    int spread = channel == 0 ? 0 : 23;
    Comb combs[8];
    Allpass allpasses[4];
    for (int i = 0; i < 8; i++) combs[i].buffer.assign(kCombs[i] + spread, 0.f);
    for (int i = 0; i < 4; i++) allpasses[i].buffer.assign(kAllpasses[i] + spread, 0.f);
    const std::vector<float>& in = channel == 0 ? send.left : send.right;
    std::vector<float>& out = channel == 0 ? dry.left : dry.right;
    // A roomSize of 0.75 gives 0.91. The feedback must stay below 1 or the echoes would grow
    // instead of dying away.
    float feedback = static_cast<float>(0.7 + 0.28 * roomSize);
    for (size_t i = 0; i < out.size(); i++) {
      float x = (i < in.size() ? in[i] : 0.f) * 0.015f;
      float acc = 0;
      // The eight combs run in parallel on the same input and are summed; the allpasses then
      // follow in series and thicken the echoes.
      for (Comb& c : combs) acc += c.Process(x, feedback, 0.3f);
      for (Allpass& a : allpasses) acc = a.Process(acc);
      out[i] += acc * static_cast<float>(wet) * 3.0f;
    }
  }
}

// With 1000 loop frames, frame 1200 is added to frame 200. The remainder wraps tails longer than
// the loop as well, and loopFrames must not be 0. A shorter track is padded with silence.
void FoldLoop(Track& track, size_t loopFrames) {
  for (size_t i = loopFrames; i < track.Frames(); i++) {
    track.left[(i - loopFrames) % loopFrames] += track.left[i];
    track.right[(i - loopFrames) % loopFrames] += track.right[i];
  }
  track.left.resize(loopFrames);
  track.right.resize(loopFrames);
}

void SoftClip(Track& track, double drive) {
  // Scales the curve so that the loudest sample comes out at 1. With a drive of 1.5, a sample at
  // half the peak comes out near 0.70, so quiet parts gain loudness.
  float norm = static_cast<float>(1.0 / std::tanh(drive));
  float most = 1e-9f;
  for (size_t i = 0; i < track.Frames(); i++)
    most = std::max({most, std::fabs(track.left[i]), std::fabs(track.right[i])});
  float d = static_cast<float>(drive) / most;
  for (size_t i = 0; i < track.Frames(); i++) {
    track.left[i] = std::tanh(track.left[i] * d) * norm;
    track.right[i] = std::tanh(track.right[i] * d) * norm;
  }
}

void Normalise(Track& track, double peak) {
  // The tiny starting value avoids a division by zero on a silent track, which then stays silent.
  // One gain serves both channels and keeps their balance.
  float most = 1e-9f;
  for (size_t i = 0; i < track.Frames(); i++)
    most = std::max({most, std::fabs(track.left[i]), std::fabs(track.right[i])});
  float gain = static_cast<float>(peak / most);
  for (size_t i = 0; i < track.Frames(); i++) {
    track.left[i] *= gain;
    track.right[i] *= gain;
  }
}

void FadeOut(Track& track, double seconds) {
  // A fade longer than the track is cut to the whole track.
  size_t n = std::min(track.Frames(), static_cast<size_t>(seconds * kRate));
  size_t start = track.Frames() - n;
  for (size_t i = 0; i < n; i++) {
    float g = static_cast<float>(1.0 - static_cast<double>(i) / n);
    // Squaring the ramp makes the fade drop quickly at first: halfway through, the gain is 0.25.
    g *= g;
    track.left[start + i] *= g;
    track.right[start + i] *= g;
  }
}

void WriteOgg(const std::string& path, const Track& track, bool mono, float quality, int serial) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    std::exit(1);
  }
  int channels = mono ? 1 : 2;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, kRate, quality) != 0) {
    std::fprintf(stderr, "assetgen: vorbis encoder refused its settings\n");
    std::exit(1);
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "kestrune assetgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&vd, &vc, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &headerComment);
  ogg_stream_packetin(&os, &headerCode);
  ogg_page page;
  // Flushing forces the three header packets out now, because Vorbis requires audio to start on a
  // fresh page.
  while (ogg_stream_flush(&os, &page) != 0) {
    std::fwrite(page.header, 1, page.header_len, file);
    std::fwrite(page.body, 1, page.body_len, file);
  }
  const size_t kChunk = 4096;
  size_t frames = track.Frames();
  size_t done = 0;
  bool eos = false;
  bool ended = false;
  while (!eos) {
    size_t n = std::min(kChunk, frames - done);
    // Writing 0 samples tells the encoder that the input has ended, so it can mark the last
    // packet. The ended flag makes sure this happens once and that the loop stops even if no end
    // page appears.
    if (n == 0) {
      if (ended) break;
      vorbis_analysis_wrote(&vd, 0);
      ended = true;
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (size_t i = 0; i < n; i++) {
        float l = std::clamp(track.left[done + i], -1.f, 1.f);
        float r = std::clamp(track.right[done + i], -1.f, 1.f);
        if (mono) {
          // Averaging keeps the level of a track whose two channels are equal; a sound in only one
          // channel drops to half.
          buffer[0][i] = 0.5f * (l + r);
        } else {
          buffer[0][i] = l;
          buffer[1][i] = r;
        }
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      done += n;
    }
    // Each write may complete no block or several, so all ready blocks are drained before more
    // input is given.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        // Only full pages come out here until the packet marked as last arrives, which releases
        // the remainder.
        while (!eos && ogg_stream_pageout(&os, &page) != 0) {
          std::fwrite(page.header, 1, page.header_len, file);
          std::fwrite(page.body, 1, page.body_len, file);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  // The block and the encoder state refer to vi, so they are cleared before it.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  std::fclose(file);
}

}  // namespace assetgen
