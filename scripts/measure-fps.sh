#!/usr/bin/env bash
# measure-fps.sh BUILD [RUNS] [SECONDS] [SCENES] -- frames per second of the game and the editor in a real
# window under Xvfb (Mesa's software renderer), beside a bare window that only clears and presents
# a target of the same size (kestrune-yardstick) measured in the same run. Each run measures:
#   the yardstick at 1024x768, then the game's title, select and play (level 4 of YozoraCanon, the
#   densest demo level);
#   a second game whose first song is cut to 25 s and whose second song has lost its level 1: the
#   result after a play of the first, then the notice after asking for the second;
#   the yardstick at 640x480, then the editor with the demo set loaded, still and playing.
# Each scene is measured SECONDS (default 6; the notice 1, as it lasts three seconds) once it has
# settled. Prints one line per scene and run, then min/median/max over RUNS (default 3) and the
# ratio of each scene's median frame rate to its yardstick's; then the time from starting the
# program to its first frame (the game's: the title's first frame, after the boot), the game's
# and the 1024x768 yardstick's. The kit writes each present's moment to KESTRUNE_FRAME_LOG. KESTRUNE_MULTISAMPLE is passed on to the programs (4 draws the software
# renderer as before). KESTRUNE_E2E_SHOTS=FOLDER keeps a screenshot of each scene measured.
# The run is held to two processors, as on the machines the goals are for (KESTRUNE_MEASURE_CPUS
# in tests/e2e/xlib.sh).
# With SCENES = worst, each run measures only the 1024x768 yardstick and the play of the worst
# chart a song file can ask for: level 4 of YozoraCanon made 4096 long notes at speed 1, every one
# of them in view from the play's first frame (scene "worst").
# With SCENES = library, the whole library (library=all) with its cache warm: each run measures the
# 1024x768 yardstick, `find Musics | wc` over 10 000 song folders, then a game of 16 songs and one
# of 10 000 (made by make-library.sh): the frame that enters the select from the title (its
# interval beside the median of the frames after it), the select at rest and the select while F
# steps through the songs four times a second, with the peak memory of each game.
# With SCENES = editor, each run measures only the 640x480 yardstick and the editor playing its
# demo music at 50 % (R twice) with the waveform shown (Ctrl+W), zoomed out to 0.25 pixels a tick
# (Ctrl+- twice) and a chart of 4096 notes, two a tick, about 1800 ticks of them (some 3600
# notes) in view (scene "editor_heavy").
# With SCENES = pitch, each run measures the 1024x768 yardstick and the play of level 4 of
# YozoraCanon five times: as written ("play"), at rates 0.50 and 1.50 with the pitch following
# ("play_x0.50", "play_x1.50") and with it kept (pitch=kept in Options.txt; "play_x0.50_kept",
# "play_x1.50_kept"); the intro's arrow keys set the rate. Its CPU is the whole game's, the audio
# thread's stretching included.
set -euo pipefail
usage="usage: $0 BUILD [RUNS] [SECONDS] [all|worst|library|editor|pitch]"
build=$(cd "${1:?$usage}" && pwd)
runs=${2:-3}
seconds=${3:-6}
scenes=${4:-all}
case $scenes in all|worst|library|editor|pitch) ;; *) echo "$usage" >&2; exit 2 ;; esac
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/xlib.sh"
require_x_tools
pin_measurement "$0" "$@"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
yardstick="$build/tools/kestrune-yardstick"
[ -x "$yardstick" ] || { echo "measure-fps: no $yardstick (build kestrune-yardstick)" >&2; exit 2; }
[ -x "$build/game/Kestrune" ] || { echo "measure-fps: no $build/game/Kestrune (build Kestrune)" >&2; exit 2; }

stage_work "$build/game"
start_xvfb
cd "$work"
results="$work/results.txt"
boots="$work/boots.txt"
: >"$results"
: >"$boots"
hz=$(getconf CLK_TCK)

