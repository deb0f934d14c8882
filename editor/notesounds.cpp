// notesounds.cpp -- N: while the music plays, a click as each note's head passes the cursor, at
// its exact sample frame in the mix; a chord's notes click together, so it sounds louder
#include <cstdint>
#include <vector>

#include "chart.h"
#include "editor.h"
#include "kit.h"

namespace {

// Notes this far ahead of the cursor are handed to the mixer now: beyond the frame's length and
// the device's buffer, so that none is handed over after its moment was mixed.
constexpr std::int32_t kLookAheadTicks = 8;
// A chord of five and the next notes within the look-ahead: a voice each.
constexpr int kNoteSoundVoices = 8;
constexpr const char* kNoteSoundFile = "Date/click2.ogg";

struct NoteSounds {
  bool on = false;
  int sound = -1;  // loaded at the first N
  bool wasPlaying = false;
  std::int32_t handedThrough = 0;  // notes up to this tick have been handed to the mixer
  std::vector<long> handed;        // the music frames handed over since playback began
};
NoteSounds noteSounds;

}  // namespace

bool NoteSoundsOn() { return noteSounds.on; }

const std::vector<long>& HandedNoteFrames() { return noteSounds.handed; }

void RunNoteSoundKey() {
  if (!Pressed(editorInput.keys[kit::KeyN]) || CtrlHeld() || AltHeld()) return;
  noteSounds.on = !noteSounds.on;
  if (noteSounds.on && noteSounds.sound == -1) {
    noteSounds.sound = kit::LoadSound(kNoteSoundFile, kNoteSoundVoices);
    if (noteSounds.sound != -1) kit::SetSoundVolume(noteSounds.sound, 160);
  }
  // Turned on while playing: from the cursor on.
  noteSounds.handedThrough = CursorTime;
}

void RunNoteSounds() {
  if (!playing) {
    noteSounds.wasPlaying = false;
    return;
  }
  if (!noteSounds.wasPlaying) {
    // A note at the very tick the play starts from is heard too.
    noteSounds.wasPlaying = true;
    noteSounds.handedThrough = CursorTime - 1;
    noteSounds.handed.clear();
  }
  if (!noteSounds.on || noteSounds.sound == -1) return;
  const std::int64_t until = static_cast<std::int64_t>(CursorTime) + kLookAheadTicks;
  for (int i = 0; i < editChart.count; i++) {
    const EditNote& n = editChart.notes[i];
    if (n.time <= noteSounds.handedThrough || n.lane < 1 || n.lane >= kEditLanes) continue;
    if (n.time > until) break;
    const long frame = static_cast<long>(n.time) * kTickFrames;
    kit::PlaySoundWith(noteSounds.sound, editorAssets.music, frame);
    noteSounds.handed.push_back(frame);
  }
  if (until > noteSounds.handedThrough) {
    noteSounds.handedThrough =
        static_cast<std::int32_t>(until < kLargestValue ? until : kLargestValue);
  }
}

void ResetNoteSounds() {
  const int sound = noteSounds.sound;
  noteSounds = NoteSounds{};
  noteSounds.sound = sound;
}
