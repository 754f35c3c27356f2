#!/usr/bin/env bash
# Builds the page with Debian's Emscripten.
#   scripts/build-web.sh SITE_DIR [single]
# puts index.html, index.js, index.wasm and index.data (the title picture)
# into SITE_DIR, or with "single" one self-contained foodweb.html; the
# CMake tree goes into SITE_DIR/cmake (SITE_DIR/cmake-single).
set -euo pipefail

site=$(realpath -m "${1:?usage: $0 SITE_DIR [single]}")
single=OFF
tree="$site/cmake"
if [ "${2:-}" = single ]; then
  single=ON
  tree="$site/cmake-single"
fi
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# Emscripten's tools run on the machine's node, which finds the modules
# they need only in Debian's folder when node is not Debian's own.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# Its cache is Debian's frozen one: nothing is fetched or built into it.
export EM_FROZEN_CACHE=1

emcmake cmake -S "$source_dir" -B "$tree" -DCMAKE_BUILD_TYPE=Release \
  -DFOODWEB_WEB_SINGLE_FILE="$single" -DFOODWEB_WEB_SITE_DIR="$site" \
  -DFOODWEB_WEB_ASYNCIFY_ASSERTS="${FOODWEB_WEB_ASYNCIFY_ASSERTS:-OFF}" >/dev/null
cmake --build "$tree" -j "${JOBS:-$(nproc)}"
