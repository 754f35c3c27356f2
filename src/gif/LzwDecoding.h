// The LZW decoder's insides, shared by its two source files: the decoding
// loop and the rarer paths that write a string (LzwDecoder.cpp), and the
// direct runs, its fast paths (LzwDirectRun.cpp). See README.md for what
// the fast paths assume. Not for use outside them.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "gif/CodeReader.h"
#include "gif/ImageData.h"
#include "gif/LzwDecoder.h"
#include "gif/RasterWriter.h"

namespace foodweb::lzw {

constexpr int kHeadPixels = 8;
// The loop of wide stores gives the direct run back to the loop of head
// stores at a string of at most this many pixels, which mostly comes
// among other short ones (literals, entries of two or three); a string
// between long ones, at the edge of a shape between two runs of a colour,
// is mostly longer. Set by the decoder benchmark: 2 made the title picture
// 2 % slower, 8 the pictures of shapes 1-3 %.
constexpr int kWideLoopLeavesAt = 4;
// The blocks in which a direct run copies a long string.
constexpr int kCopyBytes = 16;
// Copies 8 pixels between places that do not overlap.
inline void copyEight(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t pixels;
    std::memcpy(&pixels, from, sizeof pixels);
    std::memcpy(to, &pixels, sizeof pixels);
}
// Longer than any string can be: the one-pixel strings of the codes below
// the clear code, then at most one pixel more per table entry.
constexpr std::uint16_t kControlCodeLength = 0xFFFF;
static_assert(kControlCodeLength > kTableSize);
static_assert(std::endian::native == std::endian::little, "string heads keep their first pixel in the lowest byte");
// The pixel a code below the clear code stands for: its low 8 bits, which
// is all that reaches the buffer (codes of 256 and more come with a
// minCodeSize of 9 to 11; kWide says they may come).
template <bool kWide>
inline std::uint64_t pixelOfLiteral(std::uint64_t code) {
    return kWide ? code & 0xFF : code;
}
constexpr int kFirstWideLiteral = 256;

// What changes from code to code. The decoding loop keeps it in a local
// variable, which no pixel stored through a pointer into the buffer can be taken to
// change, so that it stays in registers; the rarer paths that write a
// string get a copy of it and return what they change.
struct CodeState {
    int nextFreeCode = 0;
    int codeSize = 0;
    int previousCode = 0;
    // The first pixel of the most recently decoded string: the low 8 bits
    // of its root code (the code after a clear code, whatever its value,
    // gives it untested), as a pixel and as an entry's suffix.
    int firstChar = 0;
    // Whether every table code below nextFreeCode has a prefix chain of
    // entries made since the last clear code, each pointing at a lower code,
    // so that its stored length is exact. Only a table code directly after a
    // clear code breaks this: it becomes the prefix of the next entry while
    // its own entry is stale, and chains may then loop or grow past the
    // table.
    bool chainsTrusted = true;
    // Where the previous code's string stands whole and unbroken in the
    // buffer (-1 where it does not), and its length: a new entry's string is
    // that one and the first pixel of the string just written.
    int lastOffset = -1;
    int lastLength = 0;
    // Pixels the direct runs have written since the last clear code, and
    // whether the strings up to the last clear code averaged hardly more
    // than a pixel (see Decoder::literalsMostly).
    int directPixels = 0;
    bool literalsBeforeClear = false;
};

// A string written by one of the rarer paths: where it stands whole in the
// buffer (-1 where it does not), its length and its first pixel; not
// written at all when its chain is too long to unwind.
struct Emitted {
    bool written = true;
    int offset = -1;
    int length = 0;
    int firstChar = 0;
};

class Decoder {
public:
    Decoder(const LzwCodes& codes, LzwTables& tables, ImageData& data, RasterWriter& raster)
        : codes_(codes), tables_(tables), data_(data), raster_(raster) {}

