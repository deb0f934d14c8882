# xlib.sh -- shared helpers for the end-to-end runs in a real X window (sourced, not run).
# KESTRUNE_PROGRAM_PRELOAD is handed to the program under test as LD_PRELOAD (the sanitizer
# run uses it); the X tools run without it. The programs are asked to name threads already
# running when their window starts (KESTRUNE_CHECK_INIT_THREADS=0 where a profiler adds some).

# Skips the test (CTest's skip code 77) with a clear message when Xvfb or the X tools are missing.
require_x_tools() {
  local tool
  for tool in Xvfb xdotool xdpyinfo xwininfo import convert compare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/setup.sh installs it); end-to-end run skipped"
      exit 77
    fi
  done
}

# The frame-rate goals are for a machine of two cores. On a machine with more, a measuring script
# runs itself again held to the first two processors it may use (Xvfb, the programs and the tools
# alike), with the software renderer told to start two threads, as it does on two cores.
# KESTRUNE_MEASURE_CPUS=N holds it to N processors instead; 0 leaves the machine as it is.
# Call it as: pin_measurement "$0" "$@"
pin_measurement() {
  local count=${KESTRUNE_MEASURE_CPUS:-2} allowed list
  case $count in '' | *[!0-9]*) fail "KESTRUNE_MEASURE_CPUS must be a number, not '$count'" ;; esac
  [ "$count" -gt 0 ] && [ -z "${KESTRUNE_MEASURE_PINNED:-}" ] || return 0
  command -v taskset >/dev/null 2>&1 || { echo "measure: no taskset; the run uses every processor"; return 0; }
  # The processors this process may use ("0-3,8" and the like), one number each.
  allowed=$(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
  [ "$(echo "$allowed" | wc -l)" -gt "$count" ] || return 0
  list=$(echo "$allowed" | head -n "$count" | paste -sd,)
  echo "measure: held to processors $list of $(echo "$allowed" | wc -l) (KESTRUNE_MEASURE_CPUS=$count)"
  export KESTRUNE_MEASURE_PINNED=$list LP_NUM_THREADS=$count
  exec taskset -c "$list" "$@"
}

