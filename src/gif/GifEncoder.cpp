/*
 * Builds GIF data in memory, with its own LZW compression, and writes finished bytes to a file.
 * encodeGif makes a whole one-image file: rows are put in stored order, compressed into one packed
 * string, cut into sub-blocks and closed with the trailer. An animation is put together by the
 * caller: animationHeader first, then appendAnimationImage for each frame with one compressor kept
 * throughout, then kGifTrailer. LzwCompressor chooses its own strings, while LzwStringWriter
 * writes those it is given; both follow the decoder's table to know each code's width, and pack
 * through a CodePacker.
 */
#include "gif/GifEncoder.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace foodweb::gifencoder {

namespace {

constexpr int kTableSize = 4096;
constexpr int kMaxCodeSize = 12;
// The largest whose first codes fit the table's 12 bits.
constexpr int kLargestMinCodeSize = kMaxCodeSize - 1;
constexpr int kNoPrefix = -1;
constexpr int kAnimationCodeSize = 8;  // every frame uses the whole 256-entry map
// A power of two, so that childFor can wrap a slot number with a mask.
constexpr std::size_t kChildSlots = 2 * kTableSize;

// Checked before the string table is sized by it.
int checkedMinCodeSize(int minCodeSize) {
    if (minCodeSize < 2 || minCodeSize > kLargestMinCodeSize) {
        throw std::invalid_argument("minimum code size must be 2 to 11");
    }
    return minCodeSize;
}

// Low byte first, keeping only the low 16 bits: 320 becomes 0x40, 0x01.
void putWord(std::vector<std::uint8_t>& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// The image separator, then the image's place, size and flags byte.
void putImageDescriptor(std::vector<std::uint8_t>& out, int left, int top, int width, int height, std::uint8_t flags) {
    out.push_back(0x2C);
    putWord(out, left);
    putWord(out, top);
    putWord(out, width);
    putWord(out, height);
    out.push_back(flags);
}

// log2 of a colour map's entry count, or -1 when it is not a valid size.
int mapSizeBits(std::size_t mapBytes) {
    for (int bits = 1; bits <= 8; ++bits) {
        if (mapBytes == 3u * (1u << bits)) {
            return bits;
        }
    }
    return -1;
}

}  // namespace

// The members are initialised in declaration order, so the size is checked before it is used as a
// shift. The slots start with table number 0; the first startTable moves table_ to 1, which makes
// them all free.
LzwCompressor::LzwCompressor(int minCodeSize, int clearEvery, FullTable fullTable)
    : minCodeSize_(checkedMinCodeSize(minCodeSize)), clearCode_(1 << minCodeSize), clearEvery_(clearEvery),
      fullTable_(fullTable), children_(kChildSlots), codeSize_(minCodeSize + 1) {}

LzwCompressor::Child& LzwCompressor::childFor(int prefix, int literal) {
    // A prefix is below 4096 and a literal below 2048, so the key takes 23 bits and no two pairs
    // share one.
    const auto key = static_cast<std::uint32_t>(prefix) << kLiteralBits | static_cast<std::uint32_t>(literal);
    // Twice as many slots as strings, so a probe ends soon at a free one.
    std::size_t slot = (key * 2654435761u >> 19) & (kChildSlots - 1);
    // A slot numbered for an earlier table counts as free and ends the probe. Entries are not
    // removed within a table, so a string made in this one is found before any free slot.
    while (children_[slot].table == table_ && children_[slot].key != key) {
        slot = (slot + 1) & (kChildSlots - 1);
    }
    // A free slot gets its key here but stays free until the caller sets its table number, so a
    // full table can be searched without adding to it.
    children_[slot].key = key;
    return children_[slot];
}

std::vector<std::uint8_t> LzwCompressor::compress(std::span<const std::uint8_t> pixels) {
    return compressLiterals(pixels);
}

std::vector<std::uint8_t> LzwCompressor::compress(std::span<const std::uint16_t> literals) {
    return compressLiterals(literals);
}

// Greedy matching: prefix is the code of the longest known string ending at the current literal,
// and is written only when the next literal makes a string not in the table. With a minimum code
// size of 2, the literals 1 1 1 1 give clear 4, then 1, 6 (the string 1 1, just made), 1 and end
// 5.
template <typename Literal>
std::vector<std::uint8_t> LzwCompressor::compressLiterals(std::span<const Literal> literals) {
    static_assert(kLargestMinCodeSize <= kLiteralBits, "a key holds any literal");
    // Output, width and table all start over here, so a compressor can be used again even after a
    // call that threw halfway.
    packer_ = CodePacker();
    codeSize_ = minCodeSize_ + 1;  // the first clear code is read at the narrowest width
    startTable();
    int prefix = kNoPrefix;
    for (const Literal value : literals) {
        const int literal = value;
        // Codes from clearCode_ up are the clear code, the end code and table entries, so such a
        // value would be read as one of those.
        if (literal >= clearCode_) {
            throw std::invalid_argument("pixel value does not fit the minimum code size");
        }
        if (prefix == kNoPrefix) {
            prefix = literal;
            continue;
        }
        Child& child = childFor(prefix, literal);
        if (child.table == table_) {
            prefix = child.code;
            continue;
        }
        putDataCode(prefix);
        if (nextCode_ < kTableSize) {
            child.table = table_;
            child.code = nextCode_++;
        }
        // True once code 4095 has been given out. With FullTable::Kept the table stays as it is,
        // unless clearEvery_ asks for a clear.
        const bool clearsFullTable = nextCode_ == kTableSize && fullTable_ == FullTable::Cleared;
        if (clearsFullTable || (clearEvery_ > 0 && codesSinceClear_ >= clearEvery_)) {
            startTable();
        }
        // The literal that broke the match is not written yet. It starts the next string, also
        // after a clear, since literals need no table entry.
        prefix = literal;
    }
    // Empty input has no pending string and gives just the clear and end codes.
    if (prefix != kNoPrefix) {
        putDataCode(prefix);
    }
    packer_.put(clearCode_ + 1, codeSize_);
    return packer_.bytes();
}

// A clear code at the width the decoder reads it with, then a fresh table.
void LzwCompressor::startTable() {
    packer_.put(clearCode_, codeSize_);
    codeSize_ = minCodeSize_ + 1;
    // No slot holds the new number yet, so this frees them all without touching them.
    ++table_;
    nextCode_ = clearCode_ + 2;
    decoderNextCode_ = nextCode_;
    codesSinceClear_ = 0;
}

// Writes a code, then follows the decoder's table to set the width of the next one. With a minimum
// code size of 2, codes start 3 bits wide and the first free code is 6: the first code makes no
// entry, the second moves it to 7, the third to 8, which passes the mask 7, so the fourth code is
// 4 bits wide.
void LzwCompressor::putDataCode(int code) {
    packer_.put(code, codeSize_);
    // After the first code following a clear, the decoder makes an entry
    // for every code and widens once its next free code passes the mask.
    if (codesSinceClear_ > 0 && decoderNextCode_ < kTableSize) {
        ++decoderNextCode_;
        if (decoderNextCode_ > (1 << codeSize_) - 1 && codeSize_ < kMaxCodeSize) {
            ++codeSize_;
        }
    }
    ++codesSinceClear_;
}

// The code must fit its width, or its upper bits would mix with the next code. At most 7 bits stay
// pending between calls, so a 12-bit code fits easily. Codes 4, 1 and 6 at 3 bits each make 0x18C:
// the byte 0x8C goes out and one bit stays.
void CodePacker::put(int code, int width) {
    pending_ |= static_cast<std::uint32_t>(code) << pendingBits_;
    pendingBits_ += width;
    while (pendingBits_ >= 8) {
        bytes_.push_back(static_cast<std::uint8_t>(pending_ & 0xFF));
        pending_ >>= 8;
        pendingBits_ -= 8;
    }
}

// Works on a copy and leaves the pending bits alone, so more codes can still be put afterwards.
std::vector<std::uint8_t> CodePacker::bytes() const {
    std::vector<std::uint8_t> out = bytes_;
    if (pendingBits_ > 0) {
        out.push_back(static_cast<std::uint8_t>(pending_ & 0xFF));
    }
    return out;
}

LzwStringWriter::LzwStringWriter(int minCodeSize)
    : clearCode_(1 << checkedMinCodeSize(minCodeSize)), nextFree_(clearCode_ + 2), codeSize_(minCodeSize + 1) {
    // The only clear code this class writes; the table then fills up once and is kept.
    packer_.put(clearCode_, codeSize_);
}

// Every check comes before the first change, so a refused string leaves the writer as it was.
void LzwStringWriter::put(const std::vector<std::uint16_t>& string) {
    if (string.empty() || (string.size() == 1 && string.front() >= clearCode_)) {
        throw std::invalid_argument("not a literal");
    }
    int code = string.front();
    if (string.size() > 1) {
        const auto made = entries_.find(string);
        std::vector<std::uint16_t> nextFree = previous_;
        // The 0 is only a filler: with no previous string there is no next free entry, and the
        // test below refuses the string.
        nextFree.push_back(previous_.empty() ? 0 : previous_.front());
        if (made == entries_.end() && (previous_.empty() || string != nextFree)) {
            throw std::invalid_argument("no entry holds the string");
        }
        // An existing entry is preferred. Otherwise the string is the one the decoder is about to
        // make: after 1, the string 1 1 is written as nextFree_ and gets that very code below.
        code = made != entries_.end() ? made->second : nextFree_;
    }
    packer_.put(code, codeSize_);
    if (!previous_.empty() && nextFree_ < kTableSize) {
        std::vector<std::uint16_t> entry = previous_;
        entry.push_back(string.front());
        // A string made twice keeps its newest code; the older one stands for the same literals in
        // the decoder.
        entries_[entry] = nextFree_++;
        if (nextFree_ > (1 << codeSize_) - 1 && codeSize_ < kMaxCodeSize) {
            ++codeSize_;
        }
    }
    previous_ = string;
    literals_.insert(literals_.end(), string.begin(), string.end());
}

// With a minimum code size of 2, six literals 1 on a new writer go out as runs of 1, 1, 2 and 2:
// the second put makes the entry 1 1, which the third can use. A run is at least one literal long,
// so the loop ends.
void LzwStringWriter::putRun(std::uint16_t literal, std::size_t count) {
    while (count > 0) {
        std::vector<std::uint16_t> run{literal};
        for (std::vector<std::uint16_t> longer(2, literal); longer.size() <= count && entries_.count(longer) != 0;
             longer.push_back(literal)) {
            run = longer;
        }
        put(run);
        count -= run.size();
    }
}

// Call it once, after the last string: each call packs another end code.
std::vector<std::uint8_t> LzwStringWriter::finish() {
    packer_.put(clearCode_ + 1, codeSize_);
    return packer_.bytes();
}

// 600 bytes at 255 a block become blocks of 255, 255 and 90, then the 0: 604 bytes. Empty data
// gives the 0 alone. A maxBlock of 0 would never advance, and one above 255 would not fit the
// count byte.
std::vector<std::uint8_t> toSubBlocks(std::span<const std::uint8_t> data, int maxBlock) {
    std::vector<std::uint8_t> out;
    for (std::size_t pos = 0; pos < data.size();) {
        const std::size_t count = std::min(data.size() - pos, static_cast<std::size_t>(maxBlock));
        out.push_back(static_cast<std::uint8_t>(count));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                   data.begin() + static_cast<std::ptrdiff_t>(pos + count));
        pos += count;
    }
    out.push_back(0);
    return out;
}

