#!/usr/bin/env bash
# fuzz.sh SECONDS [HARNESS...] -- builds the libFuzzer harnesses with clang, ASan and UBSan in
# build-fuzz/ and runs each for SECONDS (default 60), seeded from the demo files. Findings land
# in build-fuzz/findings/<harness>/; the corpus grows in build-fuzz/corpus/<harness>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
scripts/setup.sh
scripts/build.sh >/dev/null   # the demo files seed the corpora
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUNE_FUZZ=ON -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=OFF >/dev/null
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  harnesses=($(ls fuzz/*_fuzz.cpp | xargs -n1 basename | sed 's/\.cpp$//'))
fi
cmake --build build-fuzz -j2 --target "${harnesses[@]}"

seed() {  # seed HARNESS FILES...
  local dir="build-fuzz/corpus/$1"
  shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/$(basename "$(dirname "$f")")_$(basename "$f")"; done
  return 0
}
seed game_chart_fuzz build/game/Musics/*/level*.txt build/editor/Level*.txt
seed game_settings_fuzz build/game/Setting.txt tests/fixtures/*Setting*.txt
seed game_song_settings_fuzz build/game/Musics/*/Setting.txt
seed game_ranking_fuzz build/game/Musics/*/rankdate.rnk
seed editor_config_fuzz build/editor/config*.txt
seed kit_text_fuzz build/game/Musics/*/Setting.txt
seed kit_png_fuzz build/game/Date/Graph/star.png build/game/Date/Graph/effects.png build/editor/Date/node.png
seed kit_ogg_fuzz build/game/Date/Sounds/select.ogg build/editor/Date/click1.ogg

for h in "${harnesses[@]}"; do
  mkdir -p "build-fuzz/findings/$h"
  echo "== $h for ${seconds}s"
  ./build-fuzz/fuzz/$h "build-fuzz/corpus/$h" -max_total_time="$seconds" -rss_limit_mb=4096 \
    -artifact_prefix="build-fuzz/findings/$h/" -print_final_stats=1 2>&1 |
    grep -E 'stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY|Test unit written' || true
done