# Copies the staged program folder $1 into a new temporary folder $work (screenshots go to
# $shots in it) and removes it all on exit, with the display and the program.
# KESTRUNE_E2E_SHOTS=FOLDER keeps the screenshots, whether the run passed or not.
stage_work() {
  work=$(mktemp -d)
  shots="$work/shots"
  trap 'keep_shots; stop_x; rm -rf "$work"' EXIT
  # The game's log goes with the rest, not into the caller's home.
  export XDG_STATE_HOME="$work/state"
  cp -r "$1/." "$work/"
  rm -rf "$work/CMakeFiles" "$work"/*.a "$work/Makefile" "$work/cmake_install.cmake"
  mkdir -p "$shots"
}

keep_shots() {
  if [ -n "${KESTRUNE_E2E_SHOTS:-}" ]; then mkdir -p "$KESTRUNE_E2E_SHOTS" && cp "$shots"/*.png "$KESTRUNE_E2E_SHOTS/" 2>/dev/null; fi
  return 0
}

# Starts Xvfb on a display it picks itself (runs in parallel never collide) and exports
# DISPLAY. -noreset: with no client connected yet, every probe's disconnect would otherwise make
# the server reset itself, and a program connecting during a reset finds no display.
start_xvfb() {
  local fifo n=""
  fifo=$(mktemp -u)
  XVFB_LOG=$(mktemp)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >"$XVFB_LOG" 2>&1 &
  XVFB_PID=$!
  read -r -t 30 n <"$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || fail "could not start Xvfb"
  export DISPLAY=":$n"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb on $DISPLAY does not answer"
}

# Ends process $1: SIGTERM, then SIGKILL when it is still there after 5 s. A program inside a
# modal message box never reads the quit that SDL makes of SIGTERM, and an unbounded wait for it
# would hang the run instead of failing it.
end_process() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Stops what start_program and start_xvfb started and waits for them to go, so that the next
# run's server never meets this one's sockets.
stop_x() {
  stop_key_sender
  if [ -n "${PROGRAM_PID:-}" ]; then end_process "$PROGRAM_PID"; fi
  if [ -n "${XVFB_PID:-}" ]; then end_process "$XVFB_PID"; fi
  PROGRAM_PID=""
  XVFB_PID=""
  rm -f "${XVFB_LOG:-}" "${PROGRAM_LOG:-}"
  return 0
}

# Waits up to $2 seconds for a window named $1 and prints its id; gives up early when the
# program ($3) has ended.
wait_window() {
  local id=""
  for _ in $(seq $(( $2 * 10 ))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    [ -z "${3:-}" ] || kill -0 "$3" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Starts ./$1 in the current folder (its output into PROGRAM_LOG) and waits for its window
# titled $1; sets PROGRAM_PID and WIN. A program that ends before its window shows is started
# once more, after its output is shown: a start can meet a display that is not ready.
start_program() {
  local attempt
  PROGRAM_LOG=${PROGRAM_LOG:-$(mktemp)}
  for attempt in 1 2; do
    KESTRUNE_CHECK_INIT_THREADS=${KESTRUNE_CHECK_INIT_THREADS-1} LD_PRELOAD="${KESTRUNE_PROGRAM_PRELOAD:-}" "./$1" >"$PROGRAM_LOG" 2>&1 &
    PROGRAM_PID=$!
    if WIN=$(wait_window "$1" 90 "$PROGRAM_PID"); then
      # Threads already running when the window starts can hang that start (a fork in it).
      if grep -q "^kit: Init with" "$PROGRAM_LOG"; then fail "$(grep "^kit: Init with" "$PROGRAM_LOG")"; fi
      return 0
    fi
    if kill -0 "$PROGRAM_PID" 2>/dev/null; then fail "the $1 window did not appear in 90 s"; fi
    wait "$PROGRAM_PID" && status=0 || status=$?
    echo "$1 (attempt $attempt) ended with status $status before its window appeared; its output:"
    sed 's/^/  | /' "$PROGRAM_LOG"
    PROGRAM_PID=""
  done
  fail "the $1 window did not appear"
}

# What a failed run shows besides its message: the program's output and the display's state.
show_diagnostics() {
  if [ -n "${PROGRAM_LOG:-}" ] && [ -s "$PROGRAM_LOG" ]; then
    echo "program output (last 40 lines):"
    tail -n 40 "$PROGRAM_LOG" | sed 's/^/  | /'
  fi
  if [ -n "${PROGRAM_PID:-}" ]; then
    if kill -0 "$PROGRAM_PID" 2>/dev/null; then echo "the program is running"; else echo "the program has ended"; fi
  fi
  if [ -n "${DISPLAY:-}" ]; then
    if xdpyinfo >/dev/null 2>&1; then
      echo "$DISPLAY answers; its top-level windows:"
      xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]* "[^"]*"\).*/  \1/p' | head -n 20
    else
      echo "$DISPLAY does not answer"
    fi
  fi
  if [ -n "${XVFB_LOG:-}" ] && [ -s "$XVFB_LOG" ]; then
    echo "Xvfb output (last 20 lines):"
    tail -n 20 "$XVFB_LOG" | sed 's/^/  | /'
  fi
  return 0
}

# Gives window $1 (default $WIN) the keyboard: there is no window manager under Xvfb.
focus() { xdotool windowfocus "${1:-$WIN}" 2>/dev/null || true; }

# The id of a visible window other than the program's own ($WIN) captioned exactly $1; empty
# when there is none. SDL's message boxes carry only a UTF-8 name, which xwininfo shows and
# xdotool's name search does not; a box may share its caption with the program's window.
window_captioned() {
  local own
  own=$(printf '0x%x' "${WIN:-0}")
  xwininfo -root -tree 2>/dev/null |
    awk -v name="\"$1\":" -v own="$own" 'index($0, name) && $1 != own { print $1; exit }'
  return 0
}

# Waits up to 20 s for a message box captioned $1 and sets BOX to its id; fails when none shows.
# A save's box comes only once the file is on disk, which takes a while on a busy machine.
wait_box() {
  BOX=""
  for _ in $(seq 200); do
    BOX=$(window_captioned "$1")
    [ -n "$BOX" ] && return 0
    sleep 0.1
  done
  fail "no message box \"$1\" appeared"
}

# Waits for a message box captioned $1, answers it with key $2 and waits for it to close; fails
# when none shows or it stays.
answer_box() {
  wait_box "$1"
  echo "message box \"$1\" is window $BOX: $2"
  focus "$BOX"
  sleep 0.3
  xdotool key "$2"
  for _ in $(seq 100); do
    [ -z "$(window_captioned "$1")" ] && return 0
    sleep 0.1
  done
  fail "the message box \"$1\" did not close"
}

# Waits up to 10 s for the program window's title to be $1.
expect_title() {
  local title=""
  for _ in $(seq 100); do
    title=$(xdotool getwindowname "$WIN" 2>/dev/null || true)
    [ "$title" = "$1" ] && { echo "title: $title"; return 0; }
    sleep 0.1
  done
  fail "the title is \"$title\", not \"$1\""
}

