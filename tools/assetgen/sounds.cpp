// sounds.cpp -- the game's cues and lane tone and the editor's metronome clicks
#include <cmath>
#include <thread>

#include "assetgen.h"

namespace assetgen {

namespace {

Track Seconds(double s) { return Track(static_cast<size_t>(s * kRate)); }

void Note(Track& dry, Track& send, Voice voice, double start, double length, int pitch,
          float velocity, uint32_t seed, float pan = 0) {
  NoteEvent e;
  e.start = start;
  e.length = length;
  e.pitch = pitch;
  e.velocity = velocity;
  e.pan = pan;
  RenderNote(dry, send, voice, e, seed);
}

void Finish(Track& dry, const Track& send, double reverb, double peak) {
  ApplyReverb(dry, send, 0.8, reverb);
  FadeOut(dry, 0.3);
  Normalise(dry, peak);
}

// The lane tone: every partial has a whole number of cycles in one second, so the loop has no seam.
void MakeLowTone(const std::string& path) {
  Track t = Seconds(1.0);
  const double kPartials[][2] = {{220, 1.0},  {221, 0.5}, {440, 0.35},
                                 {660, 0.18}, {880, 0.1}, {1320, 0.04}};
  for (size_t i = 0; i < t.Frames(); i++) {
    double s = static_cast<double>(i) / kRate;
    double v = 0;
    for (const auto& p : kPartials) v += p[1] * std::sin(2 * M_PI * p[0] * s);
    // a gentle shimmer at 2 Hz, also whole within the loop
    v *= 0.85 + 0.15 * std::sin(2 * M_PI * 2 * s);
    t.left[i] = t.right[i] = static_cast<float>(v);
  }
  Normalise(t, 0.7);
  WriteOgg(path, t, true, 0.4f, 0x4B530301);
}

// A rising chime arpeggio: the confirmation of a song.
void MakeSelectCue(const std::string& path) {
  Track dry = Seconds(2.2), send = Seconds(2.2);
  const int kPitches[] = {72, 76, 79, 84, 88, 91};
  for (int i = 0; i < 6; i++)
    Note(dry, send, Voice::Chime, 0.05 * i, 0.3, kPitches[i], 0.7f, 10 + i, i % 2 ? 0.4f : -0.4f);
  Note(dry, send, Voice::Pad, 0.0, 0.9, 60, 0.6f, 20);
  Note(dry, send, Voice::Pad, 0.0, 0.9, 67, 0.6f, 21);
  Finish(dry, send, 0.6, 0.85);
  WriteOgg(path, dry, true, 0.4f, 0x4B530302);
}

// The title's opening swell: a noise sweep into a wide bell chord.
void MakeStartCue(const std::string& path) {
  Track dry = Seconds(3.0), send = Seconds(3.0);
  Rng rng(77);
  for (size_t i = 0; i < static_cast<size_t>(0.8 * kRate); i++) {
    double s = static_cast<double>(i) / kRate;
    double env = std::sin(M_PI * s / 0.8);
    float v = static_cast<float>((rng.Uniform() * 2 - 1) * env * env * 0.25);
    send.left[i] += v;
    send.right[i] += v;
    dry.left[i] += v * 0.4f;
    dry.right[i] += v * 0.4f;
  }
  const int kChord[] = {62, 69, 74, 78, 81};
  for (int i = 0; i < 5; i++)
    Note(dry, send, Voice::Bell, 0.7 + 0.03 * i, 1.2, kChord[i], 0.6f, 30 + i, (i - 2) * 0.3f);
  Note(dry, send, Voice::Chime, 0.72, 0.5, 90, 0.5f, 40);
  Finish(dry, send, 0.7, 0.85);
  WriteOgg(path, dry, true, 0.4f, 0x4B530303);
}

// The verdict's impact: a deep hit with a cymbal.
void MakeClearCue(const std::string& path) {
  Track dry = Seconds(2.5), send = Seconds(2.5);
  Note(dry, send, Voice::Kick, 0.0, 0.1, 36, 1.0f, 50);
  Note(dry, send, Voice::Crash, 0.0, 0.1, 49, 0.8f, 51);
  Note(dry, send, Voice::Snare, 0.0, 0.1, 38, 0.6f, 52);
  Note(dry, send, Voice::Bell, 0.0, 1.0, 50, 0.7f, 53);
  Note(dry, send, Voice::Bell, 0.0, 1.0, 57, 0.5f, 54);
  Finish(dry, send, 0.5, 0.9);
  WriteOgg(path, dry, true, 0.4f, 0x4B530304);
}

// The cleared fanfare: a quick rising figure landing on a bright chord.
void MakeFanfare(const std::string& path) {
  Track dry = Seconds(3.6), send = Seconds(3.6);
  const int kRise[] = {67, 72, 76, 79};
  for (int i = 0; i < 4; i++) Note(dry, send, Voice::Lead, 0.12 * i, 0.11, kRise[i], 0.8f, 60 + i);
  const int kChord[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; i++) {
    Note(dry, send, Voice::Lead, 0.5, 1.3, kChord[i], 0.55f, 70 + i, (i - 1.5f) * 0.3f);
    Note(dry, send, Voice::Bell, 0.5, 1.3, kChord[i] + 12, 0.35f, 80 + i, (1.5f - i) * 0.3f);
  }
  Note(dry, send, Voice::Pad, 0.5, 1.6, 48, 0.8f, 90);
  Note(dry, send, Voice::Kick, 0.5, 0.1, 36, 0.8f, 91);
  Note(dry, send, Voice::Crash, 0.5, 0.1, 49, 0.6f, 92);
  Finish(dry, send, 0.5, 0.9);
  WriteOgg(path, dry, true, 0.4f, 0x4B530305);
}

// A short wooden tick; the accent is higher and brighter.
void MakeClick(const std::string& path, double hz, double loudness, int serial,
               double seconds = 0.12) {
  Track t = Seconds(seconds);
  Rng rng(static_cast<uint64_t>(serial));
  for (size_t i = 0; i < t.Frames(); i++) {
    double s = static_cast<double>(i) / kRate;
    double v = std::sin(2 * M_PI * hz * s) * std::exp(-s * 60) +
               0.4 * std::sin(2 * M_PI * hz * 2.7 * s) * std::exp(-s * 90);
    if (s < 0.002) v += (rng.Uniform() * 2 - 1) * 0.5;
    t.left[i] = t.right[i] = static_cast<float>(v * loudness);
  }
  WriteOgg(path, t, true, 0.4f, serial);
}

}  // namespace

void MakeGameSounds(const std::string& soundDir) {
  std::thread loops([&] { MakeMusicLoops(soundDir); });
  MakeLowTone(JoinPath(soundDir, "Low.ogg"));
  MakeSelectCue(JoinPath(soundDir, "select.ogg"));
  MakeStartCue(JoinPath(soundDir, "start.ogg"));
  MakeClearCue(JoinPath(soundDir, "clear.ogg"));
  MakeFanfare(JoinPath(soundDir, "clear2.ogg"));
  // The options' click track: exactly one beat at 120 a minute, looped by the game.
  MakeClick(JoinPath(soundDir, "beat.ogg"), 1760, 0.85, 0x4B530306, 0.5);
  loops.join();
}

void MakeEditorSounds(const std::string& dateDir) {
  MakeClick(JoinPath(dateDir, "click1.ogg"), 1760, 0.85, 0x4B530401);
  MakeClick(JoinPath(dateDir, "click2.ogg"), 1175, 0.6, 0x4B530402);
}

}  // namespace assetgen
