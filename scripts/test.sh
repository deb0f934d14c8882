#!/usr/bin/env bash
# test.sh [CTEST ARGS...] -- installs what is missing, builds, and runs every test (headless; the
# end-to-end tests run in Xvfb and skip where it is missing); then builds the whole suite again
# with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer and runs it once more.
# KESTRUNE_BUILD and KESTRUNE_ASAN_BUILD name the two build folders (build, build-asan);
# KESTRUNE_SKIP_ASAN=1 runs the normal build only.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${KESTRUNE_BUILD:-build}
asan=${KESTRUNE_ASAN_BUILD:-build-asan}

# Runs a command and says how long it took.
timed() {
  local start=$SECONDS
  "$@"
  echo "test.sh: $(( SECONDS - start )) s for: $*"
}

scripts/setup.sh
timed cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
timed cmake --build "$build" -j2
(cd "$build" && timed ctest --output-on-failure -j2 "$@")

if [ "${KESTRUNE_SKIP_ASAN:-0}" = 1 ]; then exit 0; fi

# Sanitizers: any error, undefined behaviour or leak of our own fails its test. Third-party
# libraries' own leaks (GL driver, fonts) are suppressed by library name in tests/lsan.supp.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa unloads its software GL driver at exit, and what the driver still holds then shows up as
# leaks in a module that is gone (no name to suppress). Loading it up front keeps it mapped; the
# sanitizer's runtime must come first.
dri=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1 || true)
runtime=$(${CXX:-c++} -print-file-name=libasan.so)
if [ -n "$dri" ] && [ -f "$runtime" ]; then asan_preload="$runtime $dri"; else asan_preload=""; fi
timed cmake -S . -B "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRUNE_SANITIZE=ON \
  -DKESTRUNE_BENCH=OFF >/dev/null
timed cmake --build "$asan" -j2
# The end-to-end scripts pass the preload to the programs they start, not to their own tools.
(cd "$asan" && LD_PRELOAD="$asan_preload" timed ctest --output-on-failure -j2 -LE e2e "$@")
(cd "$asan" && KESTRUNE_PROGRAM_PRELOAD="$asan_preload" timed ctest --output-on-failure -j2 -L e2e "$@")
