#!/bin/sh
# Makes the README's pictures: runs the program headless, in a scratch
# directory holding the shipped picture, once with screenshots.keys (the
# screenshots it takes) and once with run.keys recording every frame as an
# animated GIF (1/30 s a frame), and keeps what they wrote; then, from the
# page `make web` built, every screen at desktop and phone sizes
# (make-web-screenshot.py, web-*.png).
#
#   docs/make-pictures.sh [path/to/foodweb [SITE_DIR]]
#                                   (default: build-run/foodweb, as make run
#                                    builds it, and build-web)
set -eu

docs=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$docs")
program=$(cd "$(dirname "${1:-$repo/build-run/foodweb}")" && pwd)/$(basename "${1:-$repo/build-run/foodweb}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cp "$repo/assets/back.gif" "$scratch/back.gif"
(cd "$scratch" && "$program" --headless --keys-file "$docs/screenshots.keys")
(cd "$scratch" && "$program" --headless --keys-file "$docs/run.keys" --record-gif run.gif)
for picture in title.png credits.png simulation.png run.gif; do
    cp "$scratch/$picture" "$docs/$picture"
done

site=${2:-$repo/build-web}
if [ -f "$site/index.html" ]; then
    /usr/bin/python3 "$docs/make-web-screenshot.py" "$site"
else
    echo "make-pictures: no page in $site (make web WEB_DIR=$site), so no web-*.png" >&2
fi
