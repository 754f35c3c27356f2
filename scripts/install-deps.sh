#!/usr/bin/env bash
# Installs the Debian packages a task needs, skipping those already there,
# and for the tests the npm packages of tests/web/package.json into
# tests/web/node_modules (as its lock file pins them).
#   scripts/install-deps.sh build   what `make run` needs
#   scripts/install-deps.sh test    what `make test` needs (includes build)
#   scripts/install-deps.sh bench   what `make bench` needs (includes build)
#   scripts/install-deps.sh package what `make package` needs (includes build)
#   scripts/install-deps.sh web     what `make web` needs
# Without apt-get it only says what the build needs and leaves the rest to
# the build itself, which stops where something is missing.
set -euo pipefail

build_packages=(cmake make g++ pkg-config libpng-dev libsdl2-dev)
# clang builds the fuzz targets; the sanitizer and fuzzer run-time it needs
# is packaged per clang version and follows once clang is there.
test_packages=(googletest libgtest-dev libgif-dev python3-pil xvfb xdotool imagemagick openbox
               libxfixes-dev clang desktop-file-utils)
bench_packages=(libbenchmark-dev libgif-dev python3-pil libxtst-dev xvfb xdotool openbox)
# lintian: the package's checks, as Debian's archive would run them.
package_packages=(dpkg-dev file lintian)
web_packages=(emscripten)
# The page's tests: the web build in headless Chromium, driven by Selenium,
# checked by axe-core from npm.
web_test_packages=(emscripten chromium chromium-driver python3-selenium)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  build) ;;
  test) wanted+=("${test_packages[@]}" "${package_packages[@]}" "${web_test_packages[@]}") ;;
  bench) wanted+=("${bench_packages[@]}") ;;
  package) wanted+=("${package_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  *) echo "usage: $0 build|test|bench|package|web" >&2; exit 2 ;;
esac

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  cat <<'NEEDS'
install-deps: no apt-get here, so nothing is installed. The program needs
  CMake 3.20 or newer, make, a C++20 compiler (GCC 11+ or Clang 14+),
  pkg-config, libpng (with its headers) and SDL2 (with its headers);
the tests also GoogleTest, giflib, Xvfb, xdotool and ImageMagick, the
benchmarks Google Benchmark and giflib. Install them with the system's own
package manager; the build stops and names whatever is still missing.
NEEDS
  exit 0
fi

# install_missing PACKAGE...: installs those of the packages not yet
# installed, as root or through sudo.
install_missing() {
  local missing=() package as_root=()
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "install-deps: missing packages (${missing[*]}) and no sudo to install them" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "install-deps: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

install_missing "${wanted[@]}"
# The run-time of the clang++ now on the machine: libclang-rt-N-dev for
# clang N.
if [[ " ${wanted[*]} " == *" clang "* ]]; then
  install_missing "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
fi
# The page tests' npm packages, when the lock file's are not all in place;
# npm is the machine's, or Debian's.
if [ "${1:-build}" = test ]; then
  web_tests="${0%/*}/../tests/web"
  command -v npm >/dev/null 2>&1 || install_missing npm
  if ! command -v npm >/dev/null 2>&1; then
    echo "install-deps: no npm, so the page tests' npm packages are not installed" >&2
  elif ! (cd "$web_tests" && npm ls --silent >/dev/null 2>&1); then
    echo "install-deps: installing the npm packages of tests/web"
    (cd "$web_tests" && npm ci --no-audit --no-fund --silent)
  fi
fi
