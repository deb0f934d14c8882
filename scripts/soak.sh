#!/usr/bin/env bash
# soak.sh [GAME_CYCLES] [EDITOR_CYCLES] -- the long soak runs: the game cycles title, select,
# play, result a hundred times and the editor loads, edits and saves a thousand times on the
# scripted driver, every frame drawn; each prints its resident and peak memory per sample and
# fails when memory, images, sound slots or open files grow or a note is lost. The test suite
# runs the same two tests with short counts (and the game's without pixels). Builds in
# KESTRUNE_BUILD (default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
game_cycles=${1:-100}
editor_cycles=${2:-1000}
build=${KESTRUNE_BUILD:-build}
scripts/setup.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target scenes_game_soak_test scenes_editor_soak_test
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export KESTRUNE_SOAK_DRAW=1
# Its own temporary folder: a test run of this or another checkout must not clear the soak's.
export TEST_TMPDIR="$(cd "$build" && pwd)/soak-tmp"
mkdir -p "$TEST_TMPDIR"
start=$SECONDS
KESTRUNE_SOAK_CYCLES=$game_cycles "$build/tests/scenes_game_soak_test"
echo "soak.sh: game, $game_cycles cycles in $(( SECONDS - start )) s"
start=$SECONDS
KESTRUNE_SOAK_CYCLES=$editor_cycles "$build/tests/scenes_editor_soak_test"
echo "soak.sh: editor, $editor_cycles cycles in $(( SECONDS - start )) s"