std::vector<std::uint8_t> compressLzw(std::span<const std::uint8_t> pixels, int minCodeSize, int clearEvery,
                                      FullTable fullTable) {
    return LzwCompressor(minCodeSize, clearEvery, fullTable).compress(pixels);
}

std::vector<std::uint8_t> compressLzw(std::span<const std::uint16_t> literals, int minCodeSize, int clearEvery,
                                      FullTable fullTable) {
    return LzwCompressor(minCodeSize, clearEvery, fullTable).compress(literals);
}

namespace {

// An image's values, row by row, in the order the rows are stored.
template <typename Value>
std::vector<Value> inStoredOrder(const std::vector<Value>& values, const GifPicture& picture) {
    if (!picture.interlaced) {
        return values;
    }
    struct Pass {
        int firstRow;
        int step;
    };
    // Together the passes take each row once. For a height of 10: rows 0 and 8, then 4, then 2 and
    // 6, then 1, 3, 5, 7 and 9.
    constexpr Pass kPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    std::vector<Value> out;
    out.reserve(values.size());
    for (const Pass& pass : kPasses) {
        for (int row = pass.firstRow; row < picture.height; row += pass.step) {
            // Relies on values holding width * height entries, which encodeGif checks beforehand.
            const auto start = values.begin() + static_cast<std::ptrdiff_t>(row) * picture.width;
            out.insert(out.end(), start, start + picture.width);
        }
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> storedPixelOrder(const GifPicture& picture) { return inStoredOrder(picture.pixels, picture); }

std::vector<std::uint8_t> encodeGif(const GifPicture& picture) {
    const std::size_t valueCount = picture.literals.empty() ? picture.pixels.size() : picture.literals.size();
    // The signs are tested first because two negative sides would multiply to a positive count. An
    // image of no pixels passes.
    if (picture.width < 0 || picture.height < 0 ||
        valueCount != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
        throw std::invalid_argument("pixel count does not match the image size");
    }
    const bool hasGlobalMap = !picture.globalColourMap.empty();
    // Without a map the 1 makes the size field below 0. A 768-byte map gives 8 bits, a field of 7
    // and a flags byte of 0xF7.
    const int sizeBits = hasGlobalMap ? mapSizeBits(picture.globalColourMap.size()) : 1;
    if (sizeBits < 0) {
        throw std::invalid_argument("colour map must hold 2 to 256 entries, a power of two");
    }

    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '7', 'a'};
    putWord(out, picture.screenWidth);
    putWord(out, picture.screenHeight);
    const int colourResolution = 7 << 4;  // 8 bits per primary
    out.push_back(static_cast<std::uint8_t>((hasGlobalMap ? 0x80 : 0) | colourResolution | (sizeBits - 1)));
    out.push_back(picture.background);
    out.push_back(0);  // reserved
    out.insert(out.end(), picture.globalColourMap.begin(), picture.globalColourMap.end());

    putImageDescriptor(out, picture.left, picture.top, picture.width, picture.height, picture.interlaced ? 0x40 : 0x00);
    out.push_back(static_cast<std::uint8_t>(picture.minCodeSize));
    // The reordered rows are a temporary that lives until this whole statement ends, long enough
    // for the span the compressor reads.
    const std::vector<std::uint8_t> data =
        picture.literals.empty()
            ? compressLzw(storedPixelOrder(picture), picture.minCodeSize, picture.clearEvery, picture.fullTable)
            : compressLzw(std::span<const std::uint16_t>(inStoredOrder(picture.literals, picture)), picture.minCodeSize,
                          picture.clearEvery, picture.fullTable);
    const std::vector<std::uint8_t> blocks = toSubBlocks(data);
    out.insert(out.end(), blocks.begin(), blocks.end());
    out.push_back(kGifTrailer);
    return out;
}

std::vector<std::uint8_t> animationHeader(int screenWidth, int screenHeight,
                                          std::span<const std::uint8_t> globalColourMap) {
    // The flags byte below states 256 entries outright, so a map of another size would shift
    // everything read after it.
    if (globalColourMap.size() != 3 * 256) {
        throw std::invalid_argument("an animation's colour map holds 256 entries");
    }
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    putWord(out, screenWidth);
    putWord(out, screenHeight);
    out.push_back(0x80 | 7 << 4 | 7);  // a global map of 2^(7+1) entries, 8 bits per primary
    out.push_back(0);                  // background colour
    out.push_back(0);                  // no pixel aspect ratio given
    out.insert(out.end(), globalColourMap.begin(), globalColourMap.end());
    // The looping application extension: sub-block 1 holds a loop count
    // of 0, for ever.
    constexpr std::uint8_t kLooping[] = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E',
                                         '2', '.', '0', 3, 1, 0, 0, 0};
    out.insert(out.end(), std::begin(kLooping), std::end(kLooping));
    return out;
}

// The compressor must have been made with a minimum code size of 8, since that is the size written
// ahead of the data whatever the compressor uses. It starts a new table by itself for each image.
void appendAnimationImage(std::vector<std::uint8_t>& out, const AnimationImage& image, LzwCompressor& compressor) {
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        throw std::invalid_argument("pixel count does not match the image size");
    }
    if (!image.localColourMap.empty() && image.localColourMap.size() != 3 * 256) {
        throw std::invalid_argument("an animation's colour map holds 256 entries");
    }
    // Graphic control extension: disposal 1 (leave the image in place), the
    // transparency flag, the delay, the transparent index.
    const bool transparent = image.transparentIndex.has_value();
    out.insert(out.end(), {0x21, 0xF9, 4, static_cast<std::uint8_t>(1 << 2 | (transparent ? 1 : 0))});
    putWord(out, image.delayCentiseconds);
    // Without the transparency flag the index has no meaning, and 0 fills its place.
    out.push_back(transparent ? *image.transparentIndex : 0);
    out.push_back(0);

