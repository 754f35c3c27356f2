#!/usr/bin/env bash
# A 10-million-key script, measured from outside with /usr/bin/time -v:
# the wall time and the peak resident memory of the whole run, and what a
# queued key costs on top of a run with a short script.
#   bench/key-script-bench.sh BUILD_DIR [KEYS]
set -euo pipefail
build=$(cd "$1" && pwd)
keys=${2:-10000000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source_dir/assets/back.gif" "$work/"
cd "$work"

# The keys go to the simulation screen, which repaints its panel on every
# poll and ignores "x"; the script's end then ends the run (status 3).
python3 - "$keys" <<'PY'
import sys
keys = int(sys.argv[1])
prefix = "{wait} {wait} 1{Enter}{wait}"
open("long.keys", "w").write(prefix + "x" * keys)
open("short.keys", "w").write(prefix + "x")
PY

# Prints "seconds kilobytes" for one run.
measure() {
  local status=0
  /usr/bin/time -v "$build/foodweb" --headless --keys-file "$1" >/dev/null 2>time.txt || status=$?
  if [ "$status" -ne 3 ]; then
    echo "key-script-bench: the run ended with status $status, not 3" >&2
    cat time.txt >&2
    exit 1
  fi
  local elapsed kilobytes
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt)
  kilobytes=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
  python3 -c "
parts = '$elapsed'.split(':')
seconds = sum(float(p) * 60 ** i for i, p in enumerate(reversed(parts)))
print(f'{seconds:.2f} $kilobytes')"
}

read -r short_seconds short_kb < <(measure short.keys)
read -r long_seconds long_kb < <(measure long.keys)
echo "key script of $keys keys (file $(stat -c %s long.keys) bytes):"
echo "  wall time     ${long_seconds} s   (a one-key script: ${short_seconds} s)"
echo "  peak memory   $((long_kb / 1024)) MiB (a one-key script: $((short_kb / 1024)) MiB)"
python3 -c "print(f'  per key       {($long_kb - $short_kb) * 1024 / $keys:.1f} bytes of peak memory, {($long_seconds - $short_seconds) / $keys * 1e6:.2f} us')"
