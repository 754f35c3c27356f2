#!/usr/bin/env bash
# make install and make uninstall with private prefixes whose names hold a
# space and a quote. Uninstall removes exactly what the installs put in
# place and the folders they created, whatever ran in between: a second
# install elsewhere, and make package, which installs the same build into
# a tree of its own (and must do so without a warning).
#   make-install-test.sh SOURCE_DIR RUN_BUILD_DIR
source "$(dirname "$0")/common.sh"
source_dir=$1
run_build=$2
# Not the jobserver of a make that runs the tests.
unset MAKEFLAGS MFLAGS MAKELEVEL

run_make() {
  local log=$1
  shift
  make -C "$source_dir" --no-print-directory INSTALL_DEPS=0 RUN_BUILD_DIR="$run_build" "$@" >"$scratch/$log" 2>&1 \
    || { cat "$scratch/$log" >&2; fail "make $* failed"; }
}
tree_of() {
  (cd "$1" && find . | LC_ALL=C sort)
}
expect_installed() {
  diff <( (installed_files; echo share/man/man6/foodweb.6) | sort) \
       <(cd "$1" && find . -type f ! -name other.desktop | sed 's|^\./||' | sort) \
    || fail "make install put other files under $1 (< expected, > installed)"
}

# A prefix that is there already, with a folder of someone else's that
# holds a file, and an empty one: both stay.
owned="$scratch/someone's folder"
first="$owned/P"
mkdir -p "$first/share/applications" "$first/bin"
echo "[Desktop Entry]" >"$first/share/applications/other.desktop"
before=$(tree_of "$owned")
# A prefix none of whose folders is there yet.
second="$scratch/new prefix/Q"

rm -f "$run_build/installed-files.txt" "$run_build/installed-folders.txt"
run_make install-first.log install PREFIX="$first"
expect_installed "$first"
run_make install-second.log install PREFIX="$second"
expect_installed "$second"

run_make package.log package BUILD_DIR="$scratch/package"
compgen -G "$scratch/package/foodweb_*.deb" >/dev/null || fail "make package wrote no .deb: $(ls "$scratch/package")"
if grep -i 'warning' "$scratch/package.log"; then
  fail "make package gave the warnings above"
fi

run_make uninstall.log uninstall
[ "$(tree_of "$owned")" = "$before" ] \
  || fail "make uninstall did not leave $owned as it was: $(diff <(echo "$before") <(tree_of "$owned"))"
[ ! -e "$scratch/new prefix" ] || fail "make uninstall left $(cd "$scratch/new prefix" && find .)"

status=0
make -C "$source_dir" --no-print-directory RUN_BUILD_DIR="$run_build" uninstall >"$scratch/again.log" 2>&1 || status=$?
[ "$status" -ne 0 ] && grep -q "nothing installed" "$scratch/again.log" \
  || fail "a second make uninstall ended with status $status: $(cat "$scratch/again.log")"
echo "installed twice, packaged, uninstalled: both prefixes as they were"
