// Where the window shows the frame, and how big the window starts: plain
// arithmetic on sizes in pixels, kept apart from SDL so it can be checked
// on its own.
#pragma once

#include <optional>
#include <string>

#include "host/WindowHost.h"

namespace foodweb {

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

struct PixelRectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelRectangle&, const PixelRectangle&) = default;
};

// The frame's shape at scale 1: 320x240 at 4:3, 320x200 with square pixels.
PixelSize frameShape(WindowAspect aspect);

// Where the frame goes in a drawable of the given size, centred, black
// around it: the largest rectangle of the frame's shape that fits, or with
// integer scaling the largest whole multiple of the shape (the largest
// rectangle when not even one fits).
PixelRectangle frameRectangle(PixelSize drawable, WindowScaling scaling, WindowAspect aspect);

// The size the window starts at, in window points.
struct StartingSize {
    PixelSize size;
    // Set when the --scale asked for does not fit the usable area: one line
    // "foodweb: ..." saying what was used instead.
    std::string clampedNotice;
};

// `requestedScale` 0: the largest whole multiple of the shape that fits 90 %
// of the usable area, from 1 to 4. Otherwise that multiple, reduced to the
// largest one that fits the usable area (the largest rectangle of the shape
// when not even 1 does). Without a known usable area the requested scale,
// or 2.
StartingSize startingWindowSize(int requestedScale, WindowAspect aspect, std::optional<PixelSize> usable);

}  // namespace foodweb
