// scenes.h -- the game above its scenes: the entry, the frame loop and the switch that runs the
// scene SceneCode selects. Nothing in shell/, songs/, play/ or result/ includes it.
#pragma once

// The game's entry: settings, kit set-up, the frame loop, shut-down. Returns 0, or 1 when no
// window could be opened.
int KestruneMain();
// One iteration of the frame loop after the message step (clear, poll, keys, scene, present);
// false when the loop ends. Tests drive the loop with it.
bool RunFrame();
// Runs what SceneCode selects for this frame (set-up codes run their set-up, then the step).
void RunScene();
// What F12 stops: the lane sounds, the music and the result and title sounds.
void StopSoundsForTitle();
