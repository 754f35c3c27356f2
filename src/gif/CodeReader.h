// Reads LZW codes from the image data: packed least significant bit first,
// each taking its lowest bits from the earliest byte; a clear code does not
// realign to a byte.
//
// Bytes of the current sub-block are taken several at a time, ahead of
// need. A new sub-block is fetched only when a code needs its bits, so the
// empty sub-block that ends data cut short is met by the code that needs
// the missing bits, and by no earlier one.
//
// The reader is a plain value, so that a decoding loop can keep it in
// registers: it holds where it stands in the current sub-block itself and
// tells the stream how far it got only when it goes to the stream for more
// (and in handBack).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "gif/ImageData.h"

namespace foodweb {

static_assert(std::endian::native == std::endian::little, "data bytes are loaded eight at a time, the first lowest");

class CodeReader {
public:
    // The next code of `codeSize` bits (1-12).
    int readCode(ImageData& data, int codeSize) {
        if (bitCount_ < codeSize) {
            refill(data, codeSize);
        }
        return take(codeSize);
    }

    // What a decoding loop hands back for a code it left because reading
    // it needs the stream.
    static constexpr int kNeedsStream = -1;

    // Whether the bits of a code of `codeSize` bits are held, or can be
    // taken from the current sub-block; then take(codeSize) reads it.
    bool holdsQuickly(int codeSize) {
        if (bitCount_ >= codeSize) {
            return true;
        }
        if (unreadEnd_ - unread_ >= kWordBytes) {
            takeWord();
            return true;
        }
        return takeLastBytes(codeSize);
    }
    int take(int codeSize) { return take(codeSize, (1 << codeSize) - 1); }
    // The same, with the caller's (1 << codeSize) - 1 at hand.
    int take(int codeSize, int codeMask) {
        const int code = static_cast<int>(bits_) & codeMask;
        bits_ >>= codeSize;
        bitCount_ -= codeSize;
        return code;
    }

    // Tells the stream about the bytes taken from the current sub-block.
    void handBack(ImageData& data) {
        data.skipDataBytes(static_cast<std::size_t>(unread_ - handedBackTo_));
        handedBackTo_ = unread_;
    }

private:
    static constexpr std::ptrdiff_t kWordBytes = sizeof(std::uint64_t);

    // As many whole bytes as fit above the bits held (fewer than 16). The
    // bits of the next byte that also land in bits_, above bitCount_, are
    // that byte's own, so ORing the byte in again when it is taken leaves
    // them as they are.
    void takeWord() {
        std::uint64_t word;
        std::memcpy(&word, unread_, sizeof word);
        bits_ |= word << bitCount_;
        unread_ += (63 - bitCount_) >> 3;
        bitCount_ |= 56;
    }
    // The last few bytes of the sub-block, one at a time, until the bits
    // held make a code; false when the sub-block runs out first.
    bool takeLastBytes(int codeSize) {
        while (unread_ != unreadEnd_) {
            bits_ |= std::uint64_t{*unread_++} << bitCount_;
            bitCount_ += 8;
            if (bitCount_ >= codeSize) {
                return true;
            }
        }
        return false;
    }
    void refill(ImageData& data, int codeSize) {
        if (unreadEnd_ - unread_ >= kWordBytes) {
            takeWord();
            return;
        }
        handBack(data);
        while (bitCount_ < codeSize) {
            bits_ |= std::uint64_t{data.readDataByte()} << bitCount_;
            bitCount_ += 8;
        }
        const std::span<const std::uint8_t> unread = data.unreadDataBytes();
        unread_ = unread.data();
        unreadEnd_ = unread.data() + unread.size();
        handedBackTo_ = unread_;
    }

    // Bits taken and not yet used, lowest first; above bitCount_, either
    // zeros or the low bits of the next byte.
    std::uint64_t bits_ = 0;
    int bitCount_ = 0;
    // The bytes of the current sub-block not yet taken, and how far the
    // stream has been told of.
    const std::uint8_t* unread_ = nullptr;
    const std::uint8_t* unreadEnd_ = nullptr;
    const std::uint8_t* handedBackTo_ = nullptr;
};

}  // namespace foodweb
