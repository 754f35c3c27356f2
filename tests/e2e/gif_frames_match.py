#!/usr/bin/env python3
"""Checks an animated GIF against the screenshots of the same moments.

    gif_frames_match.py RECORDING.gif FRAME1.png FRAME2.png ...

Pillow decodes the recording; frame i, composed as a viewer shows it, must
have the colours of the i-th PNG at every pixel, and there must be exactly
as many frames as PNGs. Exit status 0 when they match, 1 with the first
difference on standard error when not, 77 when Pillow is not installed.
"""
import sys

try:
    from PIL import Image, ImageSequence
except ImportError:
    print("Pillow is not installed (Debian: python3-pil)", file=sys.stderr)
    sys.exit(77)


def main():
    recording, shots = sys.argv[1], sys.argv[2:]
    with Image.open(recording) as gif:
        frames = [frame.convert("RGB").tobytes() for frame in ImageSequence.Iterator(gif)]
    if len(frames) != len(shots):
        print(f"{len(frames)} frames for {len(shots)} screenshots", file=sys.stderr)
        return 1
    for number, (frame, shot) in enumerate(zip(frames, shots)):
        with Image.open(shot) as png:
            expected = png.convert("RGB").tobytes()
        if frame != expected:
            first = next(i for i in range(len(frame)) if frame[i] != expected[i]) // 3
            print(f"frame {number} differs from {shot} first at ({first % 320}, {first // 320})",
                  file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
