#include "gif/LzwDecoder.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "console/RuntimeFailure.h"
#include "gif/CodeReader.h"

namespace foodweb {

namespace {

constexpr int kFirstOverflowingCodeSize = 15;  // 2^15 is outside the 16-bit range
constexpr int kHeadPixels = 8;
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
// is all that reaches the screen (codes of 256 and more come with a
// minCodeSize of 9 to 11).
inline std::uint64_t pixelOfLiteral(std::uint64_t code) { return code & 0xFF; }

// What changes from code to code. The decoding loop keeps it in a local
// variable, which no pixel stored through a screen pointer can be taken to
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
    // Where the previous code's string stands whole and unbroken on the
    // screen (-1 where it does not), and its length: a new entry's string is
    // that one and the first pixel of the string just written.
    int lastOffset = -1;
    int lastLength = 0;
    // Pixels the direct runs have written since the last clear code, and
    // whether the strings up to the last clear code averaged hardly more
    // than a pixel (see Decoder::literalsMostly).
    int directPixels = 0;
    bool literalsBeforeClear = false;
};

// A string written by one of the rarer paths: where it stands whole on the
// screen (-1 where it does not), its length and its first pixel; not
// written at all when its chain is too long to unwind.
struct Emitted {
    bool written = true;
    int offset = -1;
    int length = 0;
    int firstChar = 0;
};

class Decoder {
public:
    Decoder(const LzwCodes& codes, LzwTables& tables, GifStream& stream, RasterWriter& raster)
        : codes_(codes), tables_(tables), stream_(stream), raster_(raster) {}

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
        std::memset(&tables_.suffixTable[first], 0, count);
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
    // to store from its head or standing whole on the screen to copy from.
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
        return stringLengthOf(code) <= kHeadPixels || entryOf(code).screenOffset() >= 0;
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
        std::uint8_t* screen;
        int end;  // the run's end, as a screen offset
        int clearCode;
    };
    // Yes: taken, and the next code is at hand; Long: the same, after a
    // string copied with wide stores.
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
    // nowhere) stands followed by `pixel`: at `offset` too when the screen
    // byte after it is that pixel and keeps it to the end of decoding, -1
    // otherwise. An entry made where a string runs over a row end thus
    // often has a place to be copied from all the same.
    int placeFollowedBy(int offset, int length, int pixel) const {
        const int next = offset + length;
        return offset >= 0 && next < kScreenBytes && raster_.keepsToTheEnd(next) &&
                       raster_.screenByte(next) == static_cast<std::uint8_t>(pixel)
                   ? offset
                   : -1;
    }
    Emitted emitTrustedString(int code, CodeState state);
    Emitted emitUnwoundString(int code, CodeState state);
    // Makes the entry for the string just written, which stands whole at
    // screen offset `emittedOffset` (-1: nowhere known): the string of the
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
        tables.entries[index] = {extendedHead(prefixHead, LzwEntry::lengthIn(place) - 1, pixel), place};
        tables.suffixTable[index] = pixel;
    }

    const LzwCodes& codes_;
    LzwTables& tables_;
    GifStream& stream_;
    RasterWriter& raster_;
};

