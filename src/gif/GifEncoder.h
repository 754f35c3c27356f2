// A GIF87a writer for test fixtures, benchmark inputs and the title
// picture: one image, LZW-compressed with any minimum code size from 2 to 8,
// optionally interlaced, placed anywhere on the logical screen, with or
// without a global colour map.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace foodweb::gifencoder {

struct GifPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row by row, width * height values below 2^minCodeSize
    int left = 0;
    int top = 0;
    bool interlaced = false;
    int minCodeSize = 8;
    int screenWidth = 320;
    int screenHeight = 200;
    std::uint8_t background = 0;
    // Red, green, blue triples, 2 to 256 entries, a power of two; empty for
    // a file without a global colour map.
    std::vector<std::uint8_t> globalColourMap;
    // A clear code every this many codes (0: only when the table is full).
    int clearEvery = 0;
};

std::vector<std::uint8_t> encodeGif(const GifPicture& picture);

// Writes encoded bytes to a file, replacing it; false when that fails.
bool writeGifFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The image's pixels in the order the rows are stored: top to bottom, or
// the four interlace passes.
std::vector<std::uint8_t> storedPixelOrder(const GifPicture& picture);

// LZW data for pixels already in stored order, as one packed byte string
// (not yet cut into sub-blocks): a clear code first, the end code last.
std::vector<std::uint8_t> compressLzw(std::span<const std::uint8_t> pixels, int minCodeSize, int clearEvery = 0);

// Packs codes of given widths least significant bit first, as the decoder
// reads them; for data that the compressor would never write.
class CodePacker {
public:
    void put(int code, int width);
    // The packed bytes; a partly filled last byte is included.
    std::vector<std::uint8_t> bytes() const;

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t pending_ = 0;
    int pendingBits_ = 0;
};

// Cuts data into sub-blocks of at most `maxBlock` bytes (1-255), each led
// by its count, and ends them with a 0 count.
std::vector<std::uint8_t> toSubBlocks(std::span<const std::uint8_t> data, int maxBlock = 255);

}  // namespace foodweb::gifencoder
