// Where decoded pixels go: the raster position of the image on a caller's
// buffer of indexed pixels (the screen, to the loader), row changes (four
// passes for an interlaced image) and clipping.
//
// Positions and bounds are 16-bit and wrap like the header fields they come
// from; pixels outside the buffer are dropped.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>

#include "gif/IndexedPixels.h"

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
    // `background` is what any pixel not yet written shows: the buffer is
    // filled with it before the first pixel, or, in an image that fills the
    // buffer in order, by finish().
    RasterWriter(const IndexedPixels& pixels, const ImagePlacement& placement, std::uint8_t background)
        : memory_(pixels.data), width_(pixels.width), height_(pixels.height), stride_(pixels.stride),
          bytes_(pixels.bytes()), placement_(placement), background_(background), x_(placement.left),
          y_(placement.top), fullRows_(coversWholeRows(placement, pixels)) {
        assert(width_ > 0 && height_ > 0 && stride_ >= width_);
    }

    // A raster that writes an image `width` pixels wide and `rows` rows high
    // (at most the memory's bytes), not interlaced, into the front of
    // `memory` in rows one after another, as a buffer of that size. It is
    // done after the last row; pixels past it are dropped. Nothing is
    // stored past those rows, and finish() is not needed: only the pixels
    // the raster has passed (`offsetReached`) are the image's.
    static RasterWriter contiguousRows(std::span<std::uint8_t> memory, int width, int rows) {
        assert(width > 0 && rows > 0 && static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) <= memory.size());
        ImagePlacement placement;
        placement.right = static_cast<std::int16_t>(width);
        placement.bottom = static_cast<std::int16_t>(rows);
        return RasterWriter({memory.data(), width, rows, width}, placement, 0);
    }

    // Whether decoding an image so placed into contiguousRows, then
    // emitting the pixels reached onto a buffer of the shape `buffer`
    // (`emitPixels`), may give the same pixels and stop at the same one:
    // the image's rows lie whole on the buffer horizontally, its top on the
    // buffer, so that no pixel is dropped before the raster passes the foot
    // of the buffer. It does where rowsToTheFoot is not 0. An image of
    // whole rows of the buffer, whose rows already follow one another
    // there, is decoded there only when it reaches the foot: one that ends
    // above it asks, through contiguous rows, for the rows it fills alone,
    // and not for every row down to the foot (the buffer's next fill then
    // has only those to cover, and its background fill before decoding
    // stands in for finish() filling the rest).
    static bool rowsMayBeContiguous(const ImagePlacement& placement, const IndexedPixels& buffer) {
        const bool endsAboveTheFoot = placement.top < placement.bottom && placement.bottom < buffer.height;
        return (!coversWholeRows(placement, buffer) || endsAboveTheFoot) && placement.left >= 0 &&
               placement.left < placement.right && placement.right <= buffer.width && placement.top >= 0 &&
               placement.top < buffer.height;
    }
    // The rows the raster of an image so placed, with its top on a buffer
    // `height` rows high, visits until it is done; 0 when it is done in an
    // interlace pass before the last: there the rest of a string may take
    // it on into the next pass, back onto the buffer, and decoding goes on
    // after that string.
    static int rowsToTheFoot(const ImagePlacement& placement, int height);
    // The pixels of a `width` by `height` buffer that the first `pixels`
    // pixels of an image so placed, with its top on the buffer, are written
    // into: those of its columns in the rows they fill (the rows below the
    // image included).
    static PixelArea areaOfFirstPixels(const ImagePlacement& placement, int width, int height, int pixels);
    static int widthOf(const ImagePlacement& placement) {
        return static_cast<std::uint16_t>(placement.right - placement.left);
    }

    // Writes one pixel (its low 8 bits) when it is on the buffer, then moves
    // to the next column, and to the next row at the image's right edge.
    void emitPixel(int value);

    // Emits `count` pixels as emitPixel does one by one, a row's run at a
    // time.
    void emitPixels(const std::uint8_t* pixels, int count);

    // The bytes for the next `length` pixels when all of them lie on the
    // buffer in the current row with no row change before the last one;
    // nullptr otherwise. After filling them, call advance(length).
    std::uint8_t* rowSpan(int length) {
        const int lastX = x_ + length - 1;
        const bool rowChangesInside = x_ < placement_.right && placement_.right <= lastX;
        if (y_ < 0 || y_ >= height_ || x_ < 0 || lastX >= width_ || rowChangesInside) {
            return nullptr;
        }
        return checkedSpan(rowStart() + x_, length);
    }
    void advance(int length) {
        x_ = static_cast<std::int16_t>(x_ + length);
        if (x_ == placement_.right) {
            nextRow();
        }
    }

    // As rowSpan, but in an image that covers whole rows of a buffer whose
    // rows follow one another, not interlaced, the span may also run on
    // over row ends, where the memory is contiguous too. After filling it,
    // call advanceOver(length).
    std::uint8_t* span(int length) {
        if (fullRows_ && y_ >= 0 && rowStart() + x_ + length <= bytes_) {
            return checkedSpan(rowStart() + x_, length);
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

    // Bytes the next pixels may be stored into directly, from the next
    // pixel on: the rest of the current image row when all of it lies on
    // the buffer, and in an image that covers whole rows of a buffer whose
    // rows follow one another, not interlaced, the rest of the buffer. All
    // null when the next pixel is off the buffer. Pixels are stored from `next` on, never at or past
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
        std::uint8_t* const row = &memory_[static_cast<std::size_t>(rowStart())];
        if (fullRows_) {
            return {row + x_, memory_ + bytes_, row + x_};
        }
        if (x_ < 0 || x_ >= placement_.right || placement_.right > width_) {
            return {};
        }
        assert(rowStart() + placement_.right <= bytes_);
        return {row + x_, row + placement_.right, row + x_};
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
        x_ = static_cast<std::int16_t>(offset - rowStart());
        if (x_ == placement_.right) {
            nextRow();
        }
    }

    // The offset of the next pixel in the buffer, or -1 when it is off it.
    int offsetHere() const { return x_ >= 0 && x_ < width_ && y_ >= 0 && y_ < height_ ? rowStart() + x_ : -1; }
    std::uint8_t* data() { return memory_; }
    std::uint8_t byteAt(int offset) const { return memory_[static_cast<std::size_t>(offset)]; }
    // The bytes from the buffer's first pixel to just past its last.
    int bytes() const { return bytes_; }

    // Whether the byte at `offset` keeps its value to the end of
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
        const int row = rowStart();
        if (offset < row || offset >= row + width_) {
            return offset < row;
        }
        // The columns still to come in this row: from x up to `right`,
        // all 65536 of them at the start of a row as long as that.
        const auto column = static_cast<std::uint16_t>(offset - row);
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
        return checkedSpan(rowStart() + x_, width);
    }
    void advanceOverWide(int length, int width) {
        writtenAheadTo_ = std::max(writtenAheadTo_, rowStart() + x_ + width);
        advance(length);
    }

    // The pixels of a `width` by `height` buffer that decoding an image so
    // placed may store into, finish() included: the rows from its top down
    // to the foot of the buffer (the raster goes on below the image), and
    // the columns the raster passes on its way from `left` round to `right`
    // (16-bit columns wrap). Every row when the top is above the buffer, or
    // so near the 16-bit limit that the rows wrap round to it.
    static PixelArea areaStoredInto(const ImagePlacement& placement, int width, int height);

    // Whether the image fills a buffer whose rows follow one another
    // (`pixels`) in memory order from its first byte: whole rows, not
    // interlaced, from the top row or above, decoded there (not one that
    // ends above the foot: rowsMayBeContiguous). Then the buffer need not
    // show the background before decoding: finish() gives it to every
    // pixel the raster did not reach.
    static bool fillsInOrder(const ImagePlacement& placement, const IndexedPixels& pixels) {
        return coversWholeRows(placement, pixels) && placement.top <= 0 && !rowsMayBeContiguous(placement, pixels);
    }
    bool fillsInOrder() const { return fullRows_ && placement_.top <= 0; }

    // In an image that fills its memory in order (as fillsInOrder): the
    // offset of the next pixel, up to the end of the memory. Every pixel
    // before it has been written.
    int offsetReached() const { return y_ < 0 ? 0 : std::min(rowStart() + x_, bytes_); }

    // Ends decoding, however it stopped: the pixels that wide stores wrote
    // ahead of the raster get the background back, and in an image that
    // fills the buffer in order so does the rest of the buffer.
    void finish();

    // Moves to the start of the next row of the image, following the four
    // interlace passes when the image is interlaced.
    void nextRow();

    // True once the raster has moved below the buffer's last row.
    bool imageDone() const { return imageDone_; }

