// Where decoded pixels go: the raster position of the image on the 320x200
// screen, row changes (four passes for an interlaced image) and clipping.
//
// Positions and bounds are 16-bit and wrap like the header fields they come
// from; pixels outside the screen are dropped.
#pragma once

#include <algorithm>
#include <cstdint>

#include "console/host/Host.h"

namespace foodweb {

struct ImagePlacement {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;   // left + width, wrapped
    std::int16_t bottom = 0;  // top + height, wrapped
    bool interlaced = false;
};

class RasterWriter {
public:
    // `background` is the colour the screen was filled with before the
    // first pixel: what any pixel not yet written shows.
    RasterWriter(ScreenMemory& screen, const ImagePlacement& placement, std::uint8_t background)
        : screen_(screen), placement_(placement), background_(background), x_(placement.left), y_(placement.top),
          fullRows_(!placement.interlaced && placement.left == 0 && placement.right == kScreenWidth) {}

    // Writes one pixel (its low 8 bits) when it is on the screen, then moves
    // to the next column, and to the next row at the image's right edge.
    void emitPixel(int value);

    // Emits `count` pixels as emitPixel does one by one, a row's run at a
    // time.
    void emitPixels(const std::uint8_t* pixels, int count);

    // The screen bytes for the next `length` pixels when all of them lie on
    // the screen in the current row with no row change before the last one;
    // nullptr otherwise. After filling them, call advance(length).
    std::uint8_t* rowSpan(int length) {
        const int lastX = x_ + length - 1;
        const bool rowChangesInside = x_ < placement_.right && placement_.right <= lastX;
        if (y_ < 0 || y_ >= kScreenHeight || x_ < 0 || lastX >= kScreenWidth || rowChangesInside) {
            return nullptr;
        }
        return &screen_[static_cast<std::size_t>(y_ * kScreenWidth + x_)];
    }
    void advance(int length) {
        x_ = static_cast<std::int16_t>(x_ + length);
        if (x_ == placement_.right) {
            nextRow();
        }
    }

    // As rowSpan, but in an image that covers whole screen rows from left
    // to right, not interlaced, the span may also run on over row ends,
    // where screen memory is contiguous too. After filling it, call
    // advanceOver(length).
    std::uint8_t* span(int length) {
        if (fullRows_ && y_ >= 0 && y_ * kScreenWidth + x_ + length <= kScreenBytes) {
            return &screen_[static_cast<std::size_t>(y_ * kScreenWidth + x_)];
        }
        return rowSpan(length);
    }
    void advanceOver(int length) {
        if (!fullRows_) {
            advance(length);
            return;
        }
        int x = x_ + length;
        while (x >= kScreenWidth) {
            x -= kScreenWidth;
            nextRow();
        }
        x_ = static_cast<std::int16_t>(x);
    }

    // The rest of the current image row, from the next pixel up to the
    // image's right edge, when all of it lies on the screen; both null
    // otherwise. Pixels may be stored into it directly, as long as the
    // raster stays short of the row's end; leaveRow then moves the raster
    // to `next` and records what was stored ahead of it up to `storedTo`.
    struct RowRest {
        std::uint8_t* next = nullptr;
        std::uint8_t* end = nullptr;
        std::uint8_t* storedTo = nullptr;
    };
    RowRest visibleRowRest() {
        if (y_ < 0 || y_ >= kScreenHeight || x_ < 0 || x_ >= placement_.right || placement_.right > kScreenWidth) {
            return {};
        }
        std::uint8_t* const rowStart = &screen_[static_cast<std::size_t>(y_ * kScreenWidth)];
        return {rowStart + x_, rowStart + placement_.right, rowStart + x_};
    }
    void leaveRow(const RowRest& row) {
        if (row.next == nullptr) {
            return;
        }
        const std::uint8_t* const rowStart = &screen_[static_cast<std::size_t>(y_ * kScreenWidth)];
        x_ = static_cast<std::int16_t>(row.next - rowStart);
        writtenAheadTo_ = std::max(writtenAheadTo_, static_cast<int>(row.storedTo - rowStart));
    }

    // The screen offset of the next pixel, or -1 when it is off the screen.
    int offsetHere() const {
        return x_ >= 0 && x_ < kScreenWidth && y_ >= 0 && y_ < kScreenHeight ? y_ * kScreenWidth + x_ : -1;
    }
    std::uint8_t* screenData() { return screen_.data(); }

    // True while no screen pixel can have been written twice: the raster
    // comes back to a row only after its 16-bit row number wraps, which
    // takes at least 8192 row changes (8 rows at a time in pass 1).
    bool writesEachPixelOnce() const { return rowChanges_ < 8192; }

    // As rowSpan(width), but only when those bytes also lie inside the
    // image row, so that a string shorter than `width` may be stored with
    // `width` bytes at once: the bytes after it are in pixels the raster
    // writes later in the row. Then call advanceOverWide(length, width).
    std::uint8_t* wideRowSpan(int width) {
        const int end = x_ + width;
        if (y_ < 0 || y_ >= kScreenHeight || x_ < 0 || end > kScreenWidth || x_ >= placement_.right || end > placement_.right) {
            return nullptr;
        }
        return &screen_[static_cast<std::size_t>(y_ * kScreenWidth + x_)];
    }
    void advanceOverWide(int length, int width) {
        writtenAheadTo_ = std::max(writtenAheadTo_, x_ + width);
        advance(length);
    }

    // Gives the pixels of the row that wide stores wrote ahead of the raster
    // back their background, for when decoding stops before it gets there.
    void clearWrittenAhead();

    // Moves to the start of the next row of the image, following the four
    // interlace passes when the image is interlaced.
    void nextRow();

    // True once the raster has moved below the last screen row.
    bool imageDone() const { return imageDone_; }

    std::int16_t x() const { return x_; }
    std::int16_t y() const { return y_; }

private:
    ScreenMemory& screen_;
    ImagePlacement placement_;
    std::uint8_t background_;
    // Wide stores have written the current row up to this column; the
    // pixels from x_ to it are not the image's yet. A finished row has
    // them all.
    int writtenAheadTo_ = 0;
    std::int16_t x_;
    std::int16_t y_;
    int pass_ = 1;
    std::int16_t rowStep_ = 8;
    bool imageDone_ = false;
    bool fullRows_;
    int rowChanges_ = 0;
};

}  // namespace foodweb
