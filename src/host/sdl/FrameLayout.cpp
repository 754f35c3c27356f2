/*
 * Works out frame and window sizes in whole-number arithmetic, with no state kept between calls.
 * Both frameRectangle and startingWindowSize take the shape for the aspect from frameShape, then
 * fit it into the room they are given, either as the largest rectangle of that shape or as a whole
 * multiple of it. A multiple of 0 means the shape does not fit even once, and each caller handles
 * that case itself.
 */
#include "host/sdl/FrameLayout.h"

#include <algorithm>

#include "host/Screen.h"

namespace foodweb {
namespace {

constexpr int kLargestDefaultScale = 4;
constexpr int kScaleWithoutDesktop = 2;
// The default window leaves a margin of the usable area free.
constexpr int kDefaultSharePercent = 90;

// The largest rectangle of `shape` that fits `room`.
PixelSize largestFit(PixelSize room, PixelSize shape) {
    // Cross-multiplying compares the two proportions without fractions. A 1920x1080 room and a
    // 320x240 shape give 460800 against 345600, so the height is the limit and the result is
    // 1440x1080.
    if (room.width * shape.height <= room.height * shape.width) {
        return {room.width, room.width * shape.height / shape.width};
    }
    return {room.height * shape.width / shape.height, room.height};
}

int wholeMultiplesThatFit(PixelSize room, PixelSize shape) {
    return std::min(room.width / shape.width, room.height / shape.height);
}

PixelSize times(PixelSize shape, int scale) { return {shape.width * scale, shape.height * scale}; }

std::string sizeText(PixelSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

}  // namespace

PixelSize frameShape(WindowAspect aspect) {
    // At 4:3 the frame's width keeps its pixels and its rows stretch to fill.
    return aspect == WindowAspect::Square ? PixelSize{kScreenWidth, kScreenHeight}
                                          : PixelSize{kScreenWidth, kScreenWidth * 3 / 4};
}

PixelRectangle frameRectangle(PixelSize drawable, WindowScaling scaling, WindowAspect aspect) {
    const PixelSize shape = frameShape(aspect);
    PixelSize size = largestFit(drawable, shape);
    if (scaling == WindowScaling::Integer) {
        const int whole = wholeMultiplesThatFit(drawable, shape);
        if (whole >= 1) {
            size = times(shape, whole);
        }
    }
    return {(drawable.width - size.width) / 2, (drawable.height - size.height) / 2, size.width, size.height};
}

StartingSize startingWindowSize(int requestedScale, WindowAspect aspect, std::optional<PixelSize> usable) {
    const PixelSize shape = frameShape(aspect);
    if (!usable || usable->width <= 0 || usable->height <= 0) {
        return {times(shape, requestedScale > 0 ? requestedScale : kScaleWithoutDesktop), {}};
    }
    if (requestedScale == 0) {
        const PixelSize share = {usable->width * kDefaultSharePercent / 100,
                                 usable->height * kDefaultSharePercent / 100};
        // On a usable 1920x1080 the share is 1728x972, which holds 4 multiples of 320x240, so
        // 1280x960. The lower bound of 1 applies even where scale 1 is larger than the share.
        return {times(shape, std::clamp(wholeMultiplesThatFit(share, shape), 1, kLargestDefaultScale)), {}};
    }
    const PixelSize asked = times(shape, requestedScale);
    if (asked.width <= usable->width && asked.height <= usable->height) {
        return {asked, {}};
    }
    // Scale 5 at 4:3 asks for 1600x1200; a usable 1920x1080 holds only 4 multiples, so 1280x960 is
    // used.
    const int fits = wholeMultiplesThatFit(*usable, shape);
    const PixelSize size = fits >= 1 ? times(shape, fits) : largestFit(*usable, shape);
    return {size, "foodweb: --scale " + std::to_string(requestedScale) + " (" + sizeText(asked) +
                      ") does not fit the screen's usable " + sizeText(*usable) + "; the window opens at " +
                      sizeText(size)};
}

}  // namespace foodweb
