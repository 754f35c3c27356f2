# Shared by the install tests: a scratch folder removed at exit, failing
# with a message, and the title screen as a headless run shows it.
set -euo pipefail

scratch=$(mktemp -d "${TMPDIR:-/tmp}/foodweb-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# title_screen PROGRAM FOLDER: runs PROGRAM headless in FOLDER up to the
# first title screen, leaving t.png there; fails unless the script ran out
# (status 3).
title_screen() {
  local status=0
  (cd "$2" && "$1" --headless --keys '{wait}' --screenshot t.png) || status=$?
  [ "$status" -eq 3 ] || fail "$1 in $2 ended with status $status, not 3"
}

# reference_title_screen BUILD SOURCE: the build's program in a folder
# holding the picture; prints the screenshot's path.
reference_title_screen() {
  mkdir -p "$scratch/with-picture"
  cp "$2/assets/back.gif" "$scratch/with-picture/back.gif"
  title_screen "$1/foodweb" "$scratch/with-picture"
  echo "$scratch/with-picture/t.png"
}

# expect_title_from_empty_folder PROGRAM REFERENCE.png: from an empty
# folder the program shows the same title screen and leaves only t.png.
expect_title_from_empty_folder() {
  local folder
  folder=$(mktemp -d "$scratch/empty-XXXXXX")
  title_screen "$1" "$folder"
  [ "$(ls -A "$folder")" = "t.png" ] || fail "$1 left $(ls -A "$folder" | tr '\n' ' ') in an empty folder"
  cmp -s "$folder/t.png" "$2" || fail "$1 from an empty folder shows another title screen than $2"
}

# The files every install holds, relative to its prefix, sorted.
installed_files() {
  printf '%s\n' bin/foodweb libexec/foodweb/foodweb-window.so share/applications/foodweb.desktop \
    share/foodweb/back.gif share/doc/foodweb/LICENSE share/doc/foodweb/README.md
  for doc in usage.md performance.md development.md title.png simulation.png run.gif web-page.png; do
    echo "share/doc/foodweb/docs/$doc"
  done
  for side in 16 24 32 48 64 128 256; do
    echo "share/icons/hicolor/${side}x${side}/apps/foodweb.png"
  done
}

# png_size FILE: "WIDTHxHEIGHT" from the PNG header.
png_size() {
  local words
  read -r -a words < <(od -An -tu1 -j16 -N8 "$1")
  echo "$(( (words[2] << 8) | words[3] ))x$(( (words[6] << 8) | words[7] ))"
}
