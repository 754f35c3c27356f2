// The decoding loop, with the rarer paths that write a string, and the
// decoder's entry: an image decoded onto the caller's pixels directly, or
// into contiguous rows first.
#include "gif/LzwDecoder.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <optional>

#include "gif/LzwDecoding.h"

namespace foodweb {

namespace lzw {

void Decoder::run() {
    // The codes below the clear code are one-pixel strings: giving them
    // lengths and heads like table entries spares a test on every code.
    // They stand nowhere known in the buffer: a pixel may have been dropped
    // off it, and an entry made after one must not take a place from it.
    for (int code = 0; code < codes_.clearCode; ++code) {
        tables_.entries[static_cast<std::size_t>(code)] = {static_cast<std::uint8_t>(code), LzwEntry::placeOf(-1, 0, 1)};
    }
    // The clear and end codes look like strings too long to write and found
    // nowhere in the buffer, so that decodeDirectRun stops at them without
    // a test of its own. No entry is ever made over them.
    for (const int control : {codes_.clearCode, codes_.endCode}) {
        tables_.entries[static_cast<std::size_t>(control)] = {0, LzwEntry::placeOf(-1, 0, kControlCodeLength)};
    }
    const int clearCode = codes_.clearCode;
    const int endCode = codes_.endCode;
    CodeReader reader;
    CodeState state;
    resetTable(state);
    // The entries from the first free code up to here have been made in
    // this load; the tables were not cleared beyond them.
    int entriesMadeTo = codes_.firstFreeCode;
    // Strings that fit in the bytes of a direct run go through
    // decodeDirectRun; everything else through the raster, which is brought
    // up to date first.
    RasterWriter::DirectRun run = raster_.directRun();
    try {
        int code = reader.readCode(data_, state.codeSize);
        for (;;) {
            if (run.next != nullptr && directRunTakes(code, state)) {
                if (literalsMostly(state)) {
                    decodeDirectRun<true>(reader, state, run, code);
                } else {
                    decodeDirectRun<false>(reader, state, run, code);
                }
                if (run.next == run.end) {
                    // The run ended with the image row (or the buffer): the
                    // raster moves on to the next row, or is done.
                    raster_.leaveDirectRun(run);
                    if (raster_.imageDone()) {
                        break;
                    }
                    run = raster_.directRun();
                }
                if (code == CodeReader::kNeedsStream) {
                    code = reader.readCode(data_, state.codeSize);
                    continue;
                }
            }
            if (code == endCode) {
                break;
            }
            raster_.leaveDirectRun(run);
            if (code == clearCode) {
                entriesMadeTo = std::max(entriesMadeTo, state.nextFreeCode);
                state.literalsBeforeClear = literalsMostly(state);
                state.directPixels = 0;
                resetTable(state);
                do {
                    code = reader.readCode(data_, state.codeSize);
                } while (code == clearCode);
                if (code == endCode) {
                    break;
                }
                if (code >= entriesMadeTo) {
                    // A table code never made becomes the prefix of the next
                    // entry: from here its chain reads the entries up to it
                    // as a load starts them, all zero.
                    clearEntries(entriesMadeTo, code + 1);
                    entriesMadeTo = code + 1;
                }
                state.previousCode = code;
                state.firstChar = static_cast<std::uint8_t>(code);
                state.chainsTrusted = code < codes_.firstFreeCode;
                state.lastOffset = raster_.offsetHere();
                state.lastLength = 1;
                raster_.emitPixel(code);
            } else {
                if (code > state.nextFreeCode) {
                    break;  // invalid code: nothing of it is written
                }
                const Emitted emitted =
                    state.chainsTrusted ? emitTrustedString(code, state) : emitUnwoundString(code, state);
                if (!emitted.written) {
                    break;
                }
                state.firstChar = emitted.firstChar;
                addEntry(state, emitted.offset, code == state.nextFreeCode, stringLengthOf(state.previousCode),
                         stringHeadOf(state.previousCode));
                state.previousCode = code;
                state.lastOffset = emitted.offset;
                state.lastLength = emitted.length;
            }
            run = raster_.directRun();
            if (raster_.imageDone()) {
                break;
            }
            code = reader.readCode(data_, state.codeSize);
        }
    } catch (...) {
        raster_.leaveDirectRun(run);
        throw;
    }
    raster_.leaveDirectRun(run);
    reader.handBack(data_);
}

// Writes the string of `code`: a short one whole from its head, a longer
// one back to front along its chain, straight into the buffer when it lies
// in one visible row, else through the output stack.
Emitted Decoder::emitTrustedString(int code, CodeState state) {
    const bool notYetInTable = code == state.nextFreeCode;
    const int length = notYetInTable ? stringLengthOf(state.previousCode) + 1 : stringLengthOf(code);
    std::uint8_t* const pixels = raster_.data();
    Emitted emitted;
    emitted.length = length;
    if (length <= kHeadPixels) {
        const std::uint64_t head = notYetInTable ? extendedHead(stringHeadOf(state.previousCode), stringLengthOf(state.previousCode), state.firstChar)
                         : stringHeadOf(code);
        emitted.firstChar = static_cast<std::uint8_t>(head);
        if (std::uint8_t* const inBuffer = raster_.wideRowSpan(kHeadPixels)) {
            emitted.offset = static_cast<int>(inBuffer - pixels);
            std::memcpy(inBuffer, &head, sizeof head);
            raster_.advanceOverWide(length, kHeadPixels);
        } else {
            std::uint8_t headPixels[kHeadPixels];
            std::memcpy(headPixels, &head, sizeof headPixels);
            raster_.emitPixels(headPixels, length);
            // Not whole here, but perhaps where the entry's string stands.
            emitted.offset = notYetInTable ? -1 : entryOf(code).offset();
        }
        return emitted;
    }
    std::uint8_t* const inBuffer = raster_.span(length);
    emitted.offset = inBuffer != nullptr ? static_cast<int>(inBuffer - pixels) : -1;
    // A longer string is copied from where it already stands: the
    // previous string (then its own first pixel), or the entry's string
    // where it was first written. Those pixels are all written and lie
    // apart from the ones the string goes to, which are not yet (the
    // raster never comes back to a pixel: see README.md); where the
    // string runs over a row end, the raster splits the copy.
    const int source = notYetInTable ? state.lastOffset : entryOf(code).offset();
    if (source >= 0) {
        const int copied = notYetInTable ? length - 1 : length;
        assert(source + copied <= raster_.bytes());
        const std::uint8_t* const from = pixels + source;
        emitted.firstChar = from[0];
        // Where the string runs over a row end, its source is where it
        // stands whole.
        if (inBuffer == nullptr && !notYetInTable) {
            emitted.offset = source;
        }
        if (inBuffer != nullptr) {
            std::memcpy(inBuffer, from, static_cast<std::size_t>(copied));
            if (notYetInTable) {
                inBuffer[length - 1] = inBuffer[0];
            }
            raster_.advanceOver(length);
        } else {
            raster_.emitPixels(from, copied);
            if (notYetInTable) {
                raster_.emitPixel(emitted.firstChar);
            }
        }
        return emitted;
    }
    std::uint8_t* const out = inBuffer != nullptr ? inBuffer : tables_.outputStack.data();

    int index = length - 1;
    int current = code;
    if (notYetInTable) {
        // The previous string followed by its own first pixel.
        out[index--] = static_cast<std::uint8_t>(state.firstChar);
        current = state.previousCode;
    }
    // Back along the chain to the first prefix that stands whole in the
    // buffer and is longer than a head (a place the copies above trust as
    // well), which is copied from there; or else to the root. A string over
    // a row end is mostly one such prefix and a pixel or two.
    while (current >= codes_.firstFreeCode) {
        const LzwEntry& entry = entryOf(current);
        if (entry.length() > kHeadPixels && entry.offset() >= 0) {
            assert(entry.length() == index + 1 && entry.offset() + entry.length() <= raster_.bytes());
            std::memcpy(out, pixels + entry.offset(), static_cast<std::size_t>(index + 1));
            break;
        }
        out[index--] = entry.suffix();
        current = entry.prefix();
    }
    if (current < codes_.firstFreeCode) {
        out[0] = static_cast<std::uint8_t>(current);
    }
    emitted.firstChar = out[0];

    if (inBuffer != nullptr) {
        if (!notYetInTable) {
            // From now on the entry's string is copied from here.
            LzwEntry& entry = tables_.entries[static_cast<std::size_t>(code)];
            entry.place = LzwEntry::movedTo(entry.place, emitted.offset);
        }
        raster_.advanceOver(length);
    } else {
        raster_.emitPixels(out, length);
    }
    return emitted;
}

// Unwinds the string of `code` the long way: its pixels collected from the
// end backwards on the output stack, then emitted from the root. A chain
// that would push more than the stack holds (a loop, or one longer than the
// table) stops decoding, like an invalid code: nothing of the code is
// written.
Emitted Decoder::emitUnwoundString(int code, CodeState state) {
    Emitted emitted;
    std::size_t stackCount = 0;
    int current = code;
    if (code == state.nextFreeCode) {
        tables_.outputStack[stackCount++] = static_cast<std::uint8_t>(state.firstChar);
        current = state.previousCode;
    }
    while (current >= codes_.firstFreeCode) {
        if (stackCount == tables_.outputStack.size()) {
            emitted.written = false;
            return emitted;
        }
        const LzwEntry& entry = entryOf(current);
        tables_.outputStack[stackCount++] = entry.suffix();
        current = entry.prefix();
    }
    emitted.length = static_cast<int>(stackCount) + 1;
    emitted.firstChar = static_cast<std::uint8_t>(current);
    raster_.emitPixel(current);
    while (stackCount > 0) {
        raster_.emitPixel(tables_.outputStack[--stackCount]);
    }
    return emitted;
}

inline void Decoder::addEntry(CodeState& state, int emittedOffset, bool emittedTheEntry, int previousLength,
                              std::uint64_t previousHead) const {
    if (state.nextFreeCode >= kTableSize) {
        return;  // full: codes stay 12 bits wide until a clear code
    }
    const bool followsOnScreen = state.lastOffset >= 0 && emittedOffset == state.lastOffset + state.lastLength;
    // The length is exact while chains are trusted; otherwise it is never
    // read before the entry is made again after a clear code.
    storeEntry(tables_, state.nextFreeCode, previousHead,
               LzwEntry::placeOf(followsOnScreen    ? state.lastOffset
                                 : emittedTheEntry ? emittedOffset
                                                   : placeFollowedBy(state.lastOffset, state.lastLength, state.firstChar),
                                 state.previousCode, previousLength + 1),
               static_cast<std::uint8_t>(state.firstChar));
    ++state.nextFreeCode;
    if (state.nextFreeCode > (1 << state.codeSize) - 1 && state.codeSize < kMaxCodeSize) {
        ++state.codeSize;
    }
}

}  // namespace lzw

std::optional<LzwCodes> setUpCodes(std::uint8_t minCodeSize) {
    constexpr int kFirstOverflowingCodeSize = 15;  // 2^15 is outside the 16-bit range
    if (minCodeSize >= kFirstOverflowingCodeSize) {
        return std::nullopt;
    }
    LzwCodes codes;
    codes.clearCode = 1 << minCodeSize;
    codes.endCode = codes.clearCode + 1;
    codes.firstFreeCode = codes.clearCode + 2;
    codes.initialCodeSize = minCodeSize + 1;
    return codes;
}

bool fillsInOrder(const ImagePlacement& placement, const PixelTarget& target) {
    return RasterWriter::fillsInOrder(placement, {nullptr, target.width(), target.height(), target.stride()});
}

namespace {

// Decodes onto the raster, leaving its finish() to the caller.
void decodeOnto(const LzwCodes& codes, LzwTables& tables, ImageData& data, RasterWriter& raster) {
    // A minCodeSize of 12-14 starts with codes wider than the table can
    // take; its data is not decoded at all, as for an invalid first code.
    if (codes.initialCodeSize > kMaxCodeSize) {
        return;
    }
    lzw::Decoder(codes, tables, data, raster).run();
}

// The rows an image so placed is decoded into one after another first, or
// 0 when it is decoded straight onto the target.
int contiguousRowCount(const ImagePlacement& placement, const PixelTarget& target) {
    if (!RasterWriter::rowsMayBeContiguous(placement, {nullptr, target.width(), target.height(), target.stride()})) {
        return 0;
    }
    const int rows = RasterWriter::rowsToTheFoot(placement, target.height());
    return RasterWriter::widthOf(placement) * rows <= kContiguousRowsBytes ? rows : 0;
}

}  // namespace

void decodeImage(const LzwCodes& codes, LzwTables& tables, ImageData& data, PixelTarget& target,
                 const ImagePlacement& placement, std::uint8_t background) {
    assert((IndexedPixels{nullptr, target.width(), target.height(), target.stride()}.bytes() <= kMaxBufferBytes));
    const int rowCount = contiguousRowCount(placement, target);
    if (rowCount == 0) {
        // The target is asked only for the pixels the raster may reach, so
        // that it may still take the rest to hold the background.
        RasterWriter raster(target.pixels(RasterWriter::areaStoredInto(placement, target.width(), target.height())),
                            placement, background);
        // However decoding ends, the raster is told, for the pixels it did
        // not reach and those that wide stores wrote ahead of it.
        struct Finish {
            RasterWriter& raster;
            ~Finish() { raster.finish(); }
        } finish{raster};
        decodeOnto(codes, tables, data, raster);
        return;
    }
    // The image's rows, down to where the raster passes the foot of the
    // target, are decoded one after another in the order the raster visits
    // them, where the direct runs go on over row ends as in an image of
    // whole rows; then each row is copied to its row of the target.
    // Decoding stops at the same pixel and takes the same codes. The
    // target is asked only for the rows the copy reaches.
    RasterWriter rows = RasterWriter::contiguousRows(tables.contiguousRows, RasterWriter::widthOf(placement), rowCount);
    // However decoding ends, what it has written reaches the target.
    struct CopyToTarget {
        PixelTarget& target;
        const ImagePlacement& placement;
        std::uint8_t background;
        const RasterWriter& rows;
        const std::uint8_t* decoded;
        ~CopyToTarget() {
            const int reached = rows.offsetReached();
            RasterWriter raster(
                target.pixels(RasterWriter::areaOfFirstPixels(placement, target.width(), target.height(), reached)),
                placement, background);
            raster.emitPixels(decoded, reached);
        }
    } copy{target, placement, background, rows, tables.contiguousRows.data()};
    decodeOnto(codes, tables, data, rows);
}

}  // namespace foodweb
