#!/usr/bin/env bash
# scripts/install-deps.sh: without apt-get it installs nothing, names what
# the build needs and exits 0, so the build goes on where it is all
# present; with apt-get it asks for clang's run-time by clang's version.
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

# With apt-get, it asks for the run-time of the machine's clang, whatever
# its version: here a clang++ that says it is 16, on a machine where no
# package is installed yet. apt-get, dpkg-query and id are stand-ins that
# install nothing and say what was asked.
mkdir "$scratch/apt"
for tool in grep cut; do
  ln -s "$(command -v "$tool")" "$scratch/apt/$tool"
done
stand_in() {
  printf '#!%s\n%s\n' "$BASH" "$2" >"$scratch/apt/$1"
  chmod +x "$scratch/apt/$1"
}
stand_in apt-get "echo \"apt-get \$*\" >>'$scratch/asked'"
stand_in dpkg-query 'exit 1'
stand_in id 'echo 0'
stand_in clang++ '[ "$1" = -dumpversion ] && echo 16.0.6'
env -i PATH="$scratch/apt" "$BASH" "$1/scripts/install-deps.sh" test >/dev/null 2>&1 \
  || fail "install-deps.sh test with stand-ins for apt ended with status $?: $(cat "$scratch/asked" 2>/dev/null)"
grep -q '^apt-get install .* clang\( \|$\)' "$scratch/asked" || fail "clang not asked for: $(cat "$scratch/asked")"
grep -q '^apt-get install .*libclang-rt-16-dev' "$scratch/asked" \
  || fail "the run-time of clang 16 was not asked for: $(cat "$scratch/asked")"
grep -q 'libclang-rt-[0-9]*-dev' <(grep -v 'libclang-rt-16-dev' "$scratch/asked") \
  && fail "a run-time of another clang was asked for: $(cat "$scratch/asked")"
echo "without apt-get: the needs named; with it: clang 16's run-time asked for"
