/*
 * Loads a GIF87a file onto a 320 by 200 screen one pixel at a time, with coordinates that wrap as
 * signed 16-bit integers. run() reads the header fields and sets up the state; decode() then takes
 * codes from readCode(), which gets its bytes through dataByte(), and sends pixels to emitPixel(),
 * which moves on through nextRow(). A load that ends early throws Stop, and referenceLoad() turns
 * it into the outcome, keeping what was drawn before. The state serves one load, so each load
 * needs a new object.
 */
#include "ReferenceLoader.h"

#include <array>
#include <vector>

namespace foodweb::fuzzing {

namespace {

constexpr int kIllegalFunctionCall = 5;
constexpr int kOverflow = 6;
constexpr int kStackSize = 4096;

// Keeps the low 16 bits as a signed number: 65530 becomes -6 and 65616 becomes 80.
std::int16_t wrap(int value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF)); }

// How a load stops early, carried out of the nested readers.
struct Stop {
    ReferenceOutcome::Kind kind;
    std::string refusalLine;
    int failureNumber = 0;
};

class ReferenceLoad {
public:
    ReferenceLoad(std::span<const std::uint8_t> file, const Palette& defaultPalette, ReferenceOutcome& out)
        : file_(file), defaultPalette_(defaultPalette), out_(out) {}

    void run();

private:
    // File bytes; past the end they read as 0.
    int fileByte() {
        const int value = position_ < file_.size() ? file_[position_] : 0;
        ++position_;
        return value;
    }
    std::int16_t fileWord() {
        const int low = fileByte();
        const int high = fileByte();
        return wrap(low + 256 * high);
    }
    int dataByte();
    int readCode();
    void emitPixel(int value);
    void nextRow();
    void decode();

    std::span<const std::uint8_t> file_;
    const Palette& defaultPalette_;
    ReferenceOutcome& out_;
    std::size_t position_ = 0;

    // Data sub-block reader.
    std::vector<int> block_;
    int blockLength_ = 0;
    int blockPos_ = 1;

    // Code reader.
    int currentByte_ = 0;
    int bitsLeft_ = 0;
    std::array<int, 9> divisorTable_{};
    std::array<std::int32_t, 12> multiplierTable_{};

    // Codes and tables.
    int minCodeSize_ = 0;
    int clearCode_ = 0;
    int endCode_ = 0;
    int firstFreeCode_ = 0;
    int nextFreeCode_ = 0;
    int codeSize_ = 0;
    int codeMask_ = 0;
    std::array<std::int16_t, 4096> prefixTable_{};
    std::array<std::int16_t, 4096> suffixTable_{};
    std::array<std::int16_t, kStackSize> outputStack_{};

    // Raster.
    std::int16_t left_ = 0;
    std::int16_t top_ = 0;
    std::int16_t right_ = 0;
    std::int16_t bottom_ = 0;
    bool interlaced_ = false;
    std::int16_t x_ = 0;
    std::int16_t y_ = 0;
    int pass_ = 1;
    std::int16_t rowStep_ = 8;
    bool imageDone_ = false;
    bool rowWrapped_ = false;  // x has passed 32767 in this row
};

int ReferenceLoad::dataByte() {
    if (blockPos_ > blockLength_) {
        blockLength_ = fileByte();
        block_.clear();
        for (int i = 0; i < blockLength_; ++i) {
            block_.push_back(fileByte());
        }
        blockPos_ = 1;
    }
    // A block of length 0 ends the data. Asking for one more byte is a failure, not a quiet end,
    // and a file cut short comes here too, since a missing length byte reads as 0.
    if (blockLength_ == 0) {
        throw Stop{ReferenceOutcome::Kind::RuntimeFailure, {}, kIllegalFunctionCall};
    }
    return block_[static_cast<std::size_t>(blockPos_++ - 1)];
}

int ReferenceLoad::readCode() {
    if (bitsLeft_ == 0) {
        currentByte_ = dataByte();
        bitsLeft_ = 8;
    }
    // The unread bits are the top ones of currentByte_. With 3 left the divisor is 32, and a 9-bit
    // code then adds the next byte times 8; of those 11 bits, 2 stay for the next call. A byte is
    // added only while bitsLeft_ is below codeSize_, so the multiplier index is at most 11.
    std::int32_t codeBits = currentByte_ / divisorTable_[static_cast<std::size_t>(bitsLeft_)];
    while (bitsLeft_ < codeSize_) {
        currentByte_ = dataByte();
        codeBits = codeBits | (multiplierTable_[static_cast<std::size_t>(bitsLeft_)] * currentByte_);
        bitsLeft_ += 8;
    }
    bitsLeft_ -= codeSize_;
    return codeBits & codeMask_;
}

