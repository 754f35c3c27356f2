// Reads LZW codes from the image data: packed least significant bit first,
// each taking its lowest bits from the earliest byte; a clear code does not
// realign to a byte.
//
// Bytes of the current sub-block are taken several at a time, ahead of
// need. A new sub-block is fetched only when a code needs its bits, so the
// empty sub-block that ends data cut short is met by the code that needs
// the missing bits, and by no earlier one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "gif/GifStream.h"

namespace foodweb {

static_assert(std::endian::native == std::endian::little, "data bytes are loaded eight at a time, the first lowest");

class CodeReader {
public:
    explicit CodeReader(GifStream& stream) : stream_(stream) {}

    // The next code of `codeSize` bits (1-12).
    int readCode(int codeSize) {
        if (bitCount_ < codeSize) {
            refill(codeSize);
        }
        const int code = static_cast<int>(bits_ & ((std::uint64_t{1} << codeSize) - 1));
        bits_ >>= codeSize;
        bitCount_ -= codeSize;
        return code;
    }

private:
    void refill(int codeSize) {
        const std::span<const std::uint8_t> unread = stream_.unreadDataBytes();
        if (unread.size() >= sizeof(std::uint64_t)) {
            // As many whole bytes as fit above the bits held.
            std::uint64_t word;
            std::memcpy(&word, unread.data(), sizeof word);
            const int taken = (63 - bitCount_) / 8;
            bits_ = (bits_ | word << bitCount_) & ((std::uint64_t{1} << (bitCount_ + 8 * taken)) - 1);
            stream_.skipDataBytes(static_cast<std::size_t>(taken));
            bitCount_ += 8 * taken;
            return;
        }
        while (bitCount_ < codeSize) {
            bits_ |= std::uint64_t{stream_.readDataByte()} << bitCount_;
            bitCount_ += 8;
        }
    }

    GifStream& stream_;
    std::uint64_t bits_ = 0;  // bits taken and not yet used, lowest first
    int bitCount_ = 0;
};

}  // namespace foodweb
