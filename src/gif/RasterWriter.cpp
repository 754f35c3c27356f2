#include "gif/RasterWriter.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "console/Numbers.h"

namespace foodweb {

namespace {

// Where interlace passes 2, 3 and 4 start, counted from the image's top
// row, and their row distances. Pass 1 starts at row 0 with distance 8.
struct InterlacePass {
    std::int16_t firstRow;
    std::int16_t rowStep;
};
constexpr InterlacePass kLaterPasses[] = {{4, 8}, {2, 4}, {1, 2}};
constexpr int kLastPass = 4;

}  // namespace

void RasterWriter::emitPixel(int value) {
    if (x_ >= 0 && x_ < kScreenWidth && y_ >= 0 && y_ < kScreenHeight) {
        screen_[static_cast<std::size_t>(y_ * kScreenWidth + x_)] = static_cast<std::uint8_t>(value);
    }
    x_ = wrappingAdd(x_, 1);
    if (x_ == placement_.right) {
        nextRow();
    }
}

void RasterWriter::emitPixels(const std::uint8_t* pixels, int count) {
    while (count > 0) {
        // Pixels up to the row's end; a right edge the raster has passed
        // comes round again after the 16-bit wrap of x.
        const auto distance = static_cast<std::uint16_t>(placement_.right - x_);
        const int toRowEnd = distance == 0 ? 65536 : distance;
        const int run = std::min(count, toRowEnd);
        if (y_ >= 0 && y_ < kScreenHeight) {
            const int first = std::max<int>(x_, 0);
            const int last = std::min<int>(x_ + run, kScreenWidth);
            if (first < last) {
                assert(first >= 0 && last <= kScreenWidth);
                std::memcpy(&screen_[static_cast<std::size_t>(y_ * kScreenWidth + first)], pixels + (first - x_),
                            static_cast<std::size_t>(last - first));
            }
        }
        pixels += run;
        count -= run;
        x_ = wrappingAdd(x_, static_cast<std::int16_t>(run));
        if (x_ == placement_.right) {
            nextRow();
        }
    }
}

void RasterWriter::finish() {
    int from = offsetHere();
    int to = writtenAheadTo_;
    if (fillsScreenInOrder()) {
        // The raster has written everything before it and nothing after.
        from = y_ < 0 ? 0 : std::min(y_ * kScreenWidth + x_, kScreenBytes);
        to = kScreenBytes;
    }
    assert(to <= kScreenBytes);
    if (from >= 0 && to > from) {
        std::memset(&screen_[static_cast<std::size_t>(from)], background_, static_cast<std::size_t>(to - from));
    }
    writtenAheadTo_ = 0;
}

void RasterWriter::nextRow() {
    if (!fullRows_) {
        writtenAheadTo_ = 0;
    }
    if (!placement_.interlaced) {
        y_ = wrappingAdd(y_, 1);
    } else {
        y_ = wrappingAdd(y_, rowStep_);
        // A pass with no row inside the image is passed over; after the last
        // pass the raster goes on below the image in steps of 2.
        while (y_ >= placement_.bottom && pass_ < kLastPass) {
            const InterlacePass& next = kLaterPasses[pass_ - 1];
            ++pass_;
            y_ = wrappingAdd(placement_.top, next.firstRow);
            rowStep_ = next.rowStep;
        }
    }
    x_ = placement_.left;
    imageDone_ = y_ > kScreenHeight - 1;
}

}  // namespace foodweb
