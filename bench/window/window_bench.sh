#!/usr/bin/env bash
# The window under a private Xvfb server, waiting at the main menu and
# then on the simulation screen:
#  - idle CPU: the process's CPU time (user + system) over 10 s of waiting
#    for a key; target under 0.2 s; and how often it woke meanwhile: its
#    threads' context switches a second (each sleep that ended is one), and
#    with strace installed the system calls it made in 5 s more;
#  - key-to-frame latency: foodweb_key_latency types at the menu prompt,
#    then changes the sunlight on the simulation screen, reading the window
#    back until it changes; target under 17 ms;
#  - full-screen toggles: 50 presses of Alt+Enter typed by xdotool with
#    --delay 30, then F12, at the menu; the time per press from the first
#    press to the screenshot, and how long the screenshot came after
#    xdotool had typed the F12, without a window manager and then (when
#    openbox is installed) with one in a second run. A toggle that takes
#    longer than the typing's pace (its first frame at the new size
#    included) holds up the keys behind it; target under 100 ms a press
#    and nothing held up.
#
#   bench/window/window_bench.sh [BUILD_DIR]    (default: build)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
program=$build/foodweb
probe=$build/bench/window/foodweb_key_latency
idle_seconds=10
for tool in Xvfb xdotool "$program" "$probe"; do
  command -v "$tool" >/dev/null || { echo "window_bench: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
server=
app=
manager=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$manager" ] && kill "$manager" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "window_bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

cp "$root/assets/back.gif" "$work/"
# Two keys for the title screens, typed ahead; then the menu waits.
start_program() {
  (cd "$work" && exec "$program" --scale 2 --keys '{wait} {wait} {wait}' >/dev/null) &
  app=$!
  for _ in $(seq 100); do
    xdotool search --name '^The Thistlebrookery$' >/dev/null && break
    kill -0 "$app" 2>/dev/null || { app=; echo "window_bench: the program ended before its window opened" >&2; exit 1; }
    sleep 0.1
  done
  sleep 1
}

# Quits from the menu; the program must be gone within 5 s.
quit_program() {
  xdotool key 3 Return
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$app" 2>/dev/null; then
    echo "window_bench: the program did not quit at the menu" >&2
    exit 1
  fi
  wait "$app" && app=
}

start_program

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
# The context switches of all the program's threads so far.
context_switches() {
  cat /proc/"$app"/task/*/status | awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { print n }'
}
# The CPU time the program takes while it waits for a key for 10 s, and
# how often it wakes meanwhile.
measure_idle_cpu() {
  local start end switches_start switches_end
  start=$(cpu_ticks)
  switches_start=$(context_switches)
  sleep "$idle_seconds"
  end=$(cpu_ticks)
  switches_end=$(context_switches)
  awk -v t="$((end - start))" -v hz="$ticks" -v s="$idle_seconds" -v where="$1" \
    -v w="$((switches_end - switches_start))" \
    'BEGIN { printf "idle CPU %s: %.2f s over %d s (%.2f %% of a core; target under 0.2 s), %.1f wake-ups a second\n", where, t / hz, s, 100 * t / hz / s, w / s }'
  if command -v strace >/dev/null; then
    timeout -s INT 5 strace -c -f -p "$app" -o "$work/strace" 2>/dev/null || true
    awk -v where="$1" '/^-+/ { rule++ } rule == 2 && $NF == "total" { calls = $(NF - 2) + 0 }
      END { printf "system calls %s: %d in 5 s (strace -c -f)\n", where, calls }' "$work/strace"
  fi
}

toggles=50
toggle_gap_ms=30
# Types the toggles and F12 in one go: a toggle that blocks the program
# longer than the gap to the next key holds up the F12 behind it.
measure_toggles() {
  local start typed end shot
  rm -f "$work"/foodweb-*.png
  start=$(date +%s%N)
  # shellcheck disable=SC2046
  xdotool key --delay "$toggle_gap_ms" $(for _ in $(seq "$toggles"); do printf 'alt+Return '; done) F12
  typed=$(date +%s%N)
  shot=
  for _ in $(seq 4000); do
    for file in "$work"/foodweb-*.png; do
      [ -e "$file" ] && shot=$file
    done
    [ -n "$shot" ] && break
    sleep 0.005
  done
  end=$(date +%s%N)
  [ -n "$shot" ] || { echo "full-screen toggles $1: no screenshot after 20 s"; return; }
  awk -v all="$((end - start))" -v held="$((end - typed))" -v typing="$((typed - start))" -v n="$toggles" -v where="$1" \
    'BEGIN { printf "full-screen toggles %s: %d presses and F12 typed in %.0f ms, saved after %.0f ms: %.1f ms a press, %.0f ms held up after the typing (target under 100 ms a press, nothing held up)\n", where, n, typing / 1e6, all / 1e6, all / 1e6 / n, held / 1e6 }'
}

measure_idle_cpu "at the menu"
"$probe" 40
xdotool key 1 Return
sleep 0.5
measure_idle_cpu "on the simulation screen"
"$probe" 40 KP_Add KP_Subtract

xdotool key q
sleep 0.5
measure_toggles "without a window manager"
quit_program

if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  manager=$!
  sleep 1
  start_program
  xdotool search --name '^The Thistlebrookery$' windowactivate --sync >/dev/null 2>&1 || true
  measure_toggles "with openbox"
  quit_program
fi
