#!/usr/bin/env bash
# `make run`'s build needs no test package: the program alone, configured
# as `make program` does, with GoogleTest, Google Benchmark and giflib made
# unfindable. The same switches make a configuration with the tests fail,
# so they do hide the packages. The build is made afresh in RUN_BUILD_DIR
# and left there for the tests of make install and make package.
#   run-build-test.sh SOURCE_DIR RUN_BUILD_DIR
source "$(dirname "$0")/common.sh"
source_dir=$1
run_build=$2
hidden="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON"
# Not the jobserver of a make that runs the tests.
unset MAKEFLAGS MFLAGS MAKELEVEL

if cmake -S "$source_dir" -B "$scratch/with-tests" $hidden >"$scratch/with-tests.log" 2>&1; then
  fail "a configuration with the tests succeeded with the test packages hidden"
fi
rm -rf "$run_build"
make -C "$source_dir" --no-print-directory program INSTALL_DEPS=0 RUN_BUILD_DIR="$run_build" RUN_CMAKE_FLAGS="$hidden" \
  >"$scratch/run.log" 2>&1 || { tail -40 "$scratch/run.log" >&2; fail "the run build failed"; }
[ -x "$run_build/foodweb" ] && [ -f "$run_build/foodweb-window.so" ] || fail "the run build made no program and module"
"$run_build/foodweb" --version | grep -q '^foodweb ' || fail "the run build's program does not start"
echo "the run build needs none of GTest, benchmark, GIF"
