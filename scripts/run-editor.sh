#!/usr/bin/env bash
# run-editor.sh -- installs what is missing, builds, and starts the chart editor on its demo set.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build/editor && exec ./KestruneScoreMaker