# Presses and releases a key with a hold of $2 seconds (default 0.25: seen by a loop that runs
# slowly, yet a short press at 60 frames a second), as a real keyboard does (XTEST), into the
# focused program window.
tap_key() {
  focus
  xdotool keydown "$1"
  sleep "${2:-0.25}"
  xdotool keyup "$1"
}

# A key sender that stays running: xdotool reading its commands from a pipe. A key sent through
# it starts no process, which on a loaded machine would slow the very frames being measured.
start_key_sender() {
  local pipe="$work/keys"
  rm -f "$pipe"
  mkfifo "$pipe"
  xdotool - <"$pipe" >/dev/null 2>&1 &
  KEY_SENDER_PID=$!
  exec {KEY_SENDER}>"$pipe"
}

# Sends one xdotool command ("keydown KEY", "keyup KEY", "windowfocus ID") through the sender.
send_keys() { echo "$*" >&"$KEY_SENDER"; }

# Ends the key sender, if one runs: at the end of its input it ends itself.
stop_key_sender() {
  if [ -n "${KEY_SENDER:-}" ]; then exec {KEY_SENDER}>&-; fi
  if [ -n "${KEY_SENDER_PID:-}" ]; then end_process "$KEY_SENDER_PID"; fi
  KEY_SENDER=""
  KEY_SENDER_PID=""
  return 0
}

# Presents logged so far in the kit's frame log $1 (KESTRUNE_FRAME_LOG; its header lines start
# with #).
frames_logged() { grep -vc '^#' "$1" || true; }

# Waits until the program has presented $2 more frames to log $1 (up to 300 s): the scenes'
# timelines count frames, and a busy machine draws fewer of them a second.
frames_pass() {
  local target
  target=$(($(frames_logged "$1") + $2))
  for _ in $(seq 3000); do
    [ "$(frames_logged "$1")" -ge "$target" ] && return 0
    sleep 0.1
  done
  fail "fewer than $2 frames in 300 s"
}

# Screenshot of the window into $1.
shot() { import -window "${2:-$WIN}" "$1"; }

# Mean brightness (0..1) of a region WxH+X+Y of a screenshot.
region_mean() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }

# Standard deviation of the brightness (0..1) of a region: 0 for a flat colour.
region_spread() {
  convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:
}

# Mean of one channel (r, g or b, 0..1) of a region.
channel_mean() { convert "$1" -crop "$2" +repage -format "%[fx:mean.$3]" info:; }

# The normalised root-mean-square difference (0..1) of two screenshots.
# (compare exits 1 when the pictures differ: that is an answer, not a failure.)
difference() { { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -n 's/.*(\(.*\)).*/\1/p'; }

# True when the number $1 is above $2 (both may be fractions).
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

# Fails the test unless region $2 of screenshot $1 shows a picture (not flat, not black).
expect_picture() {
  local mean spread
  mean=$(region_mean "$1" "$2")
  spread=$(region_spread "$1" "$2")
  above "$mean" 0.02 || fail "$(basename "$1") is black in $2 (mean $mean)"
  above "$spread" 0.02 || fail "$(basename "$1") is one flat colour in $2 (spread $spread)"
  echo "probe: $(basename "$1") $2 mean $mean spread $spread"
}

# Fails the test unless screenshots $1 and $2 differ by more than $3.
expect_different() {
  local d
  d=$(difference "$1" "$2")
  above "${d:-0}" "$3" || fail "$(basename "$1") and $(basename "$2") look the same ($d)"
  echo "probe: $(basename "$1") vs $(basename "$2") differ by $d"
}

# Waits up to $2 seconds for process $1 to end and returns its exit status (124 when it runs on).
wait_exit() {
  for _ in $(seq $(( $2 * 10 ))); do
    kill -0 "$1" 2>/dev/null || { wait "$1"; return $?; }
    sleep 0.1
  done
  return 124
}

# Takes screenshots into $1 every second until region $2 shows a picture (spread above 0.1),
# for up to $3 seconds: frames may come slowly on a busy machine.
wait_picture() {
  for _ in $(seq "$3"); do
    shot "$1"
    above "$(region_spread "$1" "$2")" 0.1 && return 0
    sleep 1
  done
  fail "no picture in $(basename "$1") after $3 s"
}

# Takes screenshots into $1 until it differs from $2 by more than $3, for up to $4 seconds.
wait_change() {
  for _ in $(seq "$4"); do
    shot "$1"
    above "$(difference "$1" "$2")" "$3" && return 0
    sleep 1
  done
  fail "the screen did not change from $(basename "$2") in $4 s"
}

# Fails the test with a message and what may explain it.
fail() {
  echo "FAIL: $*"
  show_diagnostics
  exit 1
}
