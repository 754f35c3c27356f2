#!/usr/bin/env bash
# The window under a private Xvfb server, waiting at the main menu and
# then on the simulation screen:
#  - idle CPU: the process's CPU time (user + system) over 10 s of waiting
#    for a key; target under 0.2 s;
#  - key-to-frame latency: foodweb_key_latency types at the menu prompt,
#    then changes the sunlight on the simulation screen, reading the window
#    back until it changes; target under 17 ms.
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
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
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
(cd "$work" && exec "$program" --scale 2 --keys '{wait} {wait} {wait}' >/dev/null) &
app=$!
for _ in $(seq 100); do
  xdotool search --name '^The Thistlebrookery$' >/dev/null && break
  kill -0 "$app" 2>/dev/null || { app=; echo "window_bench: the program ended before its window opened" >&2; exit 1; }
  sleep 0.1
done
sleep 1

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
# The CPU time the program takes while it waits for a key for 10 s.
measure_idle_cpu() {
  local start end
  start=$(cpu_ticks)
  sleep "$idle_seconds"
  end=$(cpu_ticks)
  awk -v t="$((end - start))" -v hz="$ticks" -v s="$idle_seconds" -v where="$1" \
    'BEGIN { printf "idle CPU %s: %.2f s over %d s (%.2f %% of a core; target under 0.2 s)\n", where, t / hz, s, 100 * t / hz / s }'
}

measure_idle_cpu "at the menu"
"$probe" 40
xdotool key 1 Return
sleep 0.5
measure_idle_cpu "on the simulation screen"
"$probe" 40 KP_Add KP_Subtract

xdotool key q 3 Return
wait "$app" && app=
