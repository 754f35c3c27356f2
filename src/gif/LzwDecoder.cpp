#include "gif/LzwDecoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "console/RuntimeFailure.h"
#include "gif/CodeReader.h"

namespace foodweb {

namespace {

constexpr int kFirstOverflowingCodeSize = 15;  // 2^15 is outside the 16-bit range
constexpr int kHeadPixels = 8;
static_assert(std::endian::native == std::endian::little, "string heads keep their first pixel in the lowest byte");

class Decoder {
public:
    Decoder(const LzwCodes& codes, LzwTables& tables, GifStream& stream, RasterWriter& raster)
        : codes_(codes), tables_(tables), reader_(stream), raster_(raster) {}

    void run();

private:
    void resetTable() {
        nextFreeCode_ = codes_.firstFreeCode;
        codeSize_ = codes_.initialCodeSize;
    }
    // Valid for the codes that stand for themselves too (see run).
    int stringLengthOf(int code) const { return tables_.stringLength[static_cast<std::size_t>(code)]; }
    std::uint64_t stringHeadOf(int code) const { return tables_.stringHead[static_cast<std::size_t>(code)]; }
    // The head of the string of `code` followed by one more pixel.
    std::uint64_t extendedHead(int code, int pixel) const {
        const int length = stringLengthOf(code);
        const std::uint64_t head = stringHeadOf(code);
        return length < kHeadPixels ? head | std::uint64_t{static_cast<std::uint8_t>(pixel)} << (8 * length) : head;
    }
    void emitTrustedString(int code);
    bool emitUnwoundString(int code);
    // Makes the entry for the string just written at screen offset
    // `emittedOffset` (-1 where it is not whole on the screen).
    void addEntry(int emittedOffset);

    const LzwCodes& codes_;
    LzwTables& tables_;
    CodeReader reader_;
    RasterWriter& raster_;

