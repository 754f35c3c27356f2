#!/usr/bin/env bash
# Each row names a header, the library of its own layer, which must compile
# a source that includes it, and libraries of layers that may not use it,
# whose compile must stop because the header is not on their include path
# (so the build, not only convention, keeps the arrows pointing down).
#   layer-probe-test.sh COMPILER INCLUDE_LISTS_DIR
set -euo pipefail
compiler=$1
lists=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/foodweb-layers-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

# compile LIBRARY HEADER: compiles `#include "HEADER"` with LIBRARY's include
# path, leaving the compiler's messages in $scratch/messages.
compile() {
  local flags=() folder
  while IFS= read -r folder; do
    [ -n "$folder" ] && flags+=("-I$folder")
  done <"$lists/$1.includes"
  printf '#include "%s"\n' "$2" >"$scratch/probe.cpp"
  "$compiler" -std=c++20 -fsyntax-only "${flags[@]}" "$scratch/probe.cpp" >"$scratch/messages" 2>&1
}

probe() {
  local header=$1 own=$2 library
  shift 2
  if ! compile "$own" "$header"; then
    echo "FAIL: $own cannot include its own $header:" >&2
    cat "$scratch/messages" >&2
    failures=$((failures + 1))
  fi
  for library in "$@"; do
    if compile "$library" "$header"; then
      echo "FAIL: $library, below or beside $header's layer, compiles an include of it" >&2
      failures=$((failures + 1))
    elif ! grep -qE "$header'?:? (No such file|file not found)" "$scratch/messages"; then
      echo "FAIL: $library's include of $header failed for another reason:" >&2
      cat "$scratch/messages" >&2
      failures=$((failures + 1))
    else
      echo "$library may not include $header: $(grep -m1 -E 'No such file|file not found' "$scratch/messages")"
    fi
  done
}

#     header             its own layer    layers that may not use it
# (foodweb_lzw, the LZW decoder's core in gif/, knows no screen: it may use
# neither host/ nor console/.)
probe host/Screen.h      foodweb_host     foodweb_lzw
probe console/Console.h  foodweb_console  foodweb_host foodweb_lzw
probe gif/LzwDecoder.h   foodweb_lzw      foodweb_console foodweb_host
probe gif/GifLoader.h    foodweb_gif      foodweb_console foodweb_host
probe sim/Program.h      foodweb_sim      foodweb_app foodweb_gif foodweb_console foodweb_host
probe app/CommandLine.h  foodweb_app      foodweb_sim foodweb_gif foodweb_console foodweb_host

[ "$failures" -eq 0 ] || exit 1
