// beat.h -- finds a music's tempo and its first beat from float samples: the onset strength a
// tick, a comb over the onsets' autocorrelation, and where the beats fall
#pragma once

#include <cstdint>
#include <vector>

namespace beat {

// The onset strength of interleaved samples (`channels` a frame, summed), one value per tick of
// kTickFrames frames, from frequencies up to topHz (0 = all).
std::vector<float> OnsetStrength(const float* samples, std::int64_t frames, int channels, int rate,
                                 double topHz = 0);
// The band where kick drums and bass mark the beats rather than the off-beats.
constexpr double kBeatBandHz = 250.0;

struct TempoEstimate {
  double bpm = 0;        // beats per minute of the music
  double beatTicks = 0;  // one beat in ticks
  double firstBeat = 0;  // where the beats fall, ticks from the start, 0 <= firstBeat < beat
  bool found = false;
};
// The likeliest whole-number tempo from 60 to 200 BPM, from the onsets of all frequencies.
TempoEstimate EstimateTempo(const std::vector<float>& onsets, int rate);
// Where the beats of a given tempo fall (best from the beat band's onsets).
double EstimateBeatPhase(const std::vector<float>& onsets, double beatTicks);
// The first beat of the given phase that the music sounds (at least a quarter as strong as its
// beats on average): a lead-in of silence holds no beat.
double FirstSoundedBeat(const std::vector<float>& onsets, double beatTicks, double phase);

// The tempi offered for a music: the comb's best from 60 to 200 BPM, then its double and its
// half while they lie in 40..320 BPM, a missing one replaced by the next best peak of the comb
// there (not within 3 % of one already offered). The best comes first, the others by confidence.
constexpr int kTempoCandidates = 3;
constexpr double kSlowestCandidateBpm = 40.0;
constexpr double kFastestCandidateBpm = 320.0;
struct TempoCandidate {
  double bpm = 0;        // to a hundredth, where the beats line up best over the whole music
  double firstBeat = 0;  // ticks from the start: the first beat the music sounds
  // 0..1: the share of the onsets' energy that comes back a beat, two ... eight beats later,
  // weighed by how near the tempo lies to 120 BPM on a scale of octaves.
  double confidence = 0;
};
struct TempoCandidates {
  TempoCandidate list[kTempoCandidates];
  int count = 0;  // 0 when the music holds no onsets or is too short for a beat
};
// From the onsets of all frequencies (the tempo) and of the beat band (the first beat), as
// OnsetStrength gives them for music at `rate`.
TempoCandidates FindTempoCandidates(const std::vector<float>& onsets,
                                    const std::vector<float>& beatBand, int rate);
// The same from interleaved samples.
TempoCandidates FindTempoCandidatesIn(const float* samples, std::int64_t frames, int channels,
                                      int rate);

}  // namespace beat
