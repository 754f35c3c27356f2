/*
 * Rewrites the first image of a GIF file in memory, either by recoding its LZW data or by changing
 * two fields of its image descriptor. Both ways start from the descriptor's offset and build a
 * copy, so the input stays as it was. Recoding runs two code counters side by side, one for the
 * codes read and one for the codes written, and holds only while both take the same steps as the
 * decoder.
 */
#include "LoaderMutations.h"

namespace foodweb::fuzzing {

namespace {

constexpr std::uint8_t kImageSeparator = 0x2C;
constexpr std::uint8_t kExtensionIntroducer = 0x21;
constexpr std::size_t kDescriptorBytes = 10;  // separator, left, top, width, height, flags
constexpr int kTableSize = 4096;
constexpr int kMaxCodeSize = 12;

int wordAt(const FileBytes& file, std::size_t at) { return file[at] | file[at + 1] << 8; }
// Stores only the low 16 bits, low byte first, so withWrappedRows can pass 65536 and get a width
// field of 0.
void putWordAt(FileBytes& file, std::size_t at, int value) {
    file[at] = static_cast<std::uint8_t>(value & 0xFF);
    file[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Codes read least significant bit first from the data's bytes.
class BitReader {
public:
    explicit BitReader(const FileBytes& bytes) : bytes_(bytes) {}
    // Whole bytes go in above the bits still waiting until there are enough for the code. At most
    // 11 bits wait when a byte comes in, so a 12-bit code needs no more than 19 of the 32. When
    // the bytes run out, a partial code is not returned.
    std::optional<int> read(int width) {
        while (count_ < width) {
            if (next_ == bytes_.size()) {
                return std::nullopt;
            }
            bits_ |= std::uint32_t{bytes_[next_++]} << count_;
            count_ += 8;
        }
        const int code = static_cast<int>(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        count_ -= width;
        return code;
    }

private:
    const FileBytes& bytes_;
    std::size_t next_ = 0;
    std::uint32_t bits_ = 0;
    int count_ = 0;
};

class BitWriter {
public:
    void put(int code, int width) {
        bits_ |= static_cast<std::uint32_t>(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void flush() {
        if (count_ > 0) {
            bytes.push_back(static_cast<std::uint8_t>(bits_ & 0xFF));
        }
        bits_ = 0;
        count_ = 0;
    }
    FileBytes bytes;

private:
    std::uint32_t bits_ = 0;
    int count_ = 0;
};

// The decoder's code space for a minimum code size: the next free code and
// the width it reads codes with.
struct CodeSpace {
    explicit CodeSpace(int minCodeSize) : clearCode(1 << minCodeSize), minCodeSize(minCodeSize) { reset(); }
    void reset() {
        nextFree = clearCode + 2;
        width = minCodeSize + 1;
    }
    void makeEntry() {
        if (nextFree < kTableSize) {
            ++nextFree;
            // The width grows as soon as the next free code no longer fits: at 3 bits, going from
            // 7 to 8 makes it 4. At 12 bits it stays, and a full table makes no more entries until
            // reset().
            if (nextFree > (1 << width) - 1 && width < kMaxCodeSize) {
                ++width;
            }
        }
    }
    int clearCode;
    int minCodeSize;
    int nextFree = 0;
    int width = 0;
};

}  // namespace

std::optional<std::size_t> imageDescriptorAt(const FileBytes& file) {
    constexpr std::size_t kHeaderBytes = 13;
    if (file.size() < kHeaderBytes) {
        return std::nullopt;
    }
    const std::uint8_t flags = file[10];
    std::size_t at = kHeaderBytes + ((flags & 0x80) != 0 ? 3u << ((flags & 7) + 1) : 0u);
    while (at < file.size() && file[at] == kExtensionIntroducer) {
        at += 2;  // the introducer and the label
        while (at < file.size() && file[at] != 0) {
            at += file[at] + 1u;
        }
        ++at;
    }
    // The extra byte is the minimum code size after the descriptor, which liftedToMinCodeSize
    // reads without a check of its own. A cut extension block can leave the offset beyond the end,
    // and this test catches that too.
    if (at + kDescriptorBytes + 1 > file.size() || file[at] != kImageSeparator) {
        return std::nullopt;
    }
    return at;
}

std::optional<FileBytes> liftedToMinCodeSize(const FileBytes& file, int toMinCodeSize, std::minstd_rand& random) {
    const std::optional<std::size_t> descriptor = imageDescriptorAt(file);
    if (!descriptor) {
        return std::nullopt;
    }
    const std::size_t codeSizeAt = *descriptor + kDescriptorBytes;
    const int fromMinCodeSize = file[codeSizeAt];
    if (fromMinCodeSize < 2 || fromMinCodeSize >= toMinCodeSize || toMinCodeSize > kMaxCodeSize - 1) {
        return std::nullopt;
    }
    // The data's bytes out of their sub-blocks, and where its terminator ends.
    FileBytes data;
    std::size_t at = codeSizeAt + 1;
    while (at < file.size() && file[at] != 0) {
        // A length byte may promise more than the file holds; the block is then cut at the file's
        // end.
        const std::size_t end = std::min(file.size(), at + 1 + file[at]);
        data.insert(data.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 1), file.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    const std::size_t afterData = std::min(file.size(), at + 1);

    CodeSpace from(fromMinCodeSize);
    CodeSpace to(toMinCodeSize);
    // Added to clear, end and table codes alike: from size 2 to 10 the clear code goes from 4 to
    // 1024, so the shift is 1020 and the first table code, 6, becomes 1026.
    const int shift = to.clearCode - from.clearCode;
    const unsigned highValues = 1u << (toMinCodeSize - 8);
    BitReader reader(data);
    BitWriter writer;
    // False at the start although no code came before: without a leading clear code the reference
    // decoder makes an entry for the first code too.
    bool afterClear = false;
    for (;;) {
        const std::optional<int> read = reader.read(from.width);
        if (!read) {
            writer.put(to.clearCode + 1, to.width);
            break;
        }
        const int code = *read;
        if (code < from.clearCode) {
            // The pixel stays; a quarter of the literals stay below 256.
            const unsigned high = random() % 4 == 0 ? 0 : static_cast<unsigned>(random() % highValues);
            // At a size of 10 the high part is 0 to 3, so pixel 17 with a high part of 3 becomes
            // 785, still below the clear code 1024.
            writer.put(static_cast<int>((static_cast<unsigned>(code) & 0xFF) | high << 8), to.width);
        } else {
            writer.put(code + shift, to.width);
        }
        if (code == from.clearCode) {
            from.reset();
            to.reset();
            afterClear = true;
            continue;
        }
        if (code == from.clearCode + 1 || (!afterClear && code > from.nextFree)) {
            break;  // the end code, or an invalid code: decoding stops
        }
        // The first code after a clear has no code before it to build an entry from.
        if (!afterClear) {
            if (to.nextFree == kTableSize && from.nextFree < kTableSize) {
                // The wider table is full where the narrower one makes an
                // entry: the codes after this one would mean other strings.
                writer.put(to.clearCode + 1, to.width);
                break;
            }
            from.makeEntry();
            to.makeEntry();
        }
        afterClear = false;
    }
    writer.flush();

    FileBytes lifted(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(codeSizeAt));
    lifted.push_back(static_cast<std::uint8_t>(toMinCodeSize));
    for (std::size_t done = 0; done < writer.bytes.size();) {
        const std::size_t count = std::min<std::size_t>(255, writer.bytes.size() - done);
        lifted.push_back(static_cast<std::uint8_t>(count));
        lifted.insert(lifted.end(), writer.bytes.begin() + static_cast<std::ptrdiff_t>(done),
                      writer.bytes.begin() + static_cast<std::ptrdiff_t>(done + count));
        done += count;
    }
    lifted.push_back(0);
    lifted.insert(lifted.end(), file.begin() + static_cast<std::ptrdiff_t>(afterData), file.end());
    return lifted;
}

std::optional<FileBytes> withWrappedRows(const FileBytes& file, std::minstd_rand& random) {
    const std::optional<std::size_t> descriptor = imageDescriptorAt(file);
    if (!descriptor) {
        return std::nullopt;
    }
    constexpr int kScreenColumns = 320;
    FileBytes wrapped = file;
    int left = wordAt(wrapped, *descriptor + 1);
    // A left of 0 would also leave no range to draw right from, as the modulus below would be 0.
    if (left == 0 || left >= kScreenColumns) {
        left = 1 + static_cast<int>(random() % (kScreenColumns - 1));
        putWordAt(wrapped, *descriptor + 1, left);
    }
    // right from 1 up to left, so that the row comes back onto the screen:
    // a width of 65536 - left + right, 0 for a right equal to left.
    const int right = 1 + static_cast<int>(random() % static_cast<unsigned>(left));
    // With left 300 and right 80 the width is 65316, and 300 + 65316 is 80 in 16 bits.
    putWordAt(wrapped, *descriptor + 5, 65536 - left + right);
    return wrapped;
}

}  // namespace foodweb::fuzzing
