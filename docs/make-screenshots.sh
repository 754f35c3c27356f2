#!/bin/sh
# Makes the README screenshots: runs the program headless with the key
# script beside this file, in a scratch directory holding the shipped
# picture, and keeps the screenshots it took.
#
#   docs/make-screenshots.sh [path/to/foodweb]    (default: build/foodweb)
set -eu

docs=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$docs")
program=$(cd "$(dirname "${1:-$repo/build/foodweb}")" && pwd)/$(basename "${1:-$repo/build/foodweb}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cp "$repo/assets/back.gif" "$scratch/back.gif"
(cd "$scratch" && "$program" --headless --keys-file "$docs/screenshots.keys")
for shot in title credits simulation; do
    cp "$scratch/$shot.png" "$docs/$shot.png"
done
