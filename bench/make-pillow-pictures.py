#!/usr/bin/env python3
"""Writes the decoder benchmark's pictures made by another encoder, Pillow's,
into the folder given: 256-colour photo-like pictures (320x200 and 200x200,
plain and interlaced), a 2-colour and a 16-colour dither, a 320x8 strip and
an 8x200 column. All are drawn from fixed formulas and seeds, so every build
makes the same files; Pillow writes them as GIF87a, with a global colour map.
   make-pillow-pictures.py FOLDER
"""
import math
import os
import random
import sys

from PIL import Image


def photo_like(width, height, seed):
    """Smooth shapes and shading with fine grain, as a photograph has."""
    rng = random.Random(seed)
    blobs = [(rng.uniform(0, width), rng.uniform(0, height), rng.uniform(20, 90),
              [rng.uniform(-120, 120) for _ in range(3)]) for _ in range(9)]
    image = Image.new("RGB", (width, height))
    pixels = []
    for y in range(height):
        for x in range(width):
            colour = [90 + 60 * math.sin(x / 37.0 + c) + 50 * math.cos(y / 23.0 - c) for c in range(3)]
            for bx, by, radius, tint in blobs:
                weight = math.exp(-((x - bx) ** 2 + (y - by) ** 2) / (2 * radius * radius))
                colour = [value + weight * t for value, t in zip(colour, tint)]
            grain = rng.gauss(0, 6)
            pixels.append(tuple(max(0, min(255, int(value + grain))) for value in colour))
    image.putdata(pixels)
    return image


def save(image, folder, name, interlace=False):
    # No transparency, duration, loop or comment: Pillow then writes GIF87a.
    image.save(os.path.join(folder, name), format="GIF", interlace=interlace)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-pillow-pictures.py FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    photo = photo_like(320, 200, 1)
    quantised = photo.quantize(256, dither=Image.Dither.FLOYDSTEINBERG)
    save(quantised, folder, "pil-photo.gif")
    save(quantised, folder, "pil-photo-i.gif", interlace=True)
    square = photo_like(200, 200, 2).quantize(256, dither=Image.Dither.FLOYDSTEINBERG)
    save(square, folder, "pil-200x200.gif")
    save(square, folder, "pil-200x200-i.gif", interlace=True)
    save(photo.convert("L").convert("1", dither=Image.Dither.FLOYDSTEINBERG).convert("P"), folder, "pil-dither-2.gif")
    save(photo.quantize(16, dither=Image.Dither.FLOYDSTEINBERG), folder, "pil-dither-16.gif")
    save(photo.crop((0, 96, 320, 104)).quantize(256, dither=Image.Dither.FLOYDSTEINBERG), folder, "pil-320x8.gif")
    save(photo.crop((156, 0, 164, 200)).quantize(256, dither=Image.Dither.FLOYDSTEINBERG), folder, "pil-8x200.gif")


if __name__ == "__main__":
    main()