    int nextFreeCode_ = 0;
    int codeSize_ = 0;
    int previousCode_ = 0;
    // The first pixel of the most recently decoded string (the code after a
    // clear code becomes it untested, whatever its value). Only its low 8
    // bits are ever used: as a pixel and as an entry's suffix.
    int firstChar_ = 0;
    // Whether every table code below nextFreeCode_ has a prefix chain of
    // entries made since the last clear code, each pointing at a lower code,
    // so that its stored length is exact. Only a table code directly after a
    // clear code breaks this: it becomes the prefix of the next entry while
    // its own entry is stale, and chains may then loop or grow past the
    // table.
    bool chainsTrusted_ = true;
    // Where the previous code's string and the one just written stand whole
    // and unbroken on the screen (-1 where they do not), and their lengths:
    // a new entry's string is the one and the first pixel of the other.
    int lastOffset_ = -1;
    int lastLength_ = 0;
    int emittedOffset_ = -1;
    int emittedLength_ = 0;
};

void Decoder::run() {
    // The codes below the clear code are one-pixel strings: giving them
    // lengths and heads like table entries spares a test on every code.
    for (int code = 0; code < codes_.clearCode; ++code) {
        tables_.stringLength[static_cast<std::size_t>(code)] = 1;
        tables_.stringHead[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(code);
    }
    resetTable();
    std::uint8_t* const screen = raster_.screenData();
    // Short strings are stored straight into the row while it lies on the
    // screen and the raster stays inside it; everything else goes through
    // the raster, which is brought up to date first.
    RasterWriter::RowRest row = raster_.visibleRowRest();
    struct LeaveRowOnExit {
        RasterWriter& raster;
        const RasterWriter::RowRest& row;
        ~LeaveRowOnExit() { raster.leaveRow(row); }
    } leaveRowOnExit{raster_, row};
    for (;;) {
        int code = reader_.readCode(codeSize_);
        if (code == codes_.endCode) {
            return;
        }
        if (code == codes_.clearCode) {
            resetTable();
            do {
                code = reader_.readCode(codeSize_);
            } while (code == codes_.clearCode);
            if (code == codes_.endCode) {
                return;
            }
            previousCode_ = code;
            firstChar_ = code;
            chainsTrusted_ = code < codes_.firstFreeCode;
            raster_.leaveRow(row);
            lastOffset_ = raster_.offsetHere();
            lastLength_ = 1;
            raster_.emitPixel(code);
            row = raster_.visibleRowRest();
        } else {
            if (code > nextFreeCode_) {
                return;  // invalid code: nothing of it is written
            }
            const bool notYetInTable = code == nextFreeCode_;
            if (chainsTrusted_ && row.end - row.next > kHeadPixels) {
                const int length = notYetInTable ? stringLengthOf(previousCode_) + 1 : stringLengthOf(code);
                if (length <= kHeadPixels) {
                    const std::uint64_t head =
                        notYetInTable ? extendedHead(previousCode_, firstChar_) : stringHeadOf(code);
                    firstChar_ = static_cast<std::uint8_t>(head);
                    std::memcpy(row.next, &head, sizeof head);
                    const int offset = static_cast<int>(row.next - screen);
                    row.storedTo = std::max(row.storedTo, row.next + kHeadPixels);
                    row.next += length;
                    addEntry(offset);
                    previousCode_ = code;
                    lastOffset_ = offset;
                    lastLength_ = length;
                    continue;  // no row change, so imageDone is as it was
                }
            }
            raster_.leaveRow(row);
            const bool written = chainsTrusted_ ? (emitTrustedString(code), true) : emitUnwoundString(code);
            row = raster_.visibleRowRest();
            if (!written) {
                return;
            }
            addEntry(emittedOffset_);
            previousCode_ = code;
            lastOffset_ = emittedOffset_;
            lastLength_ = emittedLength_;
        }
        if (raster_.imageDone()) {
            return;
        }
    }
}

// Writes the string of `code`: a short one whole from its head, a longer
// one back to front along its chain, straight into the screen when it lies
// in one visible row, else through the output stack.
void Decoder::emitTrustedString(int code) {
    const bool notYetInTable = code == nextFreeCode_;
    const int length = notYetInTable ? stringLengthOf(previousCode_) + 1 : stringLengthOf(code);
    std::uint8_t* const screen = raster_.screenData();
    emittedLength_ = length;
    if (length <= kHeadPixels) {
        const std::uint64_t head = notYetInTable ? extendedHead(previousCode_, firstChar_) : stringHeadOf(code);
        firstChar_ = static_cast<std::uint8_t>(head);
        if (std::uint8_t* const onScreen = raster_.wideRowSpan(kHeadPixels)) {
            emittedOffset_ = static_cast<int>(onScreen - screen);
            std::memcpy(onScreen, &head, sizeof head);
            raster_.advanceOverWide(length, kHeadPixels);
        } else {
            emittedOffset_ = -1;
            std::uint8_t pixels[kHeadPixels];
            std::memcpy(pixels, &head, sizeof pixels);
            raster_.emitPixels(pixels, length);
        }
        return;
    }
    std::uint8_t* const onScreen = raster_.span(length);
    emittedOffset_ = onScreen != nullptr ? static_cast<int>(onScreen - screen) : -1;
    if (onScreen != nullptr && raster_.writesEachPixelOnce()) {
        // A longer string is copied from where it already stands: the
        // previous string (then its own first pixel), or the entry's string
        // where it was first written.
        const int source = notYetInTable ? lastOffset_ : tables_.screenOffset[static_cast<std::size_t>(code)];
        if (source >= 0) {
            std::memcpy(onScreen, screen + source, static_cast<std::size_t>(notYetInTable ? length - 1 : length));
            if (notYetInTable) {
                onScreen[length - 1] = onScreen[0];
            }
            firstChar_ = onScreen[0];
            raster_.advanceOver(length);
            return;
        }
    }
    std::uint8_t* const out = onScreen != nullptr ? onScreen : tables_.outputStack.data();

    int index = length - 1;
    int current = code;
    if (notYetInTable) {
        // The previous string followed by its own first pixel.
        out[index--] = static_cast<std::uint8_t>(firstChar_);
        current = previousCode_;
    }
    while (current >= codes_.firstFreeCode) {
        const auto entry = static_cast<std::size_t>(current);
        out[index--] = tables_.suffixTable[entry];
        current = tables_.prefixTable[entry];
    }
    out[0] = static_cast<std::uint8_t>(current);
    firstChar_ = current;

    if (onScreen != nullptr) {
        raster_.advanceOver(length);
    } else {
        raster_.emitPixels(out, length);
    }
}

// Unwinds the string of `code` the long way: its pixels collected from the
// end backwards on the output stack, then emitted from the root. A chain
// that would push more than the stack holds (a loop, or one longer than the
// table) stops decoding, like an invalid code: returns false, with nothing
// of the code written.
bool Decoder::emitUnwoundString(int code) {
    emittedOffset_ = -1;
    std::size_t stackCount = 0;
    int current = code;
    if (code == nextFreeCode_) {
        tables_.outputStack[stackCount++] = static_cast<std::uint8_t>(firstChar_);
        current = previousCode_;
    }
    while (current >= codes_.firstFreeCode) {
        if (stackCount == tables_.outputStack.size()) {
            return false;
        }
        const auto entry = static_cast<std::size_t>(current);
        tables_.outputStack[stackCount++] = tables_.suffixTable[entry];
        current = tables_.prefixTable[entry];
    }
    firstChar_ = current;
    raster_.emitPixel(firstChar_);
    while (stackCount > 0) {
        raster_.emitPixel(tables_.outputStack[--stackCount]);
    }
    return true;
}

inline void Decoder::addEntry(int emittedOffset) {
    if (nextFreeCode_ >= kTableSize) {
        return;  // full: codes stay 12 bits wide until a clear code
    }
    const auto entry = static_cast<std::size_t>(nextFreeCode_);
    tables_.prefixTable[entry] = static_cast<std::uint16_t>(previousCode_);
    tables_.suffixTable[entry] = static_cast<std::uint8_t>(firstChar_);
    // Exact while chains are trusted; otherwise never read before the entry
    // is made again after a clear code.
    tables_.stringLength[entry] = static_cast<std::uint16_t>(stringLengthOf(previousCode_) + 1);
    tables_.stringHead[entry] = extendedHead(previousCode_, firstChar_);
    const bool followsOnScreen = lastOffset_ >= 0 && emittedOffset == lastOffset_ + lastLength_;
    tables_.screenOffset[entry] = followsOnScreen ? lastOffset_ : -1;
    ++nextFreeCode_;
    if (nextFreeCode_ > (1 << codeSize_) - 1 && codeSize_ < kMaxCodeSize) {
        ++codeSize_;
    }
}

}  // namespace

LzwCodes setUpCodes(std::uint8_t minCodeSize) {
    if (minCodeSize >= kFirstOverflowingCodeSize) {
        throw RuntimeFailure(FailureNumber::Overflow);
    }
    LzwCodes codes;
    codes.minCodeSize = minCodeSize;
    codes.clearCode = 1 << minCodeSize;
    codes.endCode = codes.clearCode + 1;
    codes.firstFreeCode = codes.clearCode + 2;
    codes.initialCodeSize = minCodeSize + 1;
    return codes;
}

void decodeImage(const LzwCodes& codes, LzwTables& tables, GifStream& stream, RasterWriter& raster) {
    // A minCodeSize of 12-14 starts with codes wider than the table can
    // take; its data is not decoded at all, as for an invalid first code.
    if (codes.initialCodeSize > kMaxCodeSize) {
        return;
    }
    // However decoding ends, pixels that wide stores wrote ahead of the
    // raster are not the image's.
    struct ClearWrittenAhead {
        RasterWriter& raster;
        ~ClearWrittenAhead() { raster.clearWrittenAhead(); }
    } clearWrittenAhead{raster};
    Decoder(codes, tables, stream, raster).run();
}

}  // namespace foodweb
