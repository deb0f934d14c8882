#!/usr/bin/env bash
# measure-hitches.sh BUILD [RUNS] -- the frames in which the game changes what it loads, in a real
# window under Xvfb: entering the select from the title, each change of song in the select (the
# preview music is swapped) and the play's load after the hand-over. For each event it prints the
# longest frame interval in the few frames in which the game takes the event up (the event's
# frame), the median interval of the 30 frames before those and the 30 after them, and their
# ratio; then each event's min / median / max ratio over RUNS (default 3). A key the select does
# not use is measured the same way (no_change): the ratio of frames in which nothing happens. The kit writes each
# present's moment to KESTRUNE_FRAME_LOG; a key's moment is the wall clock as it goes down or up
# (as the game takes it), which the log stamps too. KESTRUNE_HITCH_LOGS=FOLDER keeps the frame
# logs. The run is held to two processors, as measure-fps.sh is.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD [RUNS]}" && pwd)
runs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/xlib.sh"
require_x_tools
pin_measurement "$0" "$@"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
[ -x "$build/game/Kestrune" ] || { echo "measure-hitches: no $build/game/Kestrune (build Kestrune)" >&2; exit 2; }

stage_work "$build/game"
start_xvfb
cd "$work"
results="$work/hitches.txt"
: >"$results"

# Appends "RUN EVENT event_ms around_ms ratio" for an event that the game takes up at the first
# present after wall time $4 in frame log $3: the event's frame is the longest interval among the
# $6 presents from the $5th after that moment (0: the first) on; around it are the 30 intervals
# before those presents and the 30 after them.
record_event() {
  local run=$1 event=$2 log=$3 at=$4 skip=$5 span=$6
  grep -v '^#' "$log" | awk -v at="$at" -v skip="$skip" -v span="$span" -v run="$run" -v event="$event" '
    { t[NR] = $1; wall[NR] = $2 }
    END {
      first = 0
      for (i = 2; i <= NR; i++) if (wall[i] >= at) { first = i + skip; break }
      last = first + span - 1
      if (!first || last > NR) { print "measure-hitches: too few frames after " event > "/dev/stderr"; exit 1 }
      worst = first
      for (i = first; i <= last; i++) if (t[i] - t[i - 1] > t[worst] - t[worst - 1]) worst = i
      n = 0
      for (i = first - 30; i < first; i++) if (i >= 2) d[++n] = t[i] - t[i - 1]
      for (i = last + 1; i <= NR && i <= last + 30; i++) d[++n] = t[i] - t[i - 1]
      # Sorted by insertion: a few dozen values.
      for (i = 2; i <= n; i++) { v = d[i]; for (j = i - 1; j >= 1 && d[j] > v; j--) d[j + 1] = d[j]; d[j + 1] = v }
      median = n ? d[int((n + 1) / 2)] : 0
      ms = (t[worst] - t[worst - 1]) * 1000
      printf "%s %s %.1f %.1f %.2f\n", run, event, ms, median * 1000, (median > 0 ? ms / 1000 / median : 0)
    }' | tee -a "$results"
}

# Seconds of quiet before and after an event: over 30 frames even at 20 frames a second.
quiet=1.5

# Frames presented in log $1 at or after wall time $2.
frames_since() { grep -v '^#' "$1" | awk -v at="$2" '$2 >= at { n++ } END { print n + 0 }'; }

# Waits until log $1 holds $3 frames presented at or after wall time $2.
frames_since_reach() {
  for _ in $(seq 3000); do
    [ "$(frames_since "$1" "$2")" -ge "$3" ] && return 0
    sleep 0.1
  done
  fail "fewer than $3 frames in 300 s"
}

# Presses key $3 and records event $2 of run $1 in log $7, taken up at the key's going down ($4
# "down") or up ("up"); its frame is looked for from the $5th present after that moment, among $6.
# Nothing is started on the machine from the 30 frames before the event to the 30 after it: the
# key goes through the key sender, the moment is the shell's own clock, the waits are sleeps. (A
# process started there, even a frame-count poll, lengthened those frames by half their length.)
key_event() {
  local run=$1 event=$2 key=$3 when=$4 skip=$5 span=$6 log=$7 at
  sleep "$quiet"
  if [ "$when" = down ]; then at=$EPOCHREALTIME; fi
  send_keys keydown "$key"
  sleep 0.25
  send_keys keyup "$key"
  if [ "$when" = up ]; then at=$EPOCHREALTIME; fi
  if [ "$skip" -gt 0 ]; then
    # A late event: the polling stops well before it.
    frames_since_reach "$log" "$at" $((skip - 40))
    sleep "$quiet"
  fi
  sleep "$quiet"
  frames_since_reach "$log" "$at" $((skip + span + 30))
  record_event "$run" "$event" "$log" "$at" "$skip" "$span"
}

measure_run() {
  local run=$1 log="$work/hitches$1.log"
  rm -f Setting.txt
  KESTRUNE_FRAME_LOG=$log start_program Kestrune
  start_key_sender
  send_keys windowfocus "$WIN"
  frames_pass "$log" 10
  # The title fades in over 60 frames and swings its logo in until frame 90.
  frames_pass "$log" 140
  # The title takes the key as it goes down and keeps a picture of itself; the select builds
  # itself in the next frame.
  key_event "$run" select_entry space down 0 3 "$log"
  frames_pass "$log" 120
  # F goes to the next song and D back, each on the key's release: the preview music changes.
  for key in f f f d d; do
    key_event "$run" song_change "$key" up 0 3 "$log"
    frames_pass "$log" 20
  done
  # A key the select does not use: frames in which nothing changes, measured the same way, the
  # yardstick of the events.
  key_event "$run" no_change x up 0 3 "$log"
  frames_pass "$log" 20
  # L asks for level 1 of the song, L again answers yes; the hand-over runs 276 frames, then the
  # play loads its chart and its music. The load presents its paper sheet before it reads the
  # files: two presents in its frame.
  send_keys keydown l
  sleep 0.25
  send_keys keyup l
  frames_pass "$log" 30
  key_event "$run" play_load l up 260 40 "$log"
  [ -z "${KESTRUNE_HITCH_LOGS:-}" ] || cp "$log" "$KESTRUNE_HITCH_LOGS/"
  stop_key_sender
  end_process "$PROGRAM_PID"
  PROGRAM_PID=""
}

echo "run event event_interval_ms median_around_ms ratio"
for run in $(seq "$runs"); do
  measure_run "$run"
done
echo
echo "event            ratio min / median / max    event ms median   around ms median"
for event in select_entry song_change play_load no_change; do
  awk -v e="$event" '$2 == e { print $5, $3, $4 }' "$results" | sort -n | awk -v e="$event" '
    { r[NR] = $1; ms[NR] = $2; around[NR] = $3 }
    END {
      if (!NR) exit
      m = int((NR + 1) / 2)
      # The event and around columns are each sorted on their own for their medians.
      n = asort_copy(ms, a); k = asort_copy(around, b)
      printf "%-16s %5.2f / %5.2f / %5.2f    %14.1f   %14.1f\n", e, r[1], r[m], r[NR], a[m], b[m]
    }
    function asort_copy(src, dst,   i, j, v) {
      for (i = 1; i <= NR; i++) dst[i] = src[i]
      for (i = 2; i <= NR; i++) { v = dst[i]; for (j = i - 1; j >= 1 && dst[j] > v; j--) dst[j + 1] = dst[j]; dst[j + 1] = v }
      return NR
    }'
done
