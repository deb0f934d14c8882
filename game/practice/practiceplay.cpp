// practiceplay.cpp -- a practice play over the play's own code: only the section's records, the
// music from a count-in before it, a loop or an end at the section's end, and Backspace
#include <algorithm>

#include "kit.h"
#include "play/play.h"
#include "practice/practice.h"

PracticePlay practicePlay;

namespace {

// The practice play's lead-in before the music: long enough to see the lane, short enough to
// count in at once.
constexpr int kLeadFrames = 30;

// Every record of the section as it was loaded, unhit and live again.
void RenewSection() {
  for (int k = 0; k < chart.lineCount; k++) {
    chart.notes[k].unhit = 1;
    chart.notes[k].live = 1;
  }
  playState.firstLive = 0;
  playState.horizonEnd = 0;
  playState.combo = 0;
  RestartBot();
}

void StartPass() {
  kit::SetSoundPosition(MusicHandle, static_cast<long>(practicePlay.fromTick) * kTickFrames);
  playState.playTime = static_cast<float>(practicePlay.fromTick);
  playState.previousTick = practicePlay.fromTick;
}

}  // namespace

int PassedUnhitNotes() {
  int count = 0;
  for (int k = 0; k < chart.lineCount; k++) {
    const Note& n = chart.notes[k];
    if (n.lane < 1 || n.lane > kLaneCount || n.unhit == 0) continue;
    if (n.time + kSectionTailTicks < playState.playTime) count++;
  }
  return count;
}

namespace {

bool InSection(const Note& n, const PlayOptions& o, std::int32_t fromTick) {
  if (n.time >= o.sectionStart && n.time < o.sectionEnd) return true;
  // A long note held into the section belongs to it when the count-in plays its head; one whose
  // head comes before the music cannot be pressed, so it is left out whole.
  return n.length > 0 && n.time >= fromTick && n.time < o.sectionStart &&
         n.time + n.length > o.sectionStart;
}

}  // namespace

void PreparePracticePlay() {
  const PlayOptions& o = playOptions;
  practicePlay = PracticePlay{};
  practicePlay.ownRate = kit::GetSoundRate(MusicHandle);
  // The count-in in the music's own ticks (the set-up counts 100 a second).
  const double scale = practicePlay.ownRate > 0 ? practicePlay.ownRate / 44100.0 : 1.0;
  const int countIn = static_cast<int>(o.countInTicks * scale);
  practicePlay.fromTick = std::max(0, o.sectionStart - countIn);
  // Only the section's records: the notes around it neither show nor count.
  int kept = 0;
  for (int k = 0; k < chart.lineCount; k++) {
    const Note n = chart.notes[k];
    if (InSection(n, o, practicePlay.fromTick)) chart.notes[kept++] = n;
  }
  for (int k = kept; k < kMaxNotes; k++) chart.notes[k] = Note{};
  chart.lineCount = kept;
  const ChartTotals totals = ApplyOverlapRule(chart.notes, std::min(kept + 1, kMaxNotes));
  chart.maxScore = std::max(totals.maxScore, 1);
  chart.noteCount = totals.noteCount;
  // A long note of the section keeps its whole tail: the pass runs on to its end.
  practicePlay.toTick = o.sectionEnd;
  for (int k = 0; k < kept; k++) {
    const Note& n = chart.notes[k];
    if (n.lane >= 1 && n.lane <= kLaneCount && n.length > 0) {
      practicePlay.toTick = std::max(practicePlay.toTick, n.time + n.length);
    }
  }
  StartPass();
  // The intro shortened to a count-in: the music starts in half a second.
  playState.frame = kIntroFrames - kLeadFrames;
}

void StepPracticePlay() {
  if (SceneCode != ScenePlay) return;
  if (kit::CheckKey(kit::KeyBack) == 1) {
    EndPlay();
    return;
  }
  if (playState.musicWaiting != 0) return;
  if (playState.playTime <= static_cast<float>(practicePlay.toTick + kSectionTailTicks)) return;
  practicePlay.passes++;
  practicePlay.missCount += PassedUnhitNotes();
  if (!playOptions.sectionLoop) {
    // Every note of the section is counted: none is left to pass.
    RenewSection();
    for (int k = 0; k < chart.lineCount; k++) chart.notes[k].unhit = 0;
    EndPlay();
    return;
  }
  RenewSection();
  StartPass();
}
