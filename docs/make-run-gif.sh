#!/bin/sh
# Makes the README's recording of a run: plays the key script run.keys
# beside this file headless, in a scratch directory holding the shipped
# picture, recording every frame as an animated GIF (1/30 s a frame).
#
#   docs/make-run-gif.sh [path/to/foodweb]    (default: build/foodweb)
set -eu

docs=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$docs")
program=$(cd "$(dirname "${1:-$repo/build/foodweb}")" && pwd)/$(basename "${1:-$repo/build/foodweb}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cp "$repo/assets/back.gif" "$scratch/back.gif"
(cd "$scratch" && "$program" --headless --keys-file "$docs/run.keys" --record-gif run.gif)
cp "$scratch/run.gif" "$docs/run.gif"
