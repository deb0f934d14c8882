#!/usr/bin/env bash
# measure-press-stamps.sh BUILD [PRESSES] -- how late the game stamps a key press, in a real
# window under Xvfb: on the song select it presses X (a key the select does not use) PRESSES
# times (default 200) through xdotool at moments spread over the frame, each moment taken by the
# shell's wall clock just before the key goes to the key sender. The kit writes each present's
# moment and each key's stamp to KESTRUNE_FRAME_LOG; a press's lateness is its stamp less the
# moment it was sent (which includes the key sender's own delay). Prints the mean and the worst
# lateness, for all presses and for those sent 0-4 ms after a present (while the next frame is
# being worked) and the rest. KESTRUNE_PRESS_LOG=FILE keeps the frame log. The run is held to
# two processors, as measure-fps.sh is.
set -euo pipefail
build=$(cd "${1:?usage: $0 BUILD [PRESSES]}" && pwd)
presses=${2:-200}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../tests/e2e/xlib.sh"
require_x_tools
pin_measurement "$0" "$@"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
[ -x "$build/game/Kestrune" ] || { echo "measure-press-stamps: no $build/game/Kestrune" >&2; exit 2; }

stage_work "$build/game"
start_xvfb
cd "$work"
log="$work/presses.log"
sent="$work/sent.txt"
: >"$sent"
rm -f Setting.txt
KESTRUNE_FRAME_LOG=$log start_program Kestrune
start_key_sender
# The key sender and the server get the processors before the game when both want them (real
# time where the system allows it, else a higher priority), so that a key reaches the server
# when it is sent, not when the game's frame lets them run: the moments measured are the
# game's, not the machine's. KESTRUNE_PRESS_PRIORITY=0 leaves them be.
if [ "${KESTRUNE_PRESS_PRIORITY:-1}" != 0 ]; then
  for pid in "$XVFB_PID" "$KEY_SENDER_PID"; do
    chrt -f -p 10 "$pid" >/dev/null 2>&1 || renice -n -10 -p "$pid" >/dev/null 2>&1 || true
  done
fi
send_keys windowfocus "$WIN"
# The title takes a key after its first second; the select builds itself in the next frames.
frames_pass "$log" 150
send_keys keydown space
sleep 0.05
send_keys keyup space
frames_pass "$log" 120
for _ in $(seq "$presses"); do
  # 100 to 150 ms apart: the moments fall all over the 16.7 ms frame.
  sleep "0.$((100 + RANDOM % 50))"
  at=$EPOCHREALTIME
  send_keys keydown x
  echo "$at" >>"$sent"
  sleep 0.03
  send_keys keyup x
done
sleep 0.5
stop_key_sender
end_process "$PROGRAM_PID"
PROGRAM_PID=""
[ -z "${KESTRUNE_PRESS_LOG:-}" ] || { cp "$log" "$KESTRUNE_PRESS_LOG"; cp "$sent" "$KESTRUNE_PRESS_LOG.sent"; }

# X is SDL scan code 27. Each stamp is matched with the press sent last before it.
awk -v sentFile="$sent" '
  BEGIN { while ((getline line < sentFile) > 0) sent[++n] = line }
  /^# key 27 / { stamp[++k] = $4; next }
  /^#/ { next }
  { present[++p] = $2 }
  END {
    if (k != n) { printf "measure-press-stamps: %d presses sent, %d stamped\n", n, k > "/dev/stderr"; exit 1 }
    j = 1
    for (i = 1; i <= n; i++) {
      while (j < p && present[j + 1] <= sent[i]) j++
      phase = (sent[i] - present[j]) * 1000
      late = (stamp[i] - sent[i]) * 1000
      group = phase < 4 ? "early" : "late"
      sum["all"] += late; count["all"]++; if (!("all" in worst) || late > worst["all"]) worst["all"] = late
      sum[group] += late; count[group]++; if (!(group in worst) || late > worst[group]) worst[group] = late
      if (!("all" in least) || late < least["all"]) least["all"] = late
    }
    printf "presses %d: lateness mean %.2f ms, worst %.2f ms, least %.2f ms\n", count["all"], sum["all"] / count["all"], worst["all"], least["all"]
    if (count["early"]) printf "  sent 0-4 ms after a present (%d): mean %.2f ms, worst %.2f ms\n", count["early"], sum["early"] / count["early"], worst["early"]
    if (count["late"]) printf "  sent later in the frame (%d): mean %.2f ms, worst %.2f ms\n", count["late"], sum["late"] / count["late"], worst["late"]
  }' "$log"
