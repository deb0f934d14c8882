#!/usr/bin/env bash
# run-game.sh -- installs what is missing, builds, and starts the game on its demo songs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build/game && exec ./Kestrune
