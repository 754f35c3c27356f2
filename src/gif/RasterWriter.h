// Where decoded pixels go: the raster position of the image on the 320x200
// screen, row changes (four passes for an interlaced image) and clipping.
//
// Positions and bounds are 16-bit and wrap like the header fields they come
// from; pixels outside the screen are dropped.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "console/Console.h"
#include "host/Screen.h"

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
    // `background` is what any pixel not yet written shows: the screen is
    // filled with it before the first pixel, or, in an image that fills the
    // screen in order, by finish().
    RasterWriter(ScreenMemory& screen, const ImagePlacement& placement, std::uint8_t background)
        : RasterWriter(screen.data(), kScreenWidth, kScreenHeight, placement, background) {}

    // A raster that writes an image `width` pixels wide and `rows` rows high
    // (at most the screen's bytes), not interlaced, into the front of
    // `memory` in rows one after another, as a screen of that size. It is
    // done after the last row; pixels past it are dropped. Nothing is
    // stored past those rows, and finish() is not needed: only the pixels
    // the raster has passed (`offsetReached`) are the image's.
    static RasterWriter contiguousRows(ScreenMemory& memory, int width, int rows) {
        assert(width > 0 && rows > 0 && width * rows <= kScreenBytes);
        ImagePlacement placement;
        placement.right = static_cast<std::int16_t>(width);
        placement.bottom = static_cast<std::int16_t>(rows);
        return RasterWriter(memory.data(), width, rows, placement, 0);
    }

    // Whether decoding an image so placed into contiguousRows, then
    // emitting the pixels reached onto the screen (`emitPixels`), may give
    // the same screen and stop at the same pixel: the image's rows lie
    // whole on the screen horizontally, its top on the screen, so that no
    // pixel is dropped before the raster passes the foot of the screen, and
    // its rows do not already follow one another in screen memory. It does
    // where rowsToTheFoot is not 0.
    static bool rowsMayBeContiguous(const ImagePlacement& placement) {
        return !coversWholeRows(placement) && placement.left >= 0 && placement.left < placement.right &&
               placement.right <= kScreenWidth && placement.top >= 0 && placement.top < kScreenHeight;
    }
    // The rows the raster of an image so placed, with its top on the
    // screen, visits until it is done; 0 when it is done in an interlace
    // pass before the last: there the rest of a string may take it on into
    // the next pass, back onto the screen, and decoding goes on after that
    // string.
    static int rowsToTheFoot(const ImagePlacement& placement);
    // The screen pixels that the first `pixels` pixels of an image so
    // placed, with its top on the screen, are written into: those of its
    // columns in the rows they fill (the rows below the image included).
    static ScreenArea areaOfFirstPixels(const ImagePlacement& placement, int pixels);
    static int widthOf(const ImagePlacement& placement) {
        return static_cast<std::uint16_t>(placement.right - placement.left);
    }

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
        if (y_ < 0 || y_ >= height_ || x_ < 0 || lastX >= width_ || rowChangesInside) {
            return nullptr;
        }
        return checkedSpan(y_ * width_ + x_, length);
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
        if (fullRows_ && y_ >= 0 && y_ * width_ + x_ + length <= bytes_) {
            return checkedSpan(y_ * width_ + x_, length);
        }
        return rowSpan(length);
    }
    void advanceOver(int length) {
        if (!fullRows_) {
            advance(length);
            return;
        }
        int x = x_ + length;
        while (x >= width_) {
            x -= width_;
            nextRow();
        }
        x_ = static_cast<std::int16_t>(x);
    }

    // Screen bytes the next pixels may be stored into directly, from the
    // next pixel on: the rest of the current image row when all of it lies
    // on the screen, and in an image that covers whole screen rows from
    // left to right, not interlaced, the rest of the screen, where the rows
    // follow one another in screen memory. All null when the next pixel is
    // off the screen. Pixels are stored from `next` on, never at or past
    // `end`; leaveDirectRun then moves the raster to `next` (to the next
    // row, or done, when `next` has reached `end`) and records what was
    // stored ahead of it, up to `storedTo`.
    struct DirectRun {
        std::uint8_t* next = nullptr;
        std::uint8_t* end = nullptr;
        std::uint8_t* storedTo = nullptr;
    };
    DirectRun directRun() {
        if (y_ < 0 || y_ >= height_) {
            return {};
        }
        std::uint8_t* const rowStart = &memory_[static_cast<std::size_t>(y_ * width_)];
        if (fullRows_) {
            return {rowStart + x_, memory_ + bytes_, rowStart + x_};
        }
        if (x_ < 0 || x_ >= placement_.right || placement_.right > width_) {
            return {};
        }
        assert(y_ * width_ + placement_.right <= bytes_);
        return {rowStart + x_, rowStart + placement_.right, rowStart + x_};
    }
    void leaveDirectRun(const DirectRun& run) {
        if (run.next == nullptr) {
            return;
        }
        assert(run.next <= run.end && run.storedTo <= run.end);
        const auto offset = static_cast<int>(run.next - memory_);
        writtenAheadTo_ = std::max(writtenAheadTo_, static_cast<int>(run.storedTo - memory_));
        if (fullRows_) {
            // Row ends inside the run were passed without nextRow.
            const int row = offset / width_;
            y_ = static_cast<std::int16_t>(row);
            x_ = static_cast<std::int16_t>(offset - row * width_);
            imageDone_ = y_ > height_ - 1;
            return;
        }
        x_ = static_cast<std::int16_t>(offset - y_ * width_);
        if (x_ == placement_.right) {
            nextRow();
        }
    }

    // The screen offset of the next pixel, or -1 when it is off the screen.
    int offsetHere() const {
        return x_ >= 0 && x_ < width_ && y_ >= 0 && y_ < height_ ? y_ * width_ + x_ : -1;
    }
    std::uint8_t* screenData() { return memory_; }
    std::uint8_t screenByte(int offset) const { return memory_[static_cast<std::size_t>(offset)]; }

    // Whether the screen byte at `offset` keeps its value to the end of
    // decoding: in an image that is not interlaced, every byte of the rows
    // above the raster's, and those of its row that the raster will not
    // visit again (it has written the image's pixels there, or never
    // writes there). Known for no byte of an interlaced image.
    //
    // A row's x runs from `left` on, round the 16-bit wrap, up to `right`:
    // in a row whose x wraps (`right` at or below `left`), the columns left
    // of `left` come last, so a byte left of the raster may be written
    // later in the same row.
    bool keepsToTheEnd(int offset) const {
        if (placement_.interlaced || y_ < 0) {
            return false;
        }
        if (y_ >= height_) {
            return true;
        }
        const int rowStart = y_ * width_;
        if (offset < rowStart || offset >= rowStart + width_) {
            return offset < rowStart;
        }
        // The columns still to come in this row: from x up to `right`,
        // all 65536 of them at the start of a row as long as that.
        const auto column = static_cast<std::uint16_t>(offset - rowStart);
        const auto stillToCome = static_cast<std::uint16_t>(placement_.right - x_);
        return stillToCome != 0 && static_cast<std::uint16_t>(column - x_) >= stillToCome;
    }

    // As rowSpan(width), but only when those bytes also lie inside the
    // image row, so that a string shorter than `width` may be stored with
    // `width` bytes at once: the bytes after it are in pixels the raster
    // writes later in the row. Then call advanceOverWide(length, width).
    std::uint8_t* wideRowSpan(int width) {
        const int end = x_ + width;
        if (y_ < 0 || y_ >= height_ || x_ < 0 || end > width_ || x_ >= placement_.right || end > placement_.right) {
            return nullptr;
        }
        return checkedSpan(y_ * width_ + x_, width);
    }
    void advanceOverWide(int length, int width) {
        writtenAheadTo_ = std::max(writtenAheadTo_, y_ * width_ + x_ + width);
        advance(length);
    }

    // The screen pixels that decoding an image so placed may store into,
    // finish() included: the rows from its top down to the foot of the
    // screen (the raster goes on below the image), and the columns the
    // raster passes on its way from `left` round to `right` (16-bit
    // columns wrap). Every row when the top is above the screen, or so near
    // the 16-bit limit that the rows wrap round to it.
    static ScreenArea areaStoredInto(const ImagePlacement& placement);

    // Whether the image fills the screen in screen memory order from its
    // first byte: whole screen rows, not interlaced, from the top row or
    // above. Then the screen need not show the background before decoding:
    // finish() gives it to every pixel the raster did not reach.
    static bool fillsScreenInOrder(const ImagePlacement& placement) {
        return coversWholeRows(placement) && placement.top <= 0;
    }
    bool fillsScreenInOrder() const { return fullRows_ && placement_.top <= 0; }

    // In an image that fills its memory in order (as fillsScreenInOrder):
    // the offset of the next pixel, up to the end of the memory. Every
    // pixel before it has been written.
    int offsetReached() const { return y_ < 0 ? 0 : std::min(y_ * width_ + x_, bytes_); }

    // Ends decoding, however it stopped: the pixels that wide stores wrote
    // ahead of the raster get the background back, and in an image that
    // fills the screen in order so does the rest of the screen.
    void finish();

    // Moves to the start of the next row of the image, following the four
    // interlace passes when the image is interlaced.
    void nextRow();

    // True once the raster has moved below the last screen row.
    bool imageDone() const { return imageDone_; }

