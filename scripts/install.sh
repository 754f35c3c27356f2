#!/usr/bin/env bash
# make install: installs a build's program under PREFIX, and records for
# make uninstall what it put in place: the files, and the folders that did
# not exist before. The records are the build folder's own, added to by
# every install from it, so nothing else that installs from the build
# (CPack rewrites install_manifest.txt) changes what uninstall removes.
#   scripts/install.sh BUILD_DIR PREFIX
set -euo pipefail
build=$1
prefix=$2
case "$prefix" in
  "") echo "make install: PREFIX is empty" >&2; exit 2 ;;
  *$'\n'*) echo "make install: PREFIX holds a line break, which the records cannot hold" >&2; exit 2 ;;
  /*) ;;
  *) prefix="$PWD/$prefix" ;;
esac
files_record="$build/installed-files.txt"
folders_record="$build/installed-folders.txt"

# The same install into a staging folder first: the files it will write,
# and so the folders it will have to create.
stage=$(mktemp -d "${TMPDIR:-/tmp}/foodweb-stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >/dev/null
mapfile -t files < <(cd "$stage" && find . \( -type f -o -type l \) -printf '/%P\n' | LC_ALL=C sort)
new_folders=()
for file in "${files[@]}"; do
  folder=$(dirname "$file")
  while [ ! -e "$folder" ]; do
    new_folders+=("$folder")
    folder=$(dirname "$folder")
  done
done

# add_to_record RECORD: merges the lines read into RECORD.
add_to_record() {
  touch "$1"
  LC_ALL=C sort -u -o "$1" - "$1"
}

status=0
cmake --install "$build" --prefix "$prefix" || status=$?
# What is in place as the install writes it, also where it stopped part way.
for file in "${files[@]}"; do
  if cmp -s -- "$stage$file" "$file"; then
    printf '%s\n' "$file"
  fi
done | add_to_record "$files_record"
for folder in "${new_folders[@]}"; do
  if [ -d "$folder" ]; then
    printf '%s\n' "$folder"
  fi
done | add_to_record "$folders_record"
exit "$status"
