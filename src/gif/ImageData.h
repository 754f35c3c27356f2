// Where the LZW decoder's image data comes from: the data sub-blocks, one
// after another. The loader's stream over the picture file is one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace foodweb {

class ImageData {
public:
    // The next data byte, fetching the next sub-block when the current one
    // is used up. Data that ends (an empty sub-block) raises the caller's
    // failure, which the decoder lets pass.
    virtual std::uint8_t readDataByte() = 0;
    // The bytes of the current sub-block not yet handed out, to be taken
    // ahead of need; taking them can never fail. Empty once the sub-block
    // is used up, or before the first one is fetched.
    virtual std::span<const std::uint8_t> unreadDataBytes() const = 0;
    // Hands out `count` of those bytes.
    virtual void skipDataBytes(std::size_t count) = 0;

protected:
    ~ImageData() = default;
};

}  // namespace foodweb