private:
    // Whole rows of the buffer from left to right, not interlaced, in a
    // buffer whose rows follow one another.
    static bool coversWholeRows(const ImagePlacement& placement, const IndexedPixels& pixels) {
        return !placement.interlaced && placement.left == 0 && placement.right == pixels.width &&
               pixels.stride == pixels.width;
    }
    // A raster over no memory that only walks the rows of an image so
    // placed on a buffer `height` rows high.
    static RasterWriter rowWalker(const ImagePlacement& placement, int height) {
        return RasterWriter({nullptr, 1, height, 1}, placement, 0);
    }
    int rowStart() const { return y_ * stride_; }
    // At the start of a row of an image that is not interlaced and whose
    // rows lie whole on the buffer horizontally: emits as many whole rows
    // of the first `count` pixels as lie on the buffer, copied one after
    // another without nextRow, and returns how many (0 on a row above or
    // below the buffer).
    int emitWholeRows(const std::uint8_t* pixels, int count);
    // The bytes from `offset` on for `length` pixels, all of which lie
    // inside the buffer.
    std::uint8_t* checkedSpan(int offset, [[maybe_unused]] int length) {
        assert(offset >= 0 && length >= 0 && offset + length <= bytes_);
        return &memory_[static_cast<std::size_t>(offset)];
    }

    // Rows of width_ pixels, stride_ bytes apart: the caller's buffer, or
    // contiguousRows. Null for a raster that only walks the rows.
    std::uint8_t* memory_;
    int width_;
    int height_;
    int stride_;
    int bytes_;
    ImagePlacement placement_;
    std::uint8_t background_;
    // Wide stores have written up to this offset; the pixels from the
    // raster to it are not the image's yet. They lie in the current row,
    // except in an image of whole rows, whose raster only ever moves on
    // through the memory; any other image's finished row has them all.
    int writtenAheadTo_ = 0;
    std::int16_t x_;
    std::int16_t y_;
    int pass_ = 1;
    std::int16_t rowStep_ = 8;
    bool imageDone_ = false;
    bool fullRows_;
};

}  // namespace foodweb
