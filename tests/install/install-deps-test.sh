#!/usr/bin/env bash
# Without apt-get, scripts/install-deps.sh installs nothing, names what the
# build needs and exits 0, so the build goes on where it is all present.
#   install-deps-test.sh SOURCE_DIR
source "$(dirname "$0")/common.sh"
# A PATH holding nothing but cat: no apt-get, no dpkg-query.
mkdir "$scratch/bin"
ln -s "$(command -v cat)" "$scratch/bin/cat"
for task in build test; do
  status=0
  output=$(env -i PATH="$scratch/bin" "$BASH" "$1/scripts/install-deps.sh" "$task" 2>&1) || status=$?
  [ "$status" -eq 0 ] || fail "install-deps.sh $task without apt-get ended with status $status"
  for needed in "CMake 3.20" "C++20" libpng SDL2; do
    grep -qF "$needed" <<<"$output" || fail "install-deps.sh $task without apt-get does not name $needed: $output"
  done
done