# User plus system CPU ticks of process $1 so far.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# The same for the main thread of process $1 alone.
main_ticks() { awk '{ print $14 + $15 }' "/proc/$1/task/$1/stat"; }

# Measures process $1 writing frame log $2 for $seconds and appends "RUN SCENE fps p50 p99 max
# cpu rss main" to the results: the frame rate, frame intervals in ms, % of one core, peak MiB so
# far, and the main thread's CPU ms per frame.
measure() {
  local pid=$1 log=$2 run=$3 scene=$4
  local t0 t1 n0 n1 c0 c1 m0 m1 rss
  kill -0 "$pid" 2>/dev/null || fail "the program ended before its $scene was measured"
  n0=$(frames_logged "$log"); c0=$(cpu_ticks "$pid"); m0=$(main_ticks "$pid"); t0=$(date +%s.%N)
  sleep "$seconds"
  n1=$(frames_logged "$log"); c1=$(cpu_ticks "$pid"); m1=$(main_ticks "$pid"); t1=$(date +%s.%N)
  rss=$(awk '/^VmHWM/ { printf "%.0f", $2 / 1024 }' "/proc/$pid/status")
  # Frame intervals of the window, sorted, in ms (mawk has no sort of its own).
  grep -v '^#' "$log" | awk -v a="$n0" -v b="$n1" '
      NR > a && NR <= b { if (have) print ($1 - last) * 1000; last = $1; have = 1 }' |
    sort -n | awk -v n="$((n1 - n0))" -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$hz" \
      -v run="$run" -v scene="$scene" -v rss="$rss" -v m0="$m0" -v m1="$m1" '
      { d[++k] = $1 }
      END {
        p50 = k ? d[int((k - 1) * 0.5) + 1] : 0
        p99 = k ? d[int((k - 1) * 0.99) + 1] : 0
        printf "%s %s %.1f %.1f %.1f %.1f %.0f %s %.2f\n", run, scene, n / (t1 - t0), p50, p99,
          k ? d[k] : 0, (c1 - c0) / hz / (t1 - t0) * 100, rss, n ? (m1 - m0) / hz * 1000 / n : 0
      }' | tee -a "$results"
  # What was measured, kept with KESTRUNE_E2E_SHOTS=FOLDER.
  case $scene in yardstick*) ;; *) shot "$shots/$scene$run.png" ;; esac
}

# Waits up to 120 s for the first frames in log $1 (a slow boot draws its first frames late).
wait_frames() {
  for _ in $(seq 1200); do
    [ "$(frames_logged "$1")" -ge 10 ] && return 0
    sleep 0.1
  done
  fail "no frames in $1"
}

# Appends "RUN SCENE ms" to the boot times: from $4 (the wall clock when the program was started)
# to present number $5 in frame log $3, which the log stamps with the wall clock too.
boot_time() {
  local run=$1 scene=$2 log=$3 started=$4 present=$5
  grep -v '^#' "$log" | awk -v n="$present" -v t0="$started" -v run="$run" -v scene="$scene" '
    NR == n { printf "%s %s %.0f\n", run, scene, ($2 - t0) * 1000 }' | tee -a "$boots"
}

# Measures a bare window of size $2 for run $1 as scene $3.
measure_yardstick() {
  local run=$1 size=$2 scene=$3 log="$work/$3$1.log" started
  started=$(date +%s.%N)
  KESTRUNE_FRAME_LOG=$log "$yardstick" 0 "$size" >/dev/null 2>&1 &
  PROGRAM_PID=$!
  wait_window "Kestrune yardstick" 60 "$PROGRAM_PID" >/dev/null || fail "no yardstick window"
  wait_frames "$log"
  # Its first present shows its first frame.
  [ "$size" != 1024x768 ] || boot_time "$run" boot_yardstick "$log" "$started" 1
  sleep 1
  measure "$PROGRAM_PID" "$log" "$run" "$scene"
  head -n 1 "$log" >"$work/renderer.txt"
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
}

