#!/usr/bin/env bash
# fuzz.sh [SECONDS] [HARNESS...] -- builds the libFuzzer harnesses with clang, ASan and UBSan in
# build-fuzz/ and runs each for SECONDS (default 60), seeded from the demo files of the normal
# build (KESTRUNE_BUILD, default build/; built first when its demo files are missing). Findings
# land in build-fuzz/findings/<harness>/; the corpus grows in build-fuzz/corpus/<harness>/.
# Exits non-zero when a harness found a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${KESTRUNE_BUILD:-build}
fuzz=${KESTRUNE_FUZZ_BUILD:-build-fuzz}
scripts/setup.sh
if [ ! -d "$build/game/Musics" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target stage_assets
fi
CC=clang CXX=clang++ cmake -S . -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUNE_FUZZ=ON -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=OFF >/dev/null
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=($(ls fuzz/*_fuzz.cpp | xargs -n1 basename | sed 's/\.cpp$//'))
fi
cmake --build "$fuzz" -j2 --target "${harnesses[@]}"

seed() {  # seed HARNESS FILES...
  local dir="$fuzz/corpus/$1"
  shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/$(basename "$(dirname "$f")")_$(basename "$f")"; done
  return 0
}
seed chart_reader_fuzz "$build"/game/Musics/*/level*.txt "$build"/editor/Level*.txt
seed game_settings_fuzz "$build"/game/Setting.txt tests/fixtures/*Setting*.txt
seed game_song_settings_fuzz "$build"/game/Musics/*/Setting.txt
seed game_ranking_fuzz "$build"/game/Musics/*/rankdate.rnk
seed game_timing_fuzz tests/fixtures/timing1.txt
seed game_replay_fuzz tests/fixtures/replay1-000001.txt
seed editor_config_fuzz "$build"/editor/config*.txt
seed editor_level_fuzz "$build"/editor/Level*.txt "$build"/game/Musics/*/level*.txt
seed kit_text_fuzz "$build"/game/Musics/*/Setting.txt
seed kit_png_fuzz "$build"/game/Date/Graph/star.png "$build"/game/Date/Graph/effects.png \
  "$build"/editor/Date/node.png
seed kit_ogg_fuzz "$build"/game/Date/Sounds/select.ogg "$build"/editor/Date/click1.ogg

found=0
for h in "${harnesses[@]}"; do
  mkdir -p "$fuzz/findings/$h"
  echo "== $h for ${seconds}s"
  set +e
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(pwd)/tests/lsan.supp \
    ./"$fuzz"/fuzz/$h "$fuzz/corpus/$h" -max_total_time="$seconds" -rss_limit_mb=4096 \
    -artifact_prefix="$fuzz/findings/$h/" -print_final_stats=1 >"$fuzz/findings/$h.log" 2>&1
  status=$?
  set -e
  grep -E 'stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY|Test unit written' \
    "$fuzz/findings/$h.log" || true
  if [ $status -ne 0 ]; then
    echo "!! $h stopped with status $status: see $fuzz/findings/$h.log"
    found=1
  fi
done
exit $found