void ReferenceLoad::emitPixel(int value) {
    if (x_ >= 0 && x_ <= 319 && y_ >= 0 && y_ <= 199) {
        // Only the low byte is drawn, so literal 273 shows as pixel 17; the tables keep the full
        // value.
        out_.screen[static_cast<std::size_t>(320 * y_ + x_)] = static_cast<std::uint8_t>(value & 0xFF);
        out_.wrappedRowDrawn = out_.wrappedRowDrawn || rowWrapped_;
    }
    rowWrapped_ = rowWrapped_ || x_ == 32767;
    x_ = wrap(x_ + 1);
    // Tested for equality after the step, so a row with right_ equal to left_ runs through all
    // 65536 columns, and one from 300 to a right_ of 80 goes from 32767 to -32768 on its way.
    if (x_ == right_) {
        nextRow();
    }
}

void ReferenceLoad::nextRow() {
    if (!interlaced_) {
        y_ = wrap(y_ + 1);
    } else {
        y_ = wrap(y_ + rowStep_);
        if (y_ >= bottom_) {
            // Passes without a row in the image are skipped: at a height of 3, pass 2 would start
            // at row 4, so pass 3 takes over at row 2.
            while (pass_ < 4) {
                ++pass_;
                if (pass_ == 2) {
                    y_ = wrap(top_ + 4);
                    rowStep_ = 8;
                } else if (pass_ == 3) {
                    y_ = wrap(top_ + 2);
                    rowStep_ = 4;
                } else {
                    y_ = wrap(top_ + 1);
                    rowStep_ = 2;
                }
                if (y_ < bottom_) {
                    break;
                }
            }
        }
    }
    x_ = left_;
    rowWrapped_ = false;
    // The screen's bottom ends the image here, not bottom_. An interlaced image of 230 rows from
    // row 0 is thus done when its first pass reaches row 200. decode() looks at the flag only
    // after a whole string.
    imageDone_ = y_ > 199;
}

void ReferenceLoad::decode() {
    // Codes wider than 12 bits from the start: nothing is decoded.
    if (minCodeSize_ + 1 > 12) {
        return;
    }
    int previousCode = 0;
    int firstChar = 0;
    for (;;) {
        int code = readCode();
        if (code == endCode_) {
            return;
        }
        if (code == clearCode_) {
            nextFreeCode_ = firstFreeCode_;
            codeSize_ = minCodeSize_ + 1;
            codeMask_ = (1 << codeSize_) - 1;
            code = readCode();
            while (code == clearCode_) {
                code = readCode();
            }
            if (code == endCode_) {
                return;
            }
            // A code right after a clear is drawn as one pixel without a look at the tables, even
            // when it is a table code. The tables still hold their old entries; only the counters
            // went back.
            previousCode = code;
            firstChar = code;
            out_.literalAbove255 = out_.literalAbove255 || (code > 255 && code < clearCode_);
            emitPixel(firstChar);
        } else {
            int currentCode = code;
            int stackCount = 0;
            if (code > nextFreeCode_) {
                return;
            }
            // The code names the entry about to be made: the previous string plus its own first
            // character. That character comes last, so it goes on the stack first. At a minimum
            // code size of 2, the codes 4, 1, 6 draw 1 and then 1 1.
            if (code == nextFreeCode_) {
                outputStack_[static_cast<std::size_t>(stackCount++)] = wrap(firstChar);
                currentCode = previousCode;
            }
            while (currentCode >= firstFreeCode_) {
                // A chain that loops or outgrows the stack stops decoding,
                // as an invalid code does.
                if (stackCount == kStackSize) {
                    return;
                }
                outputStack_[static_cast<std::size_t>(stackCount++)] = suffixTable_[static_cast<std::size_t>(currentCode)];
                currentCode = prefixTable_[static_cast<std::size_t>(currentCode)];
            }
            firstChar = currentCode;
            out_.literalAbove255 = out_.literalAbove255 || (firstChar > 255 && firstChar < clearCode_);
            emitPixel(firstChar);
            for (int i = stackCount - 1; i >= 0; --i) {
                emitPixel(outputStack_[static_cast<std::size_t>(i)]);
            }
            if (nextFreeCode_ < 4096) {
                prefixTable_[static_cast<std::size_t>(nextFreeCode_)] = wrap(previousCode);
                suffixTable_[static_cast<std::size_t>(nextFreeCode_)] = wrap(firstChar);
                ++nextFreeCode_;
                // Code 8 does not fit 3 bits, so the width becomes 4 and the mask 15.
                // CodeSpace::makeEntry in the mutations follows this same step and must change
                // with it.
                if (nextFreeCode_ > codeMask_ && codeSize_ < 12) {
                    ++codeSize_;
                    codeMask_ = 2 * codeMask_ + 1;
                }
            }
            previousCode = code;
        }
        if (imageDone_) {
            return;
        }
    }
}

