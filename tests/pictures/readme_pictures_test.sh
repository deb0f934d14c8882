#!/usr/bin/env bash
# readme_pictures_test.sh BUILD -- makes the README's pictures afresh from the build with
# scripts/readme-pictures.sh and compares each with the one committed in docs/pictures: a picture
# fails when more than 0.2 % of its pixels differ by more than 10 % of full scale. The palette of
# 256 colours and the scaling move many pixels a little (which this leaves alone); a changed look
# moves some pixels a lot. Skips (77) without ImageMagick.
set -euo pipefail
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
say() { echo "readme_pictures_test: $*"; }
for tool in convert compare identify; do
  if ! command -v $tool > /dev/null || ! $tool -version 2>/dev/null | grep -q ImageMagick; then
    say "SKIP: ImageMagick's $tool is not installed (scripts/setup.sh installs imagemagick)"
    exit 77
  fi
done
scratch=$(mktemp -d "${TEST_TMPDIR:-/tmp}/pictures.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$source_dir/scripts/readme-pictures.sh" "$build" "$scratch" > "$scratch/make.log" 2>&1 ||
  { cat "$scratch/make.log" >&2; say "FAIL: scripts/readme-pictures.sh failed"; exit 1; }

failed=0
for new in "$scratch"/*.png; do
  name=$(basename "$new")
  old="$source_dir/docs/pictures/$name"
  if [ ! -f "$old" ]; then
    say "FAIL: docs/pictures/$name is not committed"
    failed=1
    continue
  fi
  if [ "$(identify -format '%wx%h' "$old")" != "$(identify -format '%wx%h' "$new")" ]; then
    say "FAIL: docs/pictures/$name is $(identify -format '%wx%h' "$old"), the programs draw $(identify -format '%wx%h' "$new")"
    failed=1
    continue
  fi
  pixels=$(identify -format '%[fx:w*h]' "$new")
  differing=$({ compare -metric AE -fuzz 10% "$old" "$new" null: 2>&1 || true; } | cut -d' ' -f1)
  limit=$(( pixels / 500 ))
  if [ "${differing%.*}" -gt "$limit" ]; then
    say "FAIL: docs/pictures/$name: $differing of $pixels pixels differ from what the programs draw (at most $limit)"
    failed=1
  else
    say "docs/pictures/$name: $differing of $pixels pixels differ (at most $limit)"
  fi
done
for old in "$source_dir"/docs/pictures/*.png; do
  [ -f "$scratch/$(basename "$old")" ] || { say "FAIL: docs/pictures/$(basename "$old") is made by nothing"; failed=1; }
done
if [ $failed = 1 ]; then
  say "the README's pictures are out of date: run scripts/readme-pictures.sh and commit docs/pictures"
  exit 1
fi
say "passed"
