#!/usr/bin/env bash
# Installs the Debian packages a task needs, skipping those already there.
#   scripts/install-deps.sh build   what `make run` needs
#   scripts/install-deps.sh test    what `make test` needs (includes build)
#   scripts/install-deps.sh bench   what `make bench` needs (includes build)
set -euo pipefail

build_packages=(cmake make g++ pkg-config libpng-dev libsdl2-dev)
test_packages=(googletest libgtest-dev libgif-dev xvfb xdotool imagemagick openbox
               libxfixes-dev clang libclang-rt-14-dev)
bench_packages=(libbenchmark-dev libgif-dev libxtst-dev xvfb xdotool openbox)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  build) ;;
  test) wanted+=("${test_packages[@]}") ;;
  bench) wanted+=("${bench_packages[@]}") ;;
  *) echo "usage: $0 build|test|bench" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) and no sudo to install them" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
