// What the LZW decoder writes into: a caller's buffer of 8-bit palette
// indexes, of its own size and row stride. The decoder knows nothing else
// of where the pixels go; the loader hands it the Console's screen.
#pragma once

#include <cstdint>

namespace foodweb {

// `height` rows of `width` pixels, each row `stride` bytes after the one
// before (at least `width`). Rows follow one another in memory where the
// stride is the width.
struct IndexedPixels {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    // The bytes from the first pixel to just past the last one.
    int bytes() const { return height > 0 ? (height - 1) * stride + width : 0; }
};

// A rectangle of pixels: rows top to bottom and columns left to right,
// both ends included. Empty when top > bottom or left > right.
struct PixelArea {
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

// Where an image is decoded to: a buffer of a fixed shape, whose memory is
// handed to the decoder for writes inside a given area, which the decoder
// asks for once it knows it (before decoding onto the buffer, or after
// decoding an image elsewhere first). The caller may take the area as the
// pixels the image may have changed.
class PixelTarget {
public:
    PixelTarget(int width, int height, int stride) : width_(width), height_(height), stride_(stride) {}

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    // The buffer's first pixel, for writes inside `area` only.
    virtual std::uint8_t* pixelsFor(const PixelArea& area) = 0;
    // The buffer's shape, with the memory handed out for `area`.
    IndexedPixels pixels(const PixelArea& area) { return {pixelsFor(area), width_, height_, stride_}; }

protected:
    ~PixelTarget() = default;

private:
    int width_;
    int height_;
    int stride_;
};

}  // namespace foodweb