void Decoder::run() {
    // The codes below the clear code are one-pixel strings: giving them
    // lengths and heads like table entries spares a test on every code.
    // They stand nowhere known on the screen: a pixel may have been dropped
    // off it, and an entry made after one must not take a place from it.
    for (int code = 0; code < codes_.clearCode; ++code) {
        tables_.entries[static_cast<std::size_t>(code)] = {static_cast<std::uint8_t>(code), LzwEntry::placeOf(-1, 0, 1)};
    }
    // The clear and end codes look like strings too long to write and found
    // nowhere on the screen, so that decodeDirectRun stops at them without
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
    // Strings that fit in the screen bytes of a direct run go through
    // decodeDirectRun; everything else through the raster, which is brought
    // up to date first.
    RasterWriter::DirectRun run = raster_.directRun();
    try {
        int code = reader.readCode(stream_, state.codeSize);
        for (;;) {
            if (run.next != nullptr && directRunTakes(code, state)) {
                if (literalsMostly(state)) {
                    decodeDirectRun<true>(reader, state, run, code);
                } else {
                    decodeDirectRun<false>(reader, state, run, code);
                }
                if (run.next == run.end) {
                    // The run ended with the image row (or the screen): the
                    // raster moves on to the next row, or is done.
                    raster_.leaveDirectRun(run);
                    if (raster_.imageDone()) {
                        break;
                    }
                    run = raster_.directRun();
                }
                if (code == CodeReader::kNeedsStream) {
                    code = reader.readCode(stream_, state.codeSize);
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
                    code = reader.readCode(stream_, state.codeSize);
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
            code = reader.readCode(stream_, state.codeSize);
        }
    } catch (...) {
        raster_.leaveDirectRun(run);
        throw;
    }
    raster_.leaveDirectRun(run);
    reader.handBack(stream_);
}

// Decodes codes of trusted chains while their strings fit in the run: a
// string of at most kHeadPixels is stored from its head with one 8-byte
// store, a longer one copied 16 bytes at a time from where it stands whole
// on the screen, behind the raster. The bytes stored past a string's end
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
    // taken to change them, so they stay in registers. Places on the screen
    // are offsets from its start.
    std::uint8_t* const screen = raster_.screenData();
    auto runStart = static_cast<int>(run.next - screen);
    RunBounds bounds{&tables_, screen, static_cast<int>(run.end - screen), codes_.clearCode};
    assert(runStart >= 0 && runStart < bounds.end && bounds.end <= kScreenBytes);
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
    // a short one comes again. From a code that neither can take, near the
    // run's end or the screen's, the rest of the run goes through the loop
    // of exact stores. Each loop has a back edge of its own, so that each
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
        run.next = run.storedTo = screen + cursor.position;
        raster_.leaveDirectRun(run);
        run = raster_.imageDone() ? RasterWriter::DirectRun{} : raster_.directRun();
        if (run.next == nullptr) {
            break;
        }
        runStart = static_cast<int>(run.next - screen);
        bounds.end = static_cast<int>(run.end - screen);
        cursor.position = runStart;
        // The entry the code makes: the string at the end of the row just
        // left, then the code's first pixel here.
        cursor.nextPlace = LzwEntry::placeOf(placeFollowedBy(LzwEntry::screenOffsetIn(cursor.nextPlace),
                                                             LzwEntry::lengthIn(cursor.nextPlace) - 1,
                                                             firstPixelOf(cursor)),
                                             LzwEntry::prefixIn(cursor.nextPlace), LzwEntry::lengthIn(cursor.nextPlace));
    }
    codeReader = cursor.reader;
    nextCode = cursor.code;
    const int pixels = earlierRowsPixels + (run.next != nullptr ? cursor.position - runStart : 0);
    if (pixels == 0) {
        return;
    }
    state.directPixels += pixels;
    state.nextFreeCode = cursor.nextFreeCode;
    state.codeSize = cursor.codeSize;
    state.previousCode = LzwEntry::prefixIn(cursor.nextPlace);
    state.firstChar = static_cast<std::uint8_t>(cursor.previousHead);
    state.lastOffset = LzwEntry::screenOffsetIn(cursor.nextPlace);
    state.lastLength = LzwEntry::lengthIn(cursor.nextPlace) - 1;
    if (run.next != nullptr) {
        run.next = screen + cursor.position;
        // No store reached more than kCopyBytes - 1 bytes past the end of
        // its string, and none past the run's end.
        run.storedTo = std::max(run.storedTo, screen + std::min(cursor.position + kCopyBytes - 1, bounds.end));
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
            cursor.previousSource = LzwEntry::screenOffsetIn(cursor.nextPlace);
        }
        if (taken == Taken::NeedsStream) {
            break;
        }
        // Long strings in the wide loop, until a short one again.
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
    std::uint8_t* const screen = bounds.screen;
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
        source = entry.screenOffset();
    }
    std::uint8_t* const out = screen + c.position;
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
        // matter. Its blocks must stay inside the screen (an interlaced
        // image's source may lie in a row further down); an offset of -1
        // fails the same test.
        const int copied = c.code == c.nextFreeCode ? length - 1 : length;
        const std::uint8_t* const from = screen + source;
        if constexpr (kStores == Stores::Wide) {
            const int blocksEnd = copied + kCopyBytes;
            if (static_cast<unsigned>(source) > static_cast<unsigned>(kScreenBytes - blocksEnd) ||
                c.position + blocksEnd >= bounds.end) {
                return Taken::No;
            }
            int done = 0;
            do {
                assert(c.position + done + kCopyBytes < bounds.end && source + done + kCopyBytes <= kScreenBytes);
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
            // stands whole on the screen: 8 at a time, and the last 8 again.
            assert(copied >= kHeadPixels && source + copied <= kScreenBytes);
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
    return kStores == Stores::Wide && length > kHeadPixels ? Taken::Long : Taken::Yes;
}

inline Decoder::Taken Decoder::takeLiterals(RunCursor& c, const RunBounds& bounds) {
    // Pointers that step and the parts of the place word that change, so
    // that the loop has few values to carry.
    std::uint8_t* const screen = bounds.screen;
    std::uint8_t* out = screen + c.position;
    std::uint8_t* const end = screen + bounds.end;
    // The previous string is the pixel just before `out`, and the entry to
    // make starts there: what nextPlace says.
    assert(LzwEntry::lengthIn(c.nextPlace) == 2 && LzwEntry::screenOffsetIn(c.nextPlace) == c.position - 1);
    // The previous code: the prefix of the entry to make. A code below the
    // clear code stands for its low 8 bits alone (with a minCodeSize of 9
    // to 11 it may be 256 or more), so heads take only those.
    auto previous = static_cast<std::uint64_t>(LzwEntry::prefixIn(c.nextPlace));
    // The place word of the next entry but for its prefix.
    std::uint64_t place = c.nextPlace & ~LzwEntry::placeOf(0, 0xFFFF, 0);
    Taken taken = Taken::Yes;
    while (c.code < bounds.clearCode && out < end) {
        const auto code = static_cast<std::uint64_t>(c.code);
        const auto pixel = static_cast<std::uint8_t>(code);
        *out++ = pixel;
        const auto made = static_cast<std::size_t>(c.nextFreeCode);
        // A two-pixel string: its head is the two pixels.
        bounds.tables->entries[made] = {pixelOfLiteral(previous) | std::uint64_t{pixel} << 8, place | previous << 32};
        bounds.tables->suffixTable[made] = pixel;
        countEntry(c);
        ++place;
        previous = code;
        if (!takeNextCode(c)) {
            taken = Taken::NeedsStream;
            break;
        }
    }
    c.position = static_cast<int>(out - screen);
    c.previousHead = pixelOfLiteral(previous);
    c.nextPlace = place | previous << 32;
    return taken;
}

// Writes the string of `code`: a short one whole from its head, a longer
// one back to front along its chain, straight into the screen when it lies
// in one visible row, else through the output stack.
Emitted Decoder::emitTrustedString(int code, CodeState state) {
    const bool notYetInTable = code == state.nextFreeCode;
    const int length = notYetInTable ? stringLengthOf(state.previousCode) + 1 : stringLengthOf(code);
    std::uint8_t* const screen = raster_.screenData();
    Emitted emitted;
    emitted.length = length;
    if (length <= kHeadPixels) {
        const std::uint64_t head = notYetInTable ? extendedHead(stringHeadOf(state.previousCode), stringLengthOf(state.previousCode), state.firstChar)
                         : stringHeadOf(code);
        emitted.firstChar = static_cast<std::uint8_t>(head);
        if (std::uint8_t* const onScreen = raster_.wideRowSpan(kHeadPixels)) {
            emitted.offset = static_cast<int>(onScreen - screen);
            std::memcpy(onScreen, &head, sizeof head);
            raster_.advanceOverWide(length, kHeadPixels);
        } else {
            std::uint8_t pixels[kHeadPixels];
            std::memcpy(pixels, &head, sizeof pixels);
            raster_.emitPixels(pixels, length);
            // Not whole here, but perhaps where the entry's string stands.
            emitted.offset = notYetInTable ? -1 : entryOf(code).screenOffset();
        }
        return emitted;
    }
    std::uint8_t* const onScreen = raster_.span(length);
    emitted.offset = onScreen != nullptr ? static_cast<int>(onScreen - screen) : -1;
    // A longer string is copied from where it already stands: the
    // previous string (then its own first pixel), or the entry's string
    // where it was first written. Those pixels are all written and lie
    // apart from the ones the string goes to, which are not yet (the
    // raster never comes back to a pixel: see README.md); where the
    // string runs over a row end, the raster splits the copy.
    const int source = notYetInTable ? state.lastOffset : entryOf(code).screenOffset();
    if (source >= 0) {
        const int copied = notYetInTable ? length - 1 : length;
        assert(source + copied <= kScreenBytes);
        const std::uint8_t* const from = screen + source;
        emitted.firstChar = from[0];
        // Where the string runs over a row end, its source is where it
        // stands whole.
        if (onScreen == nullptr && !notYetInTable) {
            emitted.offset = source;
        }
        if (onScreen != nullptr) {
            std::memcpy(onScreen, from, static_cast<std::size_t>(copied));
            if (notYetInTable) {
                onScreen[length - 1] = onScreen[0];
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
    std::uint8_t* const out = onScreen != nullptr ? onScreen : tables_.outputStack.data();

    int index = length - 1;
    int current = code;
    if (notYetInTable) {
        // The previous string followed by its own first pixel.
        out[index--] = static_cast<std::uint8_t>(state.firstChar);
        current = state.previousCode;
    }
    // Back along the chain to the first prefix that stands whole on the
    // screen and is longer than a head (a place the copies above trust as
    // well), which is copied from there; or else to the root. A string over
    // a row end is mostly one such prefix and a pixel or two.
    while (current >= codes_.firstFreeCode) {
        const LzwEntry& entry = entryOf(current);
        if (entry.length() > kHeadPixels && entry.screenOffset() >= 0) {
            assert(entry.length() == index + 1 && entry.screenOffset() + entry.length() <= kScreenBytes);
            std::memcpy(out, screen + entry.screenOffset(), static_cast<std::size_t>(index + 1));
            break;
        }
        out[index--] = tables_.suffixTable[static_cast<std::size_t>(current)];
        current = entry.prefix();
    }
    if (current < codes_.firstFreeCode) {
        out[0] = static_cast<std::uint8_t>(current);
    }
    emitted.firstChar = out[0];

    if (onScreen != nullptr) {
        if (!notYetInTable) {
            // From now on the entry's string is copied from here.
            LzwEntry& entry = tables_.entries[static_cast<std::size_t>(code)];
            entry.place = LzwEntry::placeOf(emitted.offset, entry.prefix(), length);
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
        const auto entry = static_cast<std::size_t>(current);
        tables_.outputStack[stackCount++] = tables_.suffixTable[entry];
        current = tables_.entries[entry].prefix();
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

}  // namespace

LzwCodes setUpCodes(std::uint8_t minCodeSize) {
    if (minCodeSize >= kFirstOverflowingCodeSize) {
        throw RuntimeFailure(FailureNumber::Overflow);
    }
    LzwCodes codes;
    codes.clearCode = 1 << minCodeSize;
    codes.endCode = codes.clearCode + 1;
    codes.firstFreeCode = codes.clearCode + 2;
    codes.initialCodeSize = minCodeSize + 1;
    return codes;
}

namespace {

// Decodes onto the raster, leaving its finish() to the caller.
void decodeOnto(const LzwCodes& codes, LzwTables& tables, GifStream& stream, RasterWriter& raster) {
    // A minCodeSize of 12-14 starts with codes wider than the table can
    // take; its data is not decoded at all, as for an invalid first code.
    if (codes.initialCodeSize > kMaxCodeSize) {
        return;
    }
    Decoder(codes, tables, stream, raster).run();
}

}  // namespace

void decodeImage(const LzwCodes& codes, LzwTables& tables, GifStream& stream, Console& console,
                 const ImagePlacement& placement, std::uint8_t background) {
    const int rowCount = RasterWriter::rowsMayBeContiguous(placement) ? RasterWriter::rowsToTheFoot(placement) : 0;
    if (rowCount == 0) {
        // Drawn on are only the pixels the raster may reach, so that the
        // console still knows the rest of the screen to hold the
        // background.
        RasterWriter raster(console.screenMemory(RasterWriter::areaStoredInto(placement)), placement, background);
        // However decoding ends, the raster is told, for the pixels it did
        // not reach and those that wide stores wrote ahead of it.
        struct Finish {
            RasterWriter& raster;
            ~Finish() { raster.finish(); }
        } finish{raster};
        decodeOnto(codes, tables, stream, raster);
        return;
    }
    // The image's rows, down to where the raster passes the foot of the
    // screen, are decoded one after another in the order the raster visits
    // them, where the direct runs go on over row ends as in an image of
    // whole screen rows; then each row is copied to its screen row.
    // Decoding stops at the same pixel and takes the same codes. Drawn on
    // are only the rows the copy reaches.
    RasterWriter rows =
        RasterWriter::contiguousRows(tables.contiguousRows, RasterWriter::widthOf(placement), rowCount);
    // However decoding ends, what it has written reaches the screen.
    struct CopyToScreen {
        Console& console;
        const ImagePlacement& placement;
        std::uint8_t background;
        const RasterWriter& rows;
        const ScreenMemory& pixels;
        ~CopyToScreen() {
            const int reached = rows.offsetReached();
            RasterWriter raster(console.screenMemory(RasterWriter::areaOfFirstPixels(placement, reached)), placement,
                                background);
            raster.emitPixels(pixels.data(), reached);
        }
    } copy{console, placement, background, rows, tables.contiguousRows};
    decodeOnto(codes, tables, stream, rows);
}

}  // namespace foodweb
