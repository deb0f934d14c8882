#!/usr/bin/env bash
# measure-fps.sh BUILD [RUNS] [SECONDS] -- frames per second of the game in a real window under
# Xvfb (Mesa's software renderer), beside a bare window that only clears and presents a 1024x768
# target (kestrune-yardstick) measured in the same run. Each run measures the yardstick, then the
# game's title, select and play (level 3 of the first song), SECONDS each (default 6), once the scene has settled. Prints one
# line per scene and run, then min/median/max over RUNS (default 3) and the ratio of each scene's
# median frame rate to the yardstick's. The kit writes each present's moment to KESTRUNE_FRAME_LOG.
# KESTRUNE_MULTISAMPLE is passed on to both programs (4 draws the software renderer as before).
# KESTRUNE_E2E_SHOTS=FOLDER keeps a screenshot of each scene measured.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD [RUNS] [SECONDS]}" && pwd)
runs=${2:-3}
seconds=${3:-6}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/xlib.sh"
require_x_tools
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
yardstick="$build/tools/kestrune-yardstick"
[ -x "$yardstick" ] || { echo "measure-fps: no $yardstick (build kestrune-yardstick)" >&2; exit 2; }
[ -x "$build/game/Kestrune" ] || { echo "measure-fps: no $build/game/Kestrune (build Kestrune)" >&2; exit 2; }

stage_work "$build/game"
start_xvfb
cd "$work"
results="$work/results.txt"
: >"$results"
hz=$(getconf CLK_TCK)

# User plus system CPU ticks of process $1 so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
frames_logged() { grep -vc '^#' "$1" || true; }

# Measures process $1 writing frame log $2 for $seconds and appends "RUN SCENE fps p50 p99 max
# cpu rss" to the results: the frame rate, frame intervals in ms, % of one core, peak MiB so far.
measure() {
  local pid=$1 log=$2 run=$3 scene=$4
  local t0 t1 n0 n1 c0 c1 rss
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its $scene was measured"
  n0=$(frames_logged "$log"); c0=$(cpu_ticks "$pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  n1=$(frames_logged "$log"); c1=$(cpu_ticks "$pid"); t1=$(date +%s.%N)
  rss=$(awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status")
  # Frame intervals of the window, sorted, in ms (mawk has no sort of its own).
  grep -v '^#' "$log" | awk -v a="$n0" -v b="$n1" '
      NR > a && NR <= b { if (have) print ($1 - last) * 1000; last = $1; have = 1 }' |
    sort -n | awk -v n="$((n1 - n0))" -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$hz" \
      -v run="$run" -v scene="$scene" -v rss="$rss" '
      { d[++k] = $1 }
      END {
        p50 = k ? d[int((k - 1) * 0.5) + 1] : 0
        p99 = k ? d[int((k - 1) * 0.99) + 1] : 0
        printf "%s %s %.1f %.1f %.1f %.1f %.0f %s\n", run, scene, n / (t1 - t0), p50, p99,
          k ? d[k] : 0, (c1 - c0) / hz / (t1 - t0) * 100, rss
      }' | tee -a "$results"
  # What was measured, kept with KESTRUNE_E2E_SHOTS=FOLDER.
  [ "$scene" = yardstick ] || shot "$shots/$scene$run.png"
}

# Waits up to 120 s for the first frames in log $1 (a slow boot draws its first frames late).
wait_frames() {
  for _ in $(seq 1200); do
    [ "$(frames_logged "$1")" -ge 10 ] && return 0
    sleep 0.1
  done
  fail "no frames in $1"
}

echo "run scene fps interval_p50_ms interval_p99_ms interval_max_ms cpu_% peak_rss_MiB"
for run in $(seq "$runs"); do
  log="$work/yardstick$run.log"
  KESTRUNE_FRAME_LOG=$log "$yardstick" >/dev/null 2>&1 &
  PROGRAM_PID=$!
  wait_window "Kestrune yardstick" 60 "$PROGRAM_PID" >/dev/null || fail "no yardstick window"
  wait_frames "$log"
  sleep 1
  measure "$PROGRAM_PID" "$log" "$run" yardstick
  head -n 1 "$log" >"$work/renderer.txt"
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""

  log="$work/game$run.log"
  rm -f "$work/Setting.txt"
  KESTRUNE_FRAME_LOG=$log start_program Kestrune
  wait_frames "$log"
  # The title fades in from white over its first seconds.
  sleep 3
  measure "$PROGRAM_PID" "$log" "$run" title
  tap_key space
  # The select slides its song list in over 120 frames; measured once it has (or nearly).
  sleep 4
  measure "$PROGRAM_PID" "$log" "$run" select
  # J twice goes up to level 3 of the first song (its densest), L asks for it, L again answers yes.
  tap_key j
  sleep 1
  tap_key j
  sleep 1
  tap_key l
  sleep 3
  tap_key l
  # The hand-over, the load, the play's "ready" and the song's sparse first bars.
  sleep 30
  measure "$PROGRAM_PID" "$log" "$run" play
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
done

echo
echo "$(sed 's/^# //' "$work/renderer.txt"), KESTRUNE_MULTISAMPLE=${KESTRUNE_MULTISAMPLE:-unset}, $runs runs of $seconds s"
echo "scene      fps min / median / max    cpu % min / median / max   p99 ms    peak MiB  fps/yardstick"
yard=$(awk '$2 == "yardstick" { print $3 }' "$results" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
# The middle of column $2 of scene $1's lines; "min/median/max" with $3 = all.
column() {
  awk -v s="$1" -v c="$2" '$2 == s { print $c }' "$results" | sort -n |
    awk -v all="${3:-}" '{ v[NR] = $1 } END {
      m = v[int((NR + 1) / 2)]
      if (all) printf "%6.1f / %6.1f / %6.1f", v[1], m, v[NR]; else printf "%s", m }'
}
for scene in yardstick title select play; do
  fps=$(column "$scene" 3)
  printf "%-10s %s   %s   %8.1f   %7.0f   %6.2f\n" "$scene" "$(column "$scene" 3 all)" \
    "$(column "$scene" 7 all)" "$(column "$scene" 5)" "$(awk -v s="$scene" '$2 == s && $8 > m { m = $8 } END { print m }' "$results")" \
    "$(awk -v f="$fps" -v y="$yard" 'BEGIN { print (y > 0 ? f / y : 0) }')"
done
