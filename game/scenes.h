// scenes.h -- the game above its scenes: the entry, the frame loop and the switch that runs the
// scene SceneCode selects. Nothing in shell/, songs/, play/ or result/ includes it.
#pragma once

#include <string>

#include "kit.h"

// The game's entry: settings, kit set-up, the frame loop, shut-down. Returns 0, or 1 when no
// window could be opened.
int KestruneMain();
// Where the game keeps its files (kit::EnterDataFolder): Setting.txt and Musics/ in the data
// folder, `given` or $XDG_DATA_HOME/kestrune seeded with the installed demo songs; installedData
// is the installed data relative to the program's folder.
kit::DataFolderSetup GameDataFolders(const char* installedData, const std::string& given);
// The program's command line: --help, --version, --data DIR; then the game. Returns the exit
// status: 0, 1 when the game cannot run, 2 for a command line it does not understand.
int KestruneCommand(int argc, char** argv, const char* installedData);
// One iteration of the frame loop after the message step (clear, poll, keys, scene, present);
// false when the loop ends. Tests drive the loop with it.
bool RunFrame();
// Readies the pictures the scene SceneCode selects shows (RunScene does it first).
void PrepareScenePictures();
// Runs what SceneCode selects for this frame (set-up codes run their set-up, then the step).
void RunScene();
// What F12 stops: the lane sounds, the music, the result and title sounds and the options
// screen's click track.
void StopSoundsForTitle();