    putImageDescriptor(out, image.left, image.top, image.width, image.height,
                       image.localColourMap.empty() ? 0x00 : 0x80 | 7);
    out.insert(out.end(), image.localColourMap.begin(), image.localColourMap.end());
    out.push_back(kAnimationCodeSize);
    const std::vector<std::uint8_t> blocks = toSubBlocks(compressor.compress(image.pixels));
    out.insert(out.end(), blocks.begin(), blocks.end());
}

void setAnimationImageDelay(std::span<std::uint8_t> imageBytes, int delayCentiseconds) {
    constexpr std::size_t kDelayAt = 4;  // in the graphic control extension that opens the image
    // The delay follows the introducer, the label, the block size 4 and the flags, so it takes
    // bytes 4 and 5. It is changed in place and the length stays the same.
    if (imageBytes.size() < kDelayAt + 2 || imageBytes[0] != 0x21 || imageBytes[1] != 0xF9) {
        throw std::invalid_argument("not the bytes of an animation image");
    }
    imageBytes[kDelayAt] = static_cast<std::uint8_t>(delayCentiseconds & 0xFF);
    imageBytes[kDelayAt + 1] = static_cast<std::uint8_t>((delayCentiseconds >> 8) & 0xFF);
}

bool writeGifFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state that the write does not clear, so this one
    // test reports it too.
    return static_cast<bool>(out);
}

}  // namespace foodweb::gifencoder
