#!/usr/bin/env bash
# make uninstall: removes what make install put in place from this build
# (scripts/install.sh records it), then the folders those installs created,
# deepest first, where they are left empty.
#   scripts/uninstall.sh BUILD_DIR
set -euo pipefail
build=$1
files_record="$build/installed-files.txt"
folders_record="$build/installed-folders.txt"
if [ ! -f "$files_record" ]; then
  echo "make uninstall: nothing installed from $build" >&2
  exit 1
fi

while IFS= read -r file; do
  if [ -e "$file" ] || [ -L "$file" ]; then
    echo "-- Removing: $file"
    rm -f -- "$file"
  fi
done <"$files_record"
if [ -f "$folders_record" ]; then
  # A folder sorts before everything in it.
  LC_ALL=C sort -r "$folders_record" | while IFS= read -r folder; do
    if [ -d "$folder" ] && [ -z "$(ls -A -- "$folder")" ]; then
      echo "-- Removing folder: $folder"
      rmdir -- "$folder"
    fi
  done
fi
rm -f -- "$files_record" "$folders_record"
