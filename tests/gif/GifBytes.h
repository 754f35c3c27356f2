// The blocks of a GIF87a file as tests spell them out, field by field.
#pragma once

#include <cstdint>

#include "GifTestSupport.h"

namespace foodweb::giftest {

inline std::uint8_t lo(int value) { return static_cast<std::uint8_t>(value & 0xFF); }
inline std::uint8_t hi(int value) { return static_cast<std::uint8_t>((value >> 8) & 0xFF); }

inline const Bytes kSignature87a = {'G', 'I', 'F', '8', '7', 'a'};

inline Bytes screenDescriptor(std::uint8_t flags, std::uint8_t background = 0, std::uint8_t reserved = 0) {
    return {
        0x40, 0x01,  // screen width 320 (read, not used)
        0xC8, 0x00,  // screen height 200 (read, not used)
        flags,       // bit 7: global map follows; bits 0-2: colour count 2^(n+1)
        background,  // palette index the screen is filled with
        reserved,    // must be 0
    };
}

// The image separator and the image descriptor; `left` and `top` may be
// negative, as 16-bit fields from 32768 up count.
inline Bytes imageDescriptor(int left, int top, int width, int height, std::uint8_t flags = 0x00) {
    return {
        0x2C,                    // image separator
        lo(left), hi(left),      // left
        lo(top), hi(top),        // top
        lo(width), hi(width),    // width
        lo(height), hi(height),  // height
        flags,                   // bit 7: local map (refused); bit 6: interlaced
    };
}

// Minimum code size 2 and one sub-block with the codes 4 1 6 6 5 (clear,
// pixel 1, code 6 not yet in the table, code 6 from the table, end, the
// last one 4 bits wide): five pixels of 1. Then the block terminator.
inline const Bytes kFivePixelsOfOne = {
    0x02,        // minCodeSize
    0x02,        // sub-block of 2 bytes
    0x8C, 0x5D,  // 100 001 | 110 110 0101, least significant bit first
    0x00,        // block terminator
};

inline const Bytes kTrailer = {0x3B};

// A whole file: no global map, background 7, and the five pixels of 1 at
// (10, 20) in an image 8 wide and 1 high.
inline Bytes fivePixelFile() {
    return join({kSignature87a, screenDescriptor(0x00, 7), imageDescriptor(10, 20, 8, 1), kFivePixelsOfOne, kTrailer});
}

}  // namespace foodweb::giftest
