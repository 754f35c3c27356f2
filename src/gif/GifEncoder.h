// A GIF87a writer for test fixtures, benchmark inputs and the title
// picture: one image, LZW-compressed with any minimum code size from 2 to
// 11, optionally interlaced, placed anywhere on the logical screen, with or
// without a global colour map. And the blocks of a GIF89a animation, for
// recordings written as they go: a header, then one image per frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace foodweb::gifencoder {

// What the compressor does once its string table is full.
enum class FullTable {
    Cleared,  // a clear code, and a fresh table
    Kept,     // no more entries: the codes stay 12 bits wide to the end
};

struct GifPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // row by row, width * height values below 2^minCodeSize
    // In place of `pixels` when not empty: each pixel's literal code, row
    // by row, below 2^minCodeSize. With a minimum code size of 9 to 11 a
    // code may be 256 or more; a decoder shows its low 8 bits.
    std::vector<std::uint16_t> literals;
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
    // A clear code every this many codes (0: only when the table is full,
    // unless it is kept full).
    int clearEvery = 0;
    FullTable fullTable = FullTable::Cleared;
};

std::vector<std::uint8_t> encodeGif(const GifPicture& picture);

// Writes encoded bytes to a file, replacing it; false when that fails.
bool writeGifFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The image's pixels in the order the rows are stored: top to bottom, or
// the four interlace passes.
std::vector<std::uint8_t> storedPixelOrder(const GifPicture& picture);

// LZW data for pixels already in stored order, as one packed byte string
// (not yet cut into sub-blocks): a clear code first, the end code last.
std::vector<std::uint8_t> compressLzw(std::span<const std::uint8_t> pixels, int minCodeSize, int clearEvery = 0,
                                      FullTable fullTable = FullTable::Cleared);
// The same for literal codes (minimum code sizes 9 to 11 have codes of 256
// and more).
std::vector<std::uint8_t> compressLzw(std::span<const std::uint16_t> literals, int minCodeSize, int clearEvery = 0,
                                      FullTable fullTable = FullTable::Cleared);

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

// Image data written string by string, as a decoder is to read it: for a
// chosen reading the compressor would not make. Each string is a literal,
// an entry made so far, or the next free entry (the string before it and
// that string's own first literal); each string after the first makes an
// entry, as the decoder does, until the table is full.
class LzwStringWriter {
public:
    explicit LzwStringWriter(int minCodeSize);
    // Throws std::invalid_argument for a string that is none of those.
    void put(const std::vector<std::uint16_t>& string);
    // `count` literals `literal`, in the longest runs of it made so far.
    void putRun(std::uint16_t literal, std::size_t count);
    // The end code, then the data packed (not yet cut into sub-blocks).
    std::vector<std::uint8_t> finish();
    // Every literal written, in order.
    const std::vector<std::uint16_t>& literals() const { return literals_; }

private:
    int clearCode_;
    int nextFree_;
    int codeSize_;
    std::map<std::vector<std::uint16_t>, int> entries_;
    std::vector<std::uint16_t> previous_;
    std::vector<std::uint16_t> literals_;
    CodePacker packer_;
};

// The compressor behind compressLzw, kept for many images: its string
// table (some 100 KB) is made once, and each image starts a fresh table by
// numbering rather than by erasing it.
class LzwCompressor {
public:
    explicit LzwCompressor(int minCodeSize, int clearEvery = 0, FullTable fullTable = FullTable::Cleared);
    std::vector<std::uint8_t> compress(std::span<const std::uint8_t> pixels);
    std::vector<std::uint8_t> compress(std::span<const std::uint16_t> literals);

private:
    template <typename Literal>
    std::vector<std::uint8_t> compressLiterals(std::span<const Literal> literals);
    void startTable();
    void putDataCode(int code);
    // The entry for the string prefix + literal: its code, or a free slot
    // to make it in.
    struct Child;
    Child& childFor(int prefix, int literal);

    // One slot of the open-addressed table of strings, keyed by prefix code
    // and pixel, valid when made since the last clear code: entries of
    // earlier tables are told apart by their table number.
    struct Child {
        std::uint32_t table = 0;
        std::uint32_t key = 0;  // prefix << kLiteralBits | literal
        int code = 0;
    };

    static constexpr int kLiteralBits = 11;
    int minCodeSize_;
    int clearCode_;
    int clearEvery_;
    FullTable fullTable_;
    std::vector<Child> children_;
    std::uint32_t table_ = 0;
    // The decoder makes each entry one code later than the compressor, so
    // it widens its codes one code later too: the width is the decoder's.
    int codeSize_;
    int nextCode_ = 0;
    int decoderNextCode_ = 0;
    int codesSinceClear_ = 0;
    CodePacker packer_;
};

// GIF89a animation. The header: the logical screen with a global map of
// 256 red, green, blue triples, and the looping extension (for ever).
std::vector<std::uint8_t> animationHeader(int screenWidth, int screenHeight,
                                          std::span<const std::uint8_t> globalColourMap);

// One image of an animation, placed on the screen; pixels are map indexes.
struct AnimationImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> pixels;          // row by row, width * height
    int delayCentiseconds = 0;                     // before the next image
    std::optional<std::uint8_t> transparentIndex;  // pixels of this index leave the screen as it was
    std::span<const std::uint8_t> localColourMap;  // 256 triples, or empty for the global map
};

// Appends the image's graphic control extension (leave it in place), its
// descriptor, any local map and its LZW data.
void appendAnimationImage(std::vector<std::uint8_t>& out, const AnimationImage& image, LzwCompressor& compressor);

// Changes the delay of an image appended by appendAnimationImage, given its
// bytes from their start: a recording learns how long a frame stayed only
// when the next one comes.
void setAnimationImageDelay(std::span<std::uint8_t> imageBytes, int delayCentiseconds);

inline constexpr std::uint8_t kGifTrailer = 0x3B;

// Cuts data into sub-blocks of at most `maxBlock` bytes (1-255), each led
// by its count, and ends them with a 0 count.
std::vector<std::uint8_t> toSubBlocks(std::span<const std::uint8_t> data, int maxBlock = 255);

}  // namespace foodweb::gifencoder