# From the select with its list slid in, to the load of level 4 of YozoraCanon, the last song
# (frame log $1): D goes back from the first song to the last, J three times up to its level 4,
# L asks for it, L again answers yes.
ask_for_yozora_level4() {
  tap_key d
  for _ in 1 2 3; do
    sleep 1
    tap_key j
  done
  sleep 1
  tap_key l
  frames_pass "$1" 30
  tap_key l
}

# Title, select and the densest demo level in play.
measure_title_select_play() {
  local run=$1 log="$work/game/title$1.log"
  cd "$work/game"
  rm -f Setting.txt
  local started
  started=$(date +%s.%N)
  KESTRUNE_FRAME_LOG=$log start_program Kestrune
  wait_frames "$log"
  # The game presents once when its window opens; the boot and the title's first frame follow in
  # the next.
  boot_time "$run" boot_game "$log" "$started" 2
  # The title fades in from white over 60 frames and swings its logo in until frame 90.
  frames_pass "$log" 120
  measure "$PROGRAM_PID" "$log" "$run" title
  tap_key space
  # The select slides its song list in over 120 frames; measured once it has.
  frames_pass "$log" 130
  measure "$PROGRAM_PID" "$log" "$run" select
  ask_for_yozora_level4 "$log"
  # The hand-over (275 frames), the load, the play's "ready" and the song's sparse first bars.
  frames_pass "$log" 290
  sleep 25
  measure "$PROGRAM_PID" "$log" "$run" play
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
}

# The play of level 4 of YozoraCanon for run $1 as scene $2, its rate stepped $3 times by the
# intro's key $4 (Left slower, Right faster), the pitch kept when $5 is 1.
measure_rate_play() {
  local run=$1 scene=$2 steps=$3 key=$4 kept=$5 log="$work/pitch/$2$1.log"
  cd "$work/pitch"
  rm -f Setting.txt Options.txt
  if [ "$kept" = 1 ]; then printf 'pitch=kept\n' >Options.txt; fi
  KESTRUNE_FRAME_LOG=$log start_program Kestrune
  wait_frames "$log"
  frames_pass "$log" 120
  tap_key space
  frames_pass "$log" 130
  ask_for_yozora_level4 "$log"
  # The hand-over (275 frames) and the load; the rate keys in the intro, before the music.
  frames_pass "$log" 280
  local i
  for i in $(seq "$steps"); do tap_key "$key" 0.05; done
  sleep 25
  measure "$PROGRAM_PID" "$log" "$run" "$scene"
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
}

# Every level of song folder $1 made the worst chart a song file can ask for (whichever level the
# keys reach): 4096 long notes (the most a level holds), the five lanes in turn every 2 ticks from
# tick 200, each 9 ticks long so that none cuts the one before it in its lane, at speed 1, which
# puts every note in view.
make_worst_chart() {
  local level
  for level in 1 2 3 4; do
    awk 'BEGIN { for (k = 0; k < 4096; k++) printf "%d\t,%d\t,%d\r\n", 200 + 2 * k, k % 5 + 1, 9 }' \
      >"$1/level$level.txt"
  done
  sed -i 's/^Speed\([1-4]\)=[0-9]*/Speed\1=1/' "$1/Setting.txt"
  [ "$(grep -c '^Speed[1-4]=1' "$1/Setting.txt")" = 4 ] || fail "no Speed1..4 in $1/Setting.txt"
  rm -f "$1/rankdate.rnk"
}

# The play of the worst chart, measured from a few seconds in: its notes begin at 2 s and every
# one stays in view until 12 s after its time.
measure_worst_play() {
  local run=$1 log="$work/worst/worst$1.log"
  cd "$work/worst"
  rm -f Setting.txt
  KESTRUNE_FRAME_LOG=$log start_program Kestrune
  wait_frames "$log"
  frames_pass "$log" 120
  tap_key space
  frames_pass "$log" 130
  ask_for_yozora_level4 "$log"
  # The hand-over (275 frames) runs at the select's pace; the play's frames may come slowly.
  frames_pass "$log" 275
  sleep 5
  measure "$PROGRAM_PID" "$log" "$run" worst
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
}