    void run();

private:
    void resetTable(CodeState& state) const {
        state.nextFreeCode = codes_.firstFreeCode;
        state.codeSize = codes_.initialCodeSize;
    }
    // Whether strings average hardly more than a pixel: those written since
    // the last clear code, once the table has an entry again, else those
    // up to it. Then most codes are below the clear code and follow one
    // another, and a direct run takes them in a loop of their own (where
    // they are mixed with longer strings, going in and out of that loop
    // costs more than it saves).
    bool literalsMostly(const CodeState& state) const {
        const int entriesMade = state.nextFreeCode - codes_.firstFreeCode;
        return entriesMade > 0 ? state.directPixels <= entriesMade + entriesMade / 8 : state.literalsBeforeClear;
    }
    // Gives entries `from` to `to` - 1 the all-zero content of a new load.
    void clearEntries(int from, int to) const {
        const auto first = static_cast<std::size_t>(from);
        const auto count = static_cast<std::size_t>(to - from);
        std::memset(&tables_.entries[first], 0, count * sizeof(LzwEntry));
    }
    // Valid for the codes that stand for themselves too (see run).
    const LzwEntry& entryOf(int code) const { return tables_.entries[static_cast<std::size_t>(code)]; }
    int stringLengthOf(int code) const { return entryOf(code).length(); }
    std::uint64_t stringHeadOf(int code) const { return entryOf(code).head; }
    // The head of a string of `length` pixels followed by one more pixel.
    // A length of -1 is a stale entry's 65535 wrapped round (see addEntry):
    // a full head, like any length from kHeadPixels on.
    static std::uint64_t extendedHead(std::uint64_t head, int length, int pixel) {
        return static_cast<unsigned>(length) < kHeadPixels
                   ? head | std::uint64_t{static_cast<std::uint8_t>(pixel)} << (8 * length)
                   : head;
    }
    // Whether decodeDirectRun takes `code` as its first code: not a control
    // code nor an invalid one, in a trusted chain, and a string short enough
    // to store from its head or standing whole in the buffer to copy from.
    // The caller asks before the call, so that a code the run would hand
    // straight back costs no call; the run spells the same test out in its
    // own shape, which g++ keeps in registers.
    bool directRunTakes(int code, const CodeState& state) const {
        // The clear and end codes fail the length and place tests below.
        if (!state.chainsTrusted || code > state.nextFreeCode) {
            return false;
        }
        if (code == state.nextFreeCode) {
            return stringLengthOf(state.previousCode) < kHeadPixels || state.lastOffset >= 0;
        }
        return stringLengthOf(code) <= kHeadPixels || entryOf(code).offset() >= 0;
    }
    // kLiterals: with the loop of codes below the clear code (see
    // literalsMostly); each kind has its registers to itself.
    template <bool kLiterals>
    [[gnu::noinline]] void decodeDirectRun(CodeReader& reader, CodeState& state, RasterWriter::DirectRun& run,
                                           int& code) const;
    // What decodeDirectRun carries from one code to the next: the reader,
    // where the next string goes, the code in hand and the code state, and
    // the string of the previous code: its head, and the place word of the
    // entry the next code makes, which starts with that string and goes on
    // into the next (where the string stands: after the first code, just
    // before `position`, before it only where it is there too; the previous
    // code as the prefix; one pixel more than the previous string).
    struct RunCursor {
        CodeReader reader;
        int position;
        int code;
        int nextFreeCode;
        int codeSize;
        // The largest code of codeSize bits: it masks a code out of the
        // bits read, and the table outgrows the width once its next free
        // code passes it.
        int codeMask;
        std::uint64_t previousHead;
        std::uint64_t nextPlace;
        // Where the previous string's pixels stand whole (-1: nowhere
        // known), written as long ago as known: where it was copied from,
        // if it was copied whole. A string that repeats the one before it
        // is copied from there, not from pixels just stored, which the
        // processor would have to finish storing before it could read them
        // back.
        int previousSource;
    };
    struct RunBounds {
        LzwTables* tables;
        std::uint8_t* pixels;
        int end;  // the run's end, as an offset in the buffer
        int bytes;  // the buffer's bytes, which no block read passes
        int clearCode;
    };
    // Yes: taken, and the next code is at hand; Long: the same, in the loop
    // of wide stores, which goes on with that code.
    enum class Taken { Yes, Long, No, NeedsStream };
    // How takeCode may store a string: Heads, only a string of at most
    // kHeadPixels with one 8-byte store inside the run, leaving
    // previousSource to the caller (it is where the string went, the
    // offset in nextPlace); Wide, any string with wide stores inside the
    // run; Exact, only the string's own bytes.
    enum class Stores { Heads, Wide, Exact };
    // One code of a direct run: its string written and its entry made, and
    // the next code taken (NeedsStream when that needs the stream); No,
    // with nothing done, when the string cannot be written here as
    // kStores allows.
    template <Stores kStores>
    [[gnu::always_inline]] static Taken takeCode(RunCursor& cursor, const RunBounds& bounds);
    // The codes below the clear code that follow a one-pixel string, while
    // they fit in the run: each writes its pixel and makes the entry of
    // the two-pixel string the previous one and it form, with no table
    // read (on noise nearly every code is one). Returns as takeCode does,
    // Yes at the first code it leaves to takeCode.
    [[gnu::always_inline]] static Taken takeLiterals(RunCursor& cursor, const RunBounds& bounds);
    // The loop of takeLiterals; kWide for codes of 256 and more below the
    // clear code (minCodeSize 9 to 11), whose pixels are their low 8 bits.
    // Narrower codes are their pixels, and the loop spares the masks.
    template <bool kWide>
    [[gnu::always_inline]] static Taken takeLiteralsOf(RunCursor& cursor, const RunBounds& bounds);
    // The codes of one run, through the loops of takeCode and takeLiterals,
    // until one that none of them takes or that needs the stream.
    template <bool kLiterals>
    [[gnu::always_inline]] static Taken takeCodesOfRun(RunCursor& cursor, const RunBounds& bounds);
    // The first pixel of the string of the code in hand, when it is a table
    // code not beyond the next free one (0 for the clear and end codes);
    // what any other code gives does not matter, as it makes no entry.
    std::uint8_t firstPixelOf(const RunCursor& cursor) const {
        if (cursor.code == cursor.nextFreeCode) {
            return static_cast<std::uint8_t>(cursor.previousHead);
        }
        return cursor.code < cursor.nextFreeCode ? static_cast<std::uint8_t>(entryOf(cursor.code).head) : 0;
    }
    // Counts the entry just made: the code width grows when the next free
    // code outgrows it, and while the table is full, the entries go to the
    // spare one past it.
    [[gnu::always_inline]] static void countEntry(RunCursor& cursor) {
        ++cursor.nextFreeCode;
        if (cursor.nextFreeCode > cursor.codeMask) {
            if (cursor.codeSize < kMaxCodeSize) {
                ++cursor.codeSize;
                cursor.codeMask = cursor.codeMask * 2 + 1;
            } else {
                cursor.nextFreeCode = kTableSize;
            }
        }
    }
    // Takes the next code into the cursor; false, with kNeedsStream as the
    // code, when that needs the stream.
    [[gnu::always_inline]] static bool takeNextCode(RunCursor& cursor) {
        if (!cursor.reader.holdsQuickly(cursor.codeSize)) {
            cursor.code = CodeReader::kNeedsStream;
            return false;
        }
        cursor.code = cursor.reader.take(cursor.codeSize, cursor.codeMask);
        return true;
    }
    // Where a string of `length` pixels that stands whole at `offset` (-1:
    // nowhere) stands followed by `pixel`: at `offset` too when the
    // byte after it is that pixel and keeps it to the end of decoding, -1
    // otherwise. An entry made where a string runs over a row end thus
    // often has a place to be copied from all the same.
    int placeFollowedBy(int offset, int length, int pixel) const {
        const int next = offset + length;
        return offset >= 0 && next < raster_.bytes() && raster_.keepsToTheEnd(next) &&
                       raster_.byteAt(next) == static_cast<std::uint8_t>(pixel)
                   ? offset
                   : -1;
    }
    Emitted emitTrustedString(int code, CodeState state);
    Emitted emitUnwoundString(int code, CodeState state);
    // Makes the entry for the string just written, which stands whole at
    // offset `emittedOffset` (-1: nowhere known): the string of the
    // previous code, `previousLength` pixels with the head `previousHead`,
    // followed by the first pixel of the one just written. When that code
    // was the next free one (`emittedTheEntry`), the new entry's string is
    // the one just written.
    void addEntry(CodeState& state, int emittedOffset, bool emittedTheEntry, int previousLength,
                  std::uint64_t previousHead) const;
    // Makes entry `code`: the string whose place word is `place`, a prefix
    // string with the head `prefixHead` followed by `pixel`.
    static void storeEntry(LzwTables& tables, int code, std::uint64_t prefixHead, std::uint64_t place,
                           std::uint8_t pixel) {
        assert(code >= 0 && code <= kTableSize);
        const auto index = static_cast<std::size_t>(code);
        tables.entries[index] = {extendedHead(prefixHead, LzwEntry::lengthIn(place) - 1, pixel),
                                 LzwEntry::withSuffix(place, pixel)};
    }

    const LzwCodes& codes_;
    LzwTables& tables_;
    ImageData& data_;
    RasterWriter& raster_;
};

}  // namespace foodweb::lzw