private:
    // Over `memory` (null for a raster that only walks the rows).
    RasterWriter(std::uint8_t* memory, int width, int height, const ImagePlacement& placement, std::uint8_t background)
        : memory_(memory), width_(width), height_(height), bytes_(width * height), placement_(placement),
          background_(background), x_(placement.left), y_(placement.top), fullRows_(coversWholeRows(placement, width)) {}

    // Whole rows of the memory from left to right, not interlaced: the rows
    // follow one another.
    static bool coversWholeRows(const ImagePlacement& placement, int width = kScreenWidth) {
        return !placement.interlaced && placement.left == 0 && placement.right == width;
    }
    // The screen bytes from `offset` on for `length` pixels, all of which
    // lie inside screen memory.
    std::uint8_t* checkedSpan(int offset, [[maybe_unused]] int length) {
        assert(offset >= 0 && length >= 0 && offset + length <= bytes_);
        return &memory_[static_cast<std::size_t>(offset)];
    }

    // Rows of width_ bytes one after another: the screen, or contiguousRows.
    std::uint8_t* memory_;
    int width_;
    int height_;
    int bytes_;
    ImagePlacement placement_;
    std::uint8_t background_;
    // Wide stores have written up to this screen offset; the pixels from
    // the raster to it are not the image's yet. They lie in the current row,
    // except in an image of whole screen rows, whose raster only ever moves
    // on through screen memory; any other image's finished row has them
    // all.
    int writtenAheadTo_ = 0;
    std::int16_t x_;
    std::int16_t y_;
    int pass_ = 1;
    std::int16_t rowStep_ = 8;
    bool imageDone_ = false;
    bool fullRows_;
};

}  // namespace foodweb
