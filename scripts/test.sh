#!/usr/bin/env bash
# test.sh -- installs what is missing, builds, and runs every test (headless; the end-to-end
# tests run in Xvfb and skip where it is missing).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
cd build && ctest --output-on-failure -j2 "$@"