void ReferenceLoad::run() {
    for (int i = 0; i <= 7; ++i) {
        divisorTable_[static_cast<std::size_t>(8 - i)] = 1 << i;
    }
    for (int k = 0; k <= 11; ++k) {
        multiplierTable_[static_cast<std::size_t>(k)] = std::int32_t{1} << k;
    }

    std::string signature;
    for (int i = 0; i < 6; ++i) {
        signature += static_cast<char>(fileByte());
    }
    if (signature != "GIF87a") {
        throw Stop{ReferenceOutcome::Kind::Refused, "Not a GIF87a file."};
    }
    fileWord();
    fileWord();
    const int screenFlags = fileByte();
    const int colourCount = 1 << ((screenFlags & 7) + 1);
    const bool hasGlobalMap = (screenFlags & 0x80) != 0;
    const int background = fileByte();
    if (fileByte() != 0) {
        throw Stop{ReferenceOutcome::Kind::Refused, "Bad screen descriptor."};
    }
    std::vector<int> colourMap;
    if (hasGlobalMap) {
        for (int i = 0; i < 3 * colourCount; ++i) {
            colourMap.push_back(fileByte());
        }
    }
    for (;;) {
        const int introducer = fileByte();
        if (introducer == 0x2C) {
            break;
        }
        if (introducer != 0x21) {
            throw Stop{ReferenceOutcome::Kind::Refused, "Unknown extension type."};
        }
        fileByte();  // label
        for (int count = fileByte(); count != 0; count = fileByte()) {
            // This may pass the end of the file; the next count then reads as 0, which ends the
            // loop, and the next introducer, also 0, is refused.
            position_ += static_cast<std::size_t>(count);
        }
    }
    left_ = fileWord();
    top_ = fileWord();
    const std::int16_t width = fileWord();
    const std::int16_t height = fileWord();
    right_ = wrap(left_ + width);
    bottom_ = wrap(top_ + height);
    const int imageFlags = fileByte();
    if ((imageFlags & 0x80) != 0) {
        throw Stop{ReferenceOutcome::Kind::Refused, "Can't handle local colormaps."};
    }
    interlaced_ = (imageFlags & 0x40) != 0;

    minCodeSize_ = fileByte();
    // 1 << 15 is 32768, beyond a signed 16-bit integer. Sizes 12 to 14 pass here, and decode()
    // then leaves the bare background.
    if (minCodeSize_ >= 15) {
        throw Stop{ReferenceOutcome::Kind::RuntimeFailure, {}, kOverflow};
    }
    clearCode_ = 1 << minCodeSize_;
    endCode_ = clearCode_ + 1;
    firstFreeCode_ = clearCode_ + 2;
    nextFreeCode_ = firstFreeCode_;
    codeSize_ = minCodeSize_ + 1;
    codeMask_ = (1 << codeSize_) - 1;
    x_ = left_;
    y_ = top_;

    // Every refusal comes before this point, so a refused file leaves the outcome's mode, screen
    // and palette untouched. A failure in the image data comes after it.
    out_.graphicsMode = true;
    out_.screen.fill(0);
    out_.palette = defaultPalette_;
    if (hasGlobalMap) {
        for (int i = 0; i < 3 * colourCount; ++i) {
            Rgb6& entry = out_.palette[static_cast<std::size_t>(i / 3)];
            // Eight bits become six: 255 turns into 63. Entries from colourCount up keep the
            // default palette's colours.
            const auto component = static_cast<std::uint8_t>(colourMap[static_cast<std::size_t>(i)] / 4);
            (i % 3 == 0 ? entry.red : i % 3 == 1 ? entry.green : entry.blue) = component;
        }
    }
    out_.screen.fill(static_cast<std::uint8_t>(background));
    decode();
}

}  // namespace

ReferenceOutcome referenceLoad(std::span<const std::uint8_t> file, const Palette& defaultPalette) {
    ReferenceOutcome out;
    try {
        ReferenceLoad(file, defaultPalette, out).run();
        out.kind = ReferenceOutcome::Kind::Returned;
    } catch (const Stop& stop) {
        out.kind = stop.kind;
        out.refusalLine = stop.refusalLine;
        out.failureNumber = stop.failureNumber;
    }
    return out;
}

}  // namespace foodweb::fuzzing
