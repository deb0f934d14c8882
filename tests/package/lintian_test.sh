#!/usr/bin/env bash
# lintian_test.sh BUILD -- packs the build with `cpack -G DEB` into a temporary folder and runs
# lintian on the package at its strictest (-EvIL +pedantic): any error or warning fails; the
# informational and pedantic tags are shown. Skipped (77) where lintian is not installed.
# Needs the whole build (the package takes what the build made).
set -euo pipefail
build=$(cd "$1" && pwd)
say() { echo "lintian_test: $*"; }
if ! command -v lintian > /dev/null; then
  say "SKIP: lintian is not installed (scripts/setup.sh installs it)"
  exit 77
fi
scratch=$(mktemp -d "${TEST_TMPDIR:-/tmp}/lintian.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
if ! (cd "$build" && cpack -G DEB -B "$scratch") > "$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  say "FAIL: cpack -G DEB failed: build every target first"
  exit 1
fi
deb=$(ls "$scratch"/kestrune_*.deb)
# Root is warned about on standard error; the tags are on standard output.
lintian -EvIL +pedantic --fail-on error,warning "$deb" > "$scratch/lintian.log" 2> "$scratch/lintian.err" ||
  status=$?
cat "$scratch/lintian.log"
problems=$(grep -E '^[EW]: ' "$scratch/lintian.log" || true)
if [ -n "$problems" ] || [ "${status:-0}" != 0 ]; then
  grep -v 'running with root privileges' "$scratch/lintian.err" >&2 || true
  say "FAIL: lintian found errors or warnings in $(basename "$deb"):"
  echo "$problems" >&2
  exit 1
fi
say "passed: $(basename "$deb") has no lintian error or warning"
