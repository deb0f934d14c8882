# xlib.sh -- shared helpers for the end-to-end runs in a real X window (sourced, not run).

# Skips the test (CTest's skip code 77) with a clear message when Xvfb or the X tools are missing.
require_x_tools() {
  local tool
  for tool in Xvfb xdotool import convert; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed (scripts/setup.sh installs it); end-to-end run skipped"
      exit 77
    fi
  done
}

# Starts Xvfb on a free display and exports DISPLAY; stopped by the EXIT trap.
start_xvfb() {
  local n
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
      done
    fi
  done
  echo "FAIL: could not start Xvfb"
  exit 1
}

# Waits up to $2 seconds for a window named $1 and prints its id.
wait_window() {
  local id=""
  for _ in $(seq $(( $2 * 10 ))); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Presses and releases a key with a hold of $2 seconds (default 0.1).
tap_key() {
  xdotool keydown --window "$WIN" "$1"
  sleep "${2:-0.1}"
  xdotool keyup --window "$WIN" "$1"
}

# Screenshot of the window into $1.
shot() { import -window "$WIN" "$1"; }

# Mean brightness (0..1) of a region WxH+X+Y of a screenshot.
region_mean() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean]' info:; }

# Fails the test with a message.
fail() {
  echo "FAIL: $*"
  exit 1
}
