// An image's placement as the loader works it out from its descriptor: the
// right and bottom edges wrap round the 16-bit coordinates.
#pragma once

#include <cstdint>

#include "gif/RasterWriter.h"

namespace foodweb::giftest {

inline ImagePlacement placementOf(int left, int top, int width, int height, bool interlaced = false) {
    ImagePlacement placement;
    placement.left = static_cast<std::int16_t>(left);
    placement.top = static_cast<std::int16_t>(top);
    placement.right = static_cast<std::int16_t>(left + width);
    placement.bottom = static_cast<std::int16_t>(top + height);
    placement.interlaced = interlaced;
    return placement;
}

}  // namespace foodweb::giftest
