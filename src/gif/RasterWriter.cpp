#include "gif/RasterWriter.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace foodweb {

namespace {

// Sums of 16-bit positions wrap as the header fields they come from.
std::int16_t wrappingAdd(std::int16_t a, int b) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(a + b));
}

// Where interlace passes 2, 3 and 4 start, counted from the image's top
// row, and their row distances. Pass 1 starts at row 0 with distance 8.
struct InterlacePass {
    std::int16_t firstRow;
    std::int16_t rowStep;
};
constexpr InterlacePass kLaterPasses[] = {{4, 8}, {2, 4}, {1, 2}};
constexpr int kLastPass = 4;

// Copies `length` bytes between buffers apart. A row of a narrow image,
// of up to 16 pixels, is copied with two fixed-size copies that overlap
// in the middle, rather than a library call of its own for each row.
void copyRun(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
    if (length >= 8 && length <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + length - 8, from + length - 8, 8);
    } else if (length >= 4 && length < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + length - 4, from + length - 4, 4);
    } else {
        std::memcpy(to, from, length);
    }
}

}  // namespace

void RasterWriter::emitPixel(int value) {
    if (x_ >= 0 && x_ < width_ && y_ >= 0 && y_ < height_) {
        memory_[static_cast<std::size_t>(rowStart() + x_)] = static_cast<std::uint8_t>(value);
    }
    x_ = wrappingAdd(x_, 1);
    if (x_ == placement_.right) {
        nextRow();
    }
}

void RasterWriter::emitPixels(const std::uint8_t* pixels, int count) {
    // Runs of whole rows are copied without a row change after each.
    const bool rowsOneAfterAnother = !placement_.interlaced && placement_.left >= 0 &&
                                     placement_.left < placement_.right && placement_.right <= width_;
    while (count > 0) {
        if (rowsOneAfterAnother && x_ == placement_.left) {
            const int rows = emitWholeRows(pixels, count);
            const int emitted = rows * widthOf(placement_);
            pixels += emitted;
            count -= emitted;
            if (count == 0) {
                return;
            }
        }
        // Pixels up to the row's end; a right edge the raster has passed
        // comes round again after the 16-bit wrap of x.
        const auto distance = static_cast<std::uint16_t>(placement_.right - x_);
        const int toRowEnd = distance == 0 ? 65536 : distance;
        const int run = std::min(count, toRowEnd);
        if (y_ >= 0 && y_ < height_) {
            const int first = std::max<int>(x_, 0);
            const int last = std::min<int>(x_ + run, width_);
            if (first < last) {
                assert(first >= 0 && last <= width_);
                copyRun(&memory_[static_cast<std::size_t>(rowStart() + first)], pixels + (first - x_),
                        static_cast<std::size_t>(last - first));
            }
        }
        pixels += run;
        count -= run;
        x_ = wrappingAdd(x_, run);
        if (x_ == placement_.right) {
            nextRow();
        }
    }
}

int RasterWriter::emitWholeRows(const std::uint8_t* pixels, int count) {
    assert(!placement_.interlaced && placement_.left >= 0 && x_ == placement_.left && placement_.left < placement_.right &&
           placement_.right <= width_);
    if (y_ < 0 || y_ >= height_) {
        return 0;
    }
    const int imageWidth = widthOf(placement_);
    const int rows = std::min(count / imageWidth, height_ - y_);
    if (rows == 0) {
        return 0;
    }
    std::uint8_t* row = &memory_[static_cast<std::size_t>(rowStart() + x_)];
    for (int i = 0; i < rows; ++i) {
        copyRun(row, pixels, static_cast<std::size_t>(imageWidth));
        row += stride_;
        pixels += imageWidth;
    }
    // As nextRow would have left it after each row.
    if (!fullRows_) {
        writtenAheadTo_ = 0;
    }
    y_ = static_cast<std::int16_t>(y_ + rows);
    imageDone_ = y_ > height_ - 1;
    return rows;
}

PixelArea RasterWriter::areaStoredInto(const ImagePlacement& placement, int width, int height) {
    // Up to this top, no row change wraps round (a step is at most 8 rows,
    // an interlace pass starts at most 4 rows down), so every row the
    // raster visits lies at or below the top.
    constexpr int kLastTopWithoutWrap = 32767 - 8;
    PixelArea area{0, height - 1, 0, width - 1};
    if (placement.top >= 0 && placement.top <= kLastTopWithoutWrap) {
        area.top = placement.top;
    }
    const int left = placement.left;
    const int right = placement.right;  // the first column past the row
    if (left < right) {
        area.left = std::max(left, 0);
        area.right = std::min(right, width) - 1;
    } else if (left > right) {
        // The row runs from `left` up to 32767, then from -32768 up to
        // `right`: on the buffer, the columns from `left` to its right
        // edge, those from its left edge to `right`, or both.
        const bool reachesFromLeft = left < width;
        const bool reachesToRight = right > 0;
        if (!reachesToRight) {
            area.left = reachesFromLeft ? std::max(left, 0) : width;
        } else if (!reachesFromLeft) {
            area.right = std::min(right, width) - 1;
        }
    }
    // left == right: a row of 65536 columns passes every one.
    return area;
}

void RasterWriter::finish() {
    int from = offsetHere();
    int to = writtenAheadTo_;
    if (fillsInOrder()) {
        // The raster has written everything before it and nothing after.
        from = offsetReached();
        to = bytes_;
    }
    assert(to <= bytes_);
    if (from >= 0 && to > from) {
        std::memset(&memory_[static_cast<std::size_t>(from)], background_, static_cast<std::size_t>(to - from));
    }
    writtenAheadTo_ = 0;
}

int RasterWriter::rowsToTheFoot(const ImagePlacement& placement, int height) {
    assert(placement.top >= 0);
    RasterWriter walker = rowWalker(placement, height);
    int rows = 0;
    for (; !walker.imageDone_ && placement.interlaced && walker.pass_ < kLastPass; walker.nextRow()) {
        ++rows;
    }
    if (walker.imageDone_) {
        return 0;
    }
    // From the last pass on (or in an image not interlaced), the rows are
    // one step apart down to the foot.
    const int step = placement.interlaced ? walker.rowStep_ : 1;
    return rows + (height - 1 - walker.y_) / step + 1;
}

PixelArea RasterWriter::areaOfFirstPixels(const ImagePlacement& placement, int width, int height, int pixels) {
    assert(placement.top >= 0 && placement.top < height);
    PixelArea area = areaStoredInto(placement, width, height);
    const int imageWidth = widthOf(placement);
    const int rows = (pixels + imageWidth - 1) / imageWidth;
    if (!placement.interlaced) {
        area.bottom = std::min(placement.top + rows, height) - 1;
        return area;
    }
    // The rows of the later passes come between those of the first, and
    // after the image below it: the lowest of them.
    RasterWriter walker = rowWalker(placement, height);
    int lowest = placement.top - 1;
    for (int row = 0; row < rows && !walker.imageDone_; ++row, walker.nextRow()) {
        lowest = std::max<int>(lowest, walker.y_);
    }
    area.bottom = lowest;
    return area;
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
    imageDone_ = y_ > height_ - 1;
}

}  // namespace foodweb