# The result of a short play, then the notice of a song that cannot be loaded.
measure_result_notice() {
  local run=$1 log="$work/short/result$1.log"
  cd "$work/short"
  rm -f Setting.txt Musics/*/rankdate.rnk
  KESTRUNE_FRAME_LOG=$log start_program Kestrune
  wait_frames "$log"
  frames_pass "$log" 100
  tap_key space
  frames_pass "$log" 130
  # Level 1 of the first song: L asks, L answers yes; the play ends with the cut music.
  tap_key l
  frames_pass "$log" 30
  tap_key l
  # The result writes the ranking on its first frame, then fades in over three seconds and
  # builds up over about fifteen; measured after its fade.
  for _ in $(seq 600); do
    [ -f "Musics/$first/rankdate.rnk" ] && break
    sleep 0.5
  done
  [ -f "Musics/$first/rankdate.rnk" ] || fail "no result after the short play"
  frames_pass "$log" 200
  measure "$PROGRAM_PID" "$log" "$run" result
  # F12 goes back to the title, whose white opening takes 60 frames.
  tap_key F12 0.5
  frames_pass "$log" 100
  tap_key space
  frames_pass "$log" 130
  # F goes to the second song, whose level 1 is gone: L, L and the load fails to the notice.
  tap_key f
  sleep 1
  tap_key l
  frames_pass "$log" 30
  tap_key l
  # The hand-over takes 275 frames under the paper sheet; the notice is the error picture on
  # black, whose top 300 rows are black once its paper has faded (the select's own mean brightness
  # is close to 0.15, so the whole screen's tells them apart poorly).
  local dark=0
  for _ in $(seq 600); do
    shot "$shots/waiting.png"
    above 0.02 "$(region_mean "$shots/waiting.png" 1024x300+0+0)" && { dark=1; break; }
    sleep 0.1
  done
  [ $dark = 1 ] || fail "no notice after asking for a song without its level"
  local saved=$seconds
  seconds=$notice_seconds
  measure "$PROGRAM_PID" "$log" "$run" notice
  seconds=$saved
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
}

# The editor with the demo set loaded (Ctrl+O), still, then playing its music (Space).
measure_editor() {
  local run=$1 log="$work/editor/editor$1.log"
  cd "$work/editor"
  KESTRUNE_FRAME_LOG=$log start_program KestruneScoreMaker
  wait_frames "$log"
  focus
  xdotool keydown ctrl o
  sleep 0.2
  xdotool keyup o ctrl
  sleep 3
  measure "$PROGRAM_PID" "$log" "$run" editor
  focus
  tap_key space
  sleep 1
  measure "$PROGRAM_PID" "$log" "$run" editor_play
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
}

# The longest interval among the 12 presents after wall time $3 in frame log $2, and the median of
# the 60 intervals after those, appended as "RUN entry_SCENE event_ms median_ms" to the results.
record_entry() {
  local run=$1 log=$2 at=$3 scene=$4
  grep -v '^#' "$log" | awk -v at="$at" -v run="$run" -v scene="$scene" '
    { t[NR] = $1; wall[NR] = $2 }
    END {
      for (i = 2; i <= NR; i++) if (wall[i] >= at) { first = i; break }
      worst = first
      for (i = first; i < first + 12 && i <= NR; i++) if (t[i] - t[i - 1] > t[worst] - t[worst - 1]) worst = i
      n = 0
      for (i = first + 12; i <= NR && n < 60; i++) d[++n] = (t[i] - t[i - 1]) * 1000
      for (i = 2; i <= n; i++) { v = d[i]; for (j = i - 1; j >= 1 && d[j] > v; j--) d[j + 1] = d[j]; d[j + 1] = v }
      printf "%s entry_%s %.1f %.1f\n", run, scene, (t[worst] - t[worst - 1]) * 1000, n ? d[int((n + 1) / 2)] : 0
    }' | tee -a "$entries"
}

# A game of the whole library in $1, started until its cache is written and its scan is over, so
# that the runs measure it warm.
warm_library() {
  cd "$1"
  KESTRUNE_FRAME_LOG="$work/warm.log" start_program Kestrune
  wait_frames "$work/warm.log"
  frames_pass "$work/warm.log" 120
  tap_key space
  for _ in $(seq 1800); do
    [ -f SongLibrary.cache ] && break
    sleep 0.1
  done
  [ -f SongLibrary.cache ] || fail "no SongLibrary.cache in $1 after three minutes"
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
}

# The select of the library in folder $2 for run $1, as scene $3: entry, rest, stepping.
measure_library_select() {
  local run=$1 log="$work/$3$1.log" at
  cd "$2"
  rm -f Setting.txt
  KESTRUNE_FRAME_LOG=$log start_program Kestrune
  wait_frames "$log"
  frames_pass "$log" 120
  focus
  sleep 1.5
  at=$EPOCHREALTIME
  send_keys keydown space
  sleep 0.25
  send_keys keyup space
  frames_pass "$log" 130
  record_entry "$run" "$log" "$at" "$3"
  measure "$PROGRAM_PID" "$log" "$run" "$3"
  # F four times a second: a new song, its preview and the credits around it each time.
  (
    for _ in $(seq $((seconds * 4 + 8))); do
      send_keys keydown f
      sleep 0.05
      send_keys keyup f
      sleep 0.2
    done
  ) &
  local stepper=$!
  sleep 1
  measure "$PROGRAM_PID" "$log" "$run" "$3_stepping"
  wait "$stepper" || true
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
}

if [ "$scenes" = library ]; then
  entries="$work/entries.txt"
  finds="$work/finds.txt"
  : >"$entries"
  : >"$finds"
  for size in 16 10000; do
    mkdir -p "$work/lib$size"
    cp -r "$build/game/." "$work/lib$size/"
    rm -rf "$work/lib$size/CMakeFiles" "$work/lib$size"/*.a "$work/lib$size/Makefile" \
      "$work/lib$size/cmake_install.cmake" "$work/lib$size/Musics"
    "$here/make-library.sh" "$build" "$work/lib$size" "$size" >/dev/null
    printf 'library=all\r\n' >"$work/lib$size/Options.txt"
    warm_library "$work/lib$size"
  done
  start_key_sender
  echo "run scene fps interval_p50_ms interval_p99_ms interval_max_ms cpu_% peak_rss_MiB"
  for run in $(seq "$runs"); do
    measure_yardstick "$run" 1024x768 yardstick
    cd "$work/lib10000"
    t0=$EPOCHREALTIME
    find Musics | wc >/dev/null
    t1=$EPOCHREALTIME
    awk -v a="$t0" -v b="$t1" -v run="$run" 'BEGIN { printf "%s find_wc %.1f\n", run, (b - a) * 1000 }' | tee -a "$finds"
    measure_library_select "$run" "$work/lib16" select16
    measure_library_select "$run" "$work/lib10000" select10000
  done
  echo
  echo "$(sed 's/^# //' "$work/renderer.txt"), KESTRUNE_MULTISAMPLE=${KESTRUNE_MULTISAMPLE:-unset}, $runs runs of $seconds s"
  triple() { sort -n | awk '{ v[NR] = $1 } END { printf "%7.1f / %7.1f / %7.1f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
  echo "scene                  fps min / median / max       p99 ms    peak MiB min / median / max"
  for scene in yardstick select16 select16_stepping select10000 select10000_stepping; do
    printf "%-20s %s   %8s   %s\n" "$scene" "$(awk -v s="$scene" '$2 == s { print $3 }' "$results" | triple)" \
      "$(awk -v s="$scene" '$2 == s { print $5 }' "$results" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')" \
      "$(awk -v s="$scene" '$2 == s { print $8 }' "$results" | triple)"
  done
  echo
  echo "entering the select, ms: the entry frame's interval min / median / max (median of the frames after)"
  for scene in select16 select10000; do
    printf "%-20s %s   (%s)\n" "entry_$scene" "$(awk -v s="entry_$scene" '$2 == s { print $3 }' "$entries" | triple)" \
      "$(awk -v s="entry_$scene" '$2 == s { print $4 }' "$entries" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')"
  done
  printf "%-20s %s\n" "find Musics | wc" "$(awk '{ print $3 }' "$finds" | triple)"
  awk '$2 == "entry_select16" { a[$1] = $3 } $2 == "entry_select10000" { b[$1] = $3 }
    END { printf "10 000 against 16, per run, frames of 16.7 ms:"; for (r in a) printf " %+.1f", (b[r] - a[r]) / 16.667; print "" }' "$entries"
  exit 0
fi

# The demo set's level made 4096 notes, two a tick (lanes 1-3 and 4-5 in turn), every seventh
# a long note of 30 ticks.
make_dense_editor_chart() {
  awk 'BEGIN { for (i = 0; i < 4096; i++) {
      t = int(i / 2); lane = (i % 2 == 0) ? 1 + t % 3 : 4 + t % 2
      printf "%d\t,%d\t,%d\r\n", t, lane, (i % 7 == 0) ? 30 : 0 } }' > "$1/Level0.txt"
}

# The editor with the dense chart loaded, the waveform shown, zoomed out to 0.25 pixels a tick,
# playing at 50 %.
measure_editor_heavy() {
  local run=$1 log="$work/heavy/editor$1.log"
  cd "$work/heavy"
  KESTRUNE_FRAME_LOG=$log start_program KestruneScoreMaker
  wait_frames "$log"
  focus
  xdotool keydown ctrl o
  sleep 0.2
  xdotool keyup o ctrl
  sleep 3
  xdotool keydown ctrl w
  sleep 0.2
  xdotool keyup w ctrl
  for step in 1 2; do
    xdotool keydown ctrl minus
    sleep 0.2
    xdotool keyup minus ctrl
  done
  tap_key r
  tap_key r
  sleep 2
  tap_key space
  sleep 1
  measure "$PROGRAM_PID" "$log" "$run" editor_heavy
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
}

# The notice lasts 182 frames, three seconds at 60 frames a second, and is found a second or so in
# (once its paper has faded): one second of it is measured, so that no title frame is counted.
notice_seconds=1
# A program folder copied from the build, without the build's own files.
copy_program() {
  mkdir -p "$2"
  cp -r "$1/." "$2/"
  rm -rf "$2/CMakeFiles" "$2"/*.a "$2/Makefile" "$2/cmake_install.cmake"
}
if [ "$scenes" = worst ]; then
  copy_program "$build/game" "$work/worst"
  make_worst_chart "$work/worst/Musics/YozoraCanon"
  listed="yardstick worst"
elif [ "$scenes" = pitch ]; then
  copy_program "$build/game" "$work/pitch"
  listed="yardstick play play_x0.50 play_x0.50_kept play_x1.50 play_x1.50_kept"
elif [ "$scenes" = editor ]; then
  copy_program "$build/editor" "$work/heavy"
  make_dense_editor_chart "$work/heavy"
  listed="yardstick_editor editor_heavy"
else
  copy_program "$build/game" "$work/game"
  copy_program "$build/game" "$work/short"
  copy_program "$build/editor" "$work/editor"
  first=$(ls "$work/short/Musics" | head -n 1)
  second=$(ls "$work/short/Musics" | sed -n 2p)
  "$here/short-song.sh" "$work/short/Musics/$first" 25 || fail "cannot cut $first short"
  rm -f "$work/short/Musics/$second/level1.txt"
  listed="yardstick title select play result notice yardstick_editor editor editor_play"
fi

echo "run scene fps interval_p50_ms interval_p99_ms interval_max_ms cpu_% peak_rss_MiB main_ms_per_frame"
for run in $(seq "$runs"); do
  if [ "$scenes" = editor ]; then
    measure_yardstick "$run" 640x480 yardstick_editor
    measure_editor_heavy "$run"
    continue
  fi
  measure_yardstick "$run" 1024x768 yardstick
  if [ "$scenes" = worst ]; then
    measure_worst_play "$run"
    continue
  fi
  if [ "$scenes" = pitch ]; then
    measure_rate_play "$run" play 0 Left 0
    measure_rate_play "$run" play_x0.50 10 Left 0
    measure_rate_play "$run" play_x0.50_kept 10 Left 1
    measure_rate_play "$run" play_x1.50 10 Right 0
    measure_rate_play "$run" play_x1.50_kept 10 Right 1
    continue
  fi
  measure_title_select_play "$run"
  measure_result_notice "$run"
  measure_yardstick "$run" 640x480 yardstick_editor
  measure_editor "$run"
done

echo
echo "$(sed 's/^# //' "$work/renderer.txt"), KESTRUNE_MULTISAMPLE=${KESTRUNE_MULTISAMPLE:-unset}, $runs runs of $seconds s"
echo "scene            fps min / median / max    cpu % min / median / max   p99 ms    peak MiB  fps/yardstick  main ms/frame min / median / max"
# The median frame rate of scene $1 over the runs.
median_fps() { awk -v s="$1" '$2 == s { print $3 }' "$results" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The middle of column $2 of scene $1's lines; "min/median/max" with $3 = all.
column() {
  awk -v s="$1" -v c="$2" '$2 == s { print $c }' "$results" | sort -n |
    awk -v all="${3:-}" '{ v[NR] = $1 } END {
      m = v[int((NR + 1) / 2)]
      if (all) printf "%6.1f / %6.1f / %6.1f", v[1], m, v[NR]; else printf "%s", m }'
}
for scene in $listed; do
  # The editor's window is 640x480 and is set beside the yardstick of that size.
  case $scene in editor*|yardstick_editor) yard=$(median_fps yardstick_editor) ;; *) yard=$(median_fps yardstick) ;; esac
  fps=$(column "$scene" 3)
  printf "%-16s %s   %s   %8.1f   %7.0f   %6.2f   %s\n" "$scene" "$(column "$scene" 3 all)" \
    "$(column "$scene" 7 all)" "$(column "$scene" 5)" "$(awk -v s="$scene" '$2 == s && $8 > m { m = $8 } END { print m }' "$results")" \
    "$(awk -v f="$fps" -v y="$yard" 'BEGIN { print (y > 0 ? f / y : 0) }')" "$(column "$scene" 9 all)"
done
# The worst chart's runs start no game from the title's boot to measure.
[ "$scenes" = all ] || exit 0
echo
echo "boot to the first frame, ms: min / median / max"
for scene in boot_yardstick boot_game; do
  awk -v s="$scene" '$2 == s { print $3 }' "$boots" | sort -n |
    awk -v s="$scene" '{ v[NR] = $1 } END { printf "%-16s %6.0f / %6.0f / %6.0f\n", s, v[1], v[int((NR + 1) / 2)], v[NR] }'
done
awk '$2 == "boot_yardstick" { y[++a] = $3 } $2 == "boot_game" { g[++b] = $3 }
  END { if (a && b) printf "game / yardstick, per run: %s\n", ratios(g, y, b) }
  function ratios(g, y, n,   i, out) { for (i = 1; i <= n; i++) out = out sprintf(" %.2f", g[i] / y[i]); return out }' "$boots"
