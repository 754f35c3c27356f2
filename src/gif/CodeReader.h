// Reads LZW codes from the image data: packed least significant bit first,
// each taking its lowest bits from the earliest byte. A data byte is fetched
// only when a code needs it, so a code that ends on a byte boundary leaves
// the next byte unread; a clear code does not realign to a byte.
#pragma once

#include <cstdint>

#include "gif/GifStream.h"

namespace foodweb {

class CodeReader {
public:
    explicit CodeReader(GifStream& stream) : stream_(stream) {}

    // The next code of `codeSize` bits (1-12).
    int readCode(int codeSize) {
        while (bitCount_ < codeSize) {
            bits_ |= std::uint32_t{stream_.readDataByte()} << bitCount_;
            bitCount_ += 8;
        }
        const int code = static_cast<int>(bits_ & ((std::uint32_t{1} << codeSize) - 1));
        bits_ >>= codeSize;
        bitCount_ -= codeSize;
        return code;
    }

private:
    GifStream& stream_;
    std::uint32_t bits_ = 0;  // bits fetched and not yet used, lowest first
    int bitCount_ = 0;
};

}  // namespace foodweb
