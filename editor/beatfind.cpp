// beatfind.cpp -- B finds the music's tempo and first beat, three candidates shown over the note
// list; 1, 2 or 3 takes one as the grid's tempo and offset
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "beat.h"
#include "editor.h"
#include "kit.h"

namespace {

// The grid counts a minute as 6000 ticks, as if the music ran at this rate.
constexpr int kGridRate = 44100;
// The candidates' box over the foot of the note list: a title line, then one a candidate.
constexpr int kBoxTop = kNoteListRows.y2 + 1 - (beat::kTempoCandidates + 1) * kListRowHeight;
constexpr int kLineHeight = kListRowHeight;

// A whole song takes longer than a few frames to analyse (about 0.6 s for two minutes), so a
// thread of its own does it. The thread owns the job with the editor: when the music goes, the
// editor lets go of it and the thread finishes alone.
struct FinderJob {
  std::vector<float> samples;   // the music, its channels summed
  int rate = 0;                 // the music's own
  beat::TempoCandidates found;  // the thread's until done
  std::atomic<bool> done{false};
};

enum FinderStage : int { FinderIdle = 0, FinderReading = 1, FinderWorking = 2, FinderReady = 3 };

struct BeatFinderState {
  bool shown = false;
  int music = kNoMusic;  // the music being analysed, or whose candidates these are
  int stage = FinderIdle;
  int samples = -1;  // the kit's read of the music's samples
  std::shared_ptr<FinderJob> job;
  beat::TempoCandidates found;
};
BeatFinderState finder;

void ForgetFinding() {
  kit::FreeSoundSamples(finder.samples);
  finder.samples = -1;
  finder.job.reset();
  finder.stage = FinderIdle;
  finder.found = beat::TempoCandidates{};
}

void Analyse(std::shared_ptr<FinderJob> job) {
  const float* pcm = job->samples.data();
  const std::int64_t frames = static_cast<std::int64_t>(job->samples.size());
  // Onsets at the music's own rate; the tempo in the grid's minutes.
  job->found = beat::FindTempoCandidates(
      beat::OnsetStrength(pcm, frames, 1, job->rate),
      beat::OnsetStrength(pcm, frames, 1, job->rate, beat::kBeatBandHz), kGridRate);
  job->samples = std::vector<float>();
  job->done.store(true, std::memory_order_release);
}

// One step a frame: the samples read by the kit, then the analysis on its thread, then the
// candidates taken in.
void StepFinding() {
  if (finder.stage == FinderIdle && finder.music != kNoMusic) {
    finder.samples = kit::LoadSoundSamples(finder.music);
    // The music may still be loading: asked again next frame.
    if (finder.samples != -1) finder.stage = FinderReading;
    return;
  }
  if (finder.stage == FinderReading) {
    auto job = std::make_shared<FinderJob>();
    job->rate = kit::GetSoundRate(finder.music);
    if (job->rate <= 0 || !kit::TakeSoundSamples(finder.samples, &job->samples)) return;
    kit::FreeSoundSamples(finder.samples);
    finder.samples = -1;
    finder.job = job;
    finder.stage = FinderWorking;
    std::thread(Analyse, job).detach();
    return;
  }
  if (finder.stage == FinderWorking && finder.job->done.load(std::memory_order_acquire)) {
    finder.found = finder.job->found;
    finder.job.reset();
    finder.stage = FinderReady;
  }
}

}  // namespace

void TakeTempoCandidate(int index) {
  if (index < 0 || index >= finder.found.count) return;
  const beat::TempoCandidate& c = finder.found.list[index];
  const std::int32_t first = static_cast<std::int32_t>(std::lround(c.firstBeat));
  if (gridSettings.tempo && !gridSettings.tempo->sections.empty()) {
    // The music's tempo from its start: the map's first section, its start moved to the first
    // beat while that stays before the second section.
    auto map = std::make_shared<TempoMap>(*gridSettings.tempo);
    TempoSection& s = map->sections[0];
    s.bpm = std::clamp(std::round(c.bpm * 100.0) / 100.0, 1.0, kMaxTempoBpm);
    if (map->sections.size() == 1 || first < map->sections[1].tick) s.tick = first;
    gridSettings.tempo = map;
    return;
  }
  gridSettings.bpm = static_cast<std::int32_t>(std::clamp(std::lround(c.bpm), 1L, 100000L));
  gridSettings.offset = first;
}

bool BeatFinderShown() { return finder.shown; }

const beat::TempoCandidates* FoundTempoCandidates() {
  return finder.stage == FinderReady ? &finder.found : nullptr;
}

void RunBeatFinderKeys() {
  if (finder.music != editorAssets.music) {
    // The candidates belong to the music they were found in.
    ForgetFinding();
    finder.music = editorAssets.music;
  }
  const bool plain = !CtrlHeld() && !ShiftHeld() && !AltHeld();
  if (plain && Pressed(editorInput.keys[kit::KeyB])) finder.shown = !finder.shown;
  if (finder.shown) StepFinding();
  if (!finder.shown || finder.stage != FinderReady || !plain) return;
  for (int i = 0; i < finder.found.count; i++) {
    if (Pressed(editorInput.keys[kit::Key1 + i])) TakeTempoCandidate(i);
  }
}

void DrawBeatFinder() {
  if (!finder.shown) return;
  const int x = kNoteListPaper.x1;
  kit::DrawBox(x, kBoxTop, kNoteListRows.x2 + 1, kNoteListRows.y2 + 1, kit::Colour(10, 14, 34),
               true);
  const unsigned gold = kit::Colour(232, 200, 120);
  const unsigned white = kit::Colour(255, 255, 255);
  const int font = kit::kDefaultFont;
  const char* title = "B テンポ候補 1-3";
  if (finder.music == kNoMusic) {
    title = "B 曲がありません";
  } else if (finder.stage != FinderReady) {
    title = "B テンポを解析中";
  } else if (finder.found.count == 0) {
    title = "B 拍が見つかりません";
  }
  kit::DrawText(x + kTextInset, kBoxTop, title, gold, font);
  for (int i = 0; i < finder.found.count; i++) {
    const beat::TempoCandidate& c = finder.found.list[i];
    // The first beat in ticks, as the offset row will show it.
    kit::DrawFormatText(x + kTextInset, kBoxTop + (i + 1) * kLineHeight, white, font,
                        "%d %.2f @%ld %d%%", i + 1, c.bpm, std::lround(c.firstBeat),
                        static_cast<int>(std::lround(c.confidence * 100)));
  }
}

void ResetBeatFinder() {
  ForgetFinding();
  finder = BeatFinderState{};
}
