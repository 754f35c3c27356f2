// The direct runs: codes of trusted chains decoded straight into the
// bytes of a run, short strings from their heads, long ones copied from
// where they stand, literals in a loop of their own.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "gif/LzwDecoding.h"

namespace foodweb::lzw {

// Decodes codes of trusted chains while their strings fit in the run: a
// string of at most kHeadPixels is stored from its head with one 8-byte
// store, a longer one copied 16 bytes at a time from where it stands whole
// in the buffer, behind the raster. The bytes stored past a string's end
// lie ahead of the raster, where later strings are written over them, and
// never past the run's end; near it, strings are stored exactly. The
// raster may reach the run's end, and the run then takes no further code.
// Returns at the first code it leaves to the caller, or with
// CodeReader::kNeedsStream when the next code needs the stream.
//
// Kept out of line, with only what changes from code to code in local
// variables, so that the loop has the registers to itself.
template <bool kLiterals>
void Decoder::decodeDirectRun(CodeReader& codeReader, CodeState& state, RasterWriter::DirectRun& run,
                              int& nextCode) const {
    // Local copies whose addresses are never taken: no pixel store can be
    // taken to change them, so they stay in registers. Places in the buffer
    // are offsets from its start.
    std::uint8_t* const pixels = raster_.data();
    auto runStart = static_cast<int>(run.next - pixels);
    RunBounds bounds{&tables_, pixels, static_cast<int>(run.end - pixels), raster_.bytes(), codes_.clearCode};
    assert(runStart >= 0 && runStart < bounds.end && bounds.end <= bounds.bytes);
    RunCursor cursor;
    cursor.reader = codeReader;
    cursor.position = runStart;
    cursor.code = nextCode;
    cursor.nextFreeCode = state.nextFreeCode;
    cursor.codeSize = state.codeSize;
    cursor.codeMask = (1 << state.codeSize) - 1;
    const LzwEntry& previous = tables_.entries[static_cast<std::size_t>(state.previousCode)];
    cursor.previousHead = previous.head;
    // The first code's first pixel (the taker tests the code, which is
    // trusted and not beyond the next free one).
    const auto firstPixel = static_cast<std::uint8_t>(
        cursor.code == state.nextFreeCode ? previous.head : tables_.entries[static_cast<std::size_t>(cursor.code)].head);
    cursor.nextPlace = LzwEntry::placeOf(state.lastOffset >= 0 && state.lastOffset + state.lastLength == runStart
                                             ? state.lastOffset
                                             : placeFollowedBy(state.lastOffset, state.lastLength, firstPixel),
                                         state.previousCode, previous.length() + 1);
    cursor.previousSource = state.lastOffset;
    // Short strings go through the loop of head stores, which has no
    // copy to make and one value fewer to carry (on noise nearly every
    // string is short); a long one through the loop of wide stores, until
    // one of at most kWideLoopLeavesAt pixels. From a code that neither
    // can take, near the run's end or the buffer's, the rest of the run
    // goes through the loop of exact stores. Each loop has a back edge of its own, so that each
    // keeps its registers.
    // Pixels written in the runs of earlier rows, which the loop below
    // went on from without returning.
    int earlierRowsPixels = 0;
    for (;;) {
        const Taken taken = takeCodesOfRun<kLiterals>(cursor, bounds);
        if (taken != Taken::No || cursor.position != bounds.end) {
            break;
        }
        // The row is full: on to the next one, as the caller would, with
        // the code in hand.
        earlierRowsPixels += cursor.position - runStart;
        run.next = run.storedTo = pixels + cursor.position;
        raster_.leaveDirectRun(run);
        run = raster_.imageDone() ? RasterWriter::DirectRun{} : raster_.directRun();
        if (run.next == nullptr) {
            break;
        }
        runStart = static_cast<int>(run.next - pixels);
        bounds.end = static_cast<int>(run.end - pixels);
        cursor.position = runStart;
        // The entry the code makes: the string at the end of the row just
        // left, then the code's first pixel here.
        cursor.nextPlace = LzwEntry::placeOf(placeFollowedBy(LzwEntry::offsetIn(cursor.nextPlace),
                                                             LzwEntry::lengthIn(cursor.nextPlace) - 1,
                                                             firstPixelOf(cursor)),
                                             LzwEntry::prefixIn(cursor.nextPlace), LzwEntry::lengthIn(cursor.nextPlace));
    }
    codeReader = cursor.reader;
    nextCode = cursor.code;
    const int written = earlierRowsPixels + (run.next != nullptr ? cursor.position - runStart : 0);
    if (written == 0) {
        return;
    }
    state.directPixels += written;
    state.nextFreeCode = cursor.nextFreeCode;
    state.codeSize = cursor.codeSize;
    state.previousCode = LzwEntry::prefixIn(cursor.nextPlace);
    state.firstChar = static_cast<std::uint8_t>(cursor.previousHead);
    state.lastOffset = LzwEntry::offsetIn(cursor.nextPlace);
    state.lastLength = LzwEntry::lengthIn(cursor.nextPlace) - 1;
    if (run.next != nullptr) {
        run.next = pixels + cursor.position;
        // No store reached more than kCopyBytes - 1 bytes past the end of
        // its string, and none past the run's end.
        run.storedTo = std::max(run.storedTo, pixels + std::min(cursor.position + kCopyBytes - 1, bounds.end));
    }
}

template <bool kLiterals>
inline Decoder::Taken Decoder::takeCodesOfRun(RunCursor& cursor, const RunBounds& bounds) {
    Taken taken;
    for (;;) {
        const int headsFrom = cursor.position;
        do {
            taken = takeCode<Stores::Heads>(cursor, bounds);
            if (kLiterals && taken == Taken::Yes && cursor.code < bounds.clearCode &&
                LzwEntry::lengthIn(cursor.nextPlace) == 2) {
                taken = takeLiterals(cursor, bounds);
            }
        } while (taken == Taken::Yes);
        if (cursor.position != headsFrom) {
            cursor.previousSource = LzwEntry::offsetIn(cursor.nextPlace);
        }
        if (taken == Taken::NeedsStream) {
            break;
        }
        // Long strings in the wide loop, and the short ones between them.
        do {
            taken = takeCode<Stores::Wide>(cursor, bounds);
        } while (taken == Taken::Long);
        if (taken != Taken::Yes) {
            break;
        }
    }
    if (taken == Taken::No) {
        do {
            taken = takeCode<Stores::Exact>(cursor, bounds);
        } while (taken == Taken::Yes);
    }
    return taken;
}

template <Decoder::Stores kStores>
inline Decoder::Taken Decoder::takeCode(RunCursor& c, const RunBounds& bounds) {
    // The clear and end codes fail as strings that cannot be copied, an
    // invalid code here.
    if (c.code > c.nextFreeCode) {
        return Taken::No;
    }
    std::uint8_t* const pixels = bounds.pixels;
    std::uint64_t head;
    int length;
    int source;
    if (c.code == c.nextFreeCode) {
        // The previous string followed by its own first pixel.
        length = LzwEntry::lengthIn(c.nextPlace);
        head = extendedHead(c.previousHead, length - 1, static_cast<std::uint8_t>(c.previousHead));
        source = c.previousSource;
    } else {
        const LzwEntry& entry = bounds.tables->entries[static_cast<std::size_t>(c.code)];
        length = entry.length();
        head = entry.head;
        source = entry.offset();
    }
    std::uint8_t* const out = pixels + c.position;
    if (length <= kHeadPixels) {
        if constexpr (kStores != Stores::Exact) {
            // The 8-byte store stays inside the run.
            if (c.position + kHeadPixels > bounds.end) {
                return Taken::No;
            }
            std::memcpy(out, &head, sizeof head);
        } else {
            if (c.position + length > bounds.end) {
                return Taken::No;
            }
            for (int i = 0; i < length; ++i) {
                out[i] = static_cast<std::uint8_t>(head >> (8 * i));
            }
        }
        if constexpr (kStores != Stores::Heads) {
            c.previousSource = c.position;
        }
    } else if constexpr (kStores == Stores::Heads) {
        return Taken::No;
    } else {
        // The source was written before and lies behind the raster, or in
        // another row: no block stored here reaches the pixels of it that
        // matter. Its blocks must stay inside the buffer (an interlaced
        // image's source may lie in a row further down); an offset of -1
        // fails the same test.
        const int copied = c.code == c.nextFreeCode ? length - 1 : length;
        const std::uint8_t* const from = pixels + source;
        if constexpr (kStores == Stores::Wide) {
            const int blocksEnd = copied + kCopyBytes;
            if (static_cast<unsigned>(source) > static_cast<unsigned>(bounds.bytes - blocksEnd) ||
                c.position + blocksEnd >= bounds.end) {
                return Taken::No;
            }
            int done = 0;
            do {
                assert(c.position + done + kCopyBytes < bounds.end && source + done + kCopyBytes <= bounds.bytes);
                std::uint8_t block[kCopyBytes];
                std::memcpy(block, from + done, kCopyBytes);
                std::memcpy(out + done, block, kCopyBytes);
                done += kCopyBytes;
            } while (done < copied);
        } else {
            if (source < 0 || c.position + length > bounds.end) {
                return Taken::No;
            }
            // Only the string's own bytes (at least 8), from a source that
            // stands whole in the buffer: 8 at a time, and the last 8 again.
            assert(copied >= kHeadPixels && source + copied <= bounds.bytes);
            for (int done = 0; done + kHeadPixels < copied; done += kHeadPixels) {
                copyEight(out + done, from + done);
            }
            copyEight(out + copied - kHeadPixels, from + copied - kHeadPixels);
        }
        if (copied != length) {
            out[copied] = static_cast<std::uint8_t>(head);
        }
        c.previousSource = copied == length ? source : c.position;
    }
    storeEntry(*bounds.tables, c.nextFreeCode, c.previousHead, c.nextPlace, static_cast<std::uint8_t>(head));
    countEntry(c);
    c.nextPlace = LzwEntry::placeOf(c.position, c.code, length + 1);
    c.position += length;
    c.previousHead = head;
    if (!takeNextCode(c)) {
        return Taken::NeedsStream;
    }
    // The loop of wide stores goes on over short strings too, but for the
    // shortest: going back to the loop of head stores for a short string
    // between long ones costs more than it saves.
    return kStores == Stores::Wide && length > kWideLoopLeavesAt ? Taken::Long : Taken::Yes;
}

inline Decoder::Taken Decoder::takeLiterals(RunCursor& c, const RunBounds& bounds) {
    return bounds.clearCode > kFirstWideLiteral ? takeLiteralsOf<true>(c, bounds) : takeLiteralsOf<false>(c, bounds);
}

template <bool kWide>
inline Decoder::Taken Decoder::takeLiteralsOf(RunCursor& c, const RunBounds& bounds) {
    // Pointers that step and the parts of the place word that change, so
    // that the loop has few values to carry.
    std::uint8_t* const pixels = bounds.pixels;
    std::uint8_t* out = pixels + c.position;
    std::uint8_t* const end = pixels + bounds.end;
    // The previous string is the pixel just before `out`, and the entry to
    // make starts there: what nextPlace says.
    assert(LzwEntry::lengthIn(c.nextPlace) == 2 && LzwEntry::offsetIn(c.nextPlace) == c.position - 1);
    // The previous code: the prefix of the entry to make. A code below the
    // clear code stands for its low 8 bits alone (with a minCodeSize of 9
    // to 11 it may be 256 or more), so heads take only those.
    auto previous = static_cast<std::uint64_t>(LzwEntry::prefixIn(c.nextPlace));
    // The place word of the next entry but for its prefix.
    std::uint64_t place = c.nextPlace & ~LzwEntry::placeOf(0, 0xFFFF, 0);
    // The entry to make, and the last one before the codes widen (or, the
    // table full, the spare one past it): there countEntry takes over.
    LzwEntry* const entries = bounds.tables->entries.data();
    LzwEntry* made = entries + c.nextFreeCode;
    const LzwEntry* lastOfWidth = entries + c.codeMask;
    Taken taken = Taken::Yes;
    while (c.code < bounds.clearCode && out < end) {
        const auto code = static_cast<std::uint64_t>(c.code);
        const std::uint64_t pixel = pixelOfLiteral<kWide>(code);
        *out++ = static_cast<std::uint8_t>(pixel);
        // A two-pixel string: its head is the two pixels.
        *made = {pixelOfLiteral<kWide>(previous) | pixel << 8,
                 place | previous << 32 | pixel << LzwEntry::kSuffixShift};
        if (made < lastOfWidth) {
            ++made;
        } else {
            c.nextFreeCode = static_cast<int>(made - entries);
            countEntry(c);
            made = entries + c.nextFreeCode;
            lastOfWidth = entries + c.codeMask;
        }
        ++place;
        previous = code;
        if (!takeNextCode(c)) {
            taken = Taken::NeedsStream;
            break;
        }
    }
    c.nextFreeCode = static_cast<int>(made - entries);
    c.position = static_cast<int>(out - pixels);
    c.previousHead = pixelOfLiteral<kWide>(previous);
    c.nextPlace = place | previous << 32;
    return taken;
}

template void Decoder::decodeDirectRun<true>(CodeReader&, CodeState&, RasterWriter::DirectRun&, int&) const;
template void Decoder::decodeDirectRun<false>(CodeReader&, CodeState&, RasterWriter::DirectRun&, int&) const;

}  // namespace foodweb::lzw
