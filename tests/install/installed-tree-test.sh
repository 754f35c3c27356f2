#!/usr/bin/env bash
# cmake --install puts the files in their places, and the tree still works
# after it is moved: the title picture from an empty folder, the window
# module from its libexec folder.
#   installed-tree-test.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/common.sh"
build=$1
reference=$(reference_title_screen "$build" "$2")

cmake --install "$build" --prefix "$scratch/P" >"$scratch/install.log" || fail "cmake --install failed"
diff <( (installed_files; echo share/man/man6/foodweb.6) | sort) <(cd "$scratch/P" && find . -type f | sed 's|^\./||' | sort) \
  || fail "the installed files differ from the list (< expected, > installed)"
for side in 16 24 32 48 64 128 256; do
  [ "$(png_size "$scratch/P/share/icons/hicolor/${side}x${side}/apps/foodweb.png")" = "${side}x${side}" ] \
    || fail "the ${side}x${side} icon has another size"
done
# desktop-file-validate has not even a hint (two main categories, say,
# which would show the entry twice in a menu).
if command -v desktop-file-validate >/dev/null; then
  hints=$(desktop-file-validate "$scratch/P/share/applications/foodweb.desktop" 2>&1) \
    || fail "desktop-file-validate rejects the desktop entry: $hints"
  [ -z "$hints" ] || fail "desktop-file-validate: $hints"
else
  echo "no desktop-file-validate here (scripts/install-deps.sh test installs it): the desktop entry is not checked"
fi
# Every link and picture of the installed README that is not an address
# leads to a file installed beside it.
while read -r target; do
  [ -f "$scratch/P/share/doc/foodweb/$target" ] || fail "the installed README links to $target, which is not installed"
done < <(grep -o '](\([^)]*\))' "$scratch/P/share/doc/foodweb/README.md" | sed 's/^](//; s/)$//; s/#.*//' | grep -v -E '^[a-z]+:|^$')
grep -q '^\.SH EXIT STATUS' "$scratch/P/share/man/man6/foodweb.6" || fail "the manual page has no exit statuses"

mv "$scratch/P" "$scratch/moved"
expect_title_from_empty_folder "$scratch/moved/bin/foodweb" "$reference"

# Without a display the window module, loaded from the moved tree, says so.
status=0
errors=$(cd "$scratch" && DISPLAY= WAYLAND_DISPLAY= "$scratch/moved/bin/foodweb" 2>&1 </dev/null) || status=$?
[ "$status" -eq 2 ] || fail "the moved program without a display ended with status $status: $errors"
grep -q "could not be loaded" <<<"$errors" && fail "the moved program did not find its window module: $errors"
grep -q -- "--headless" <<<"$errors" || fail "no hint at --headless: $errors"
echo "installed, moved, and still working"
