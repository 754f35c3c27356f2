// Writes the loader fuzz target's seed pictures into the folder given on
// the command line: small images that between them take the loader down
// each of its paths (every minimum code size, literal codes above 255,
// tables full and cleared or kept full, interlacing, placements off the
// screen and across its edges, rows whose x wraps round to the left edge,
// with and without a colour map, clear codes inside the data, extension
// blocks, sub-blocks of one byte), so the
// fuzzer starts from well-formed files and mutates them; and files the
// encoder would never write, for the committed robustness corpus: cut
// short, with bad codes, and with odd placements and code sizes.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gif/GifEncoder.h"

namespace {

using foodweb::gifencoder::FullTable;
using foodweb::gifencoder::GifPicture;

std::vector<std::uint8_t> greyMap(int entries) {
    std::vector<std::uint8_t> map;
    for (int i = 0; i < entries; ++i) {
        const auto level = static_cast<std::uint8_t>(i * 255 / (entries - 1));
        map.insert(map.end(), {level, static_cast<std::uint8_t>(255 - level), level});
    }
    return map;
}

GifPicture pattern(int width, int height, int minCodeSize) {
    GifPicture picture;
    picture.width = width;
    picture.height = height;
    picture.minCodeSize = minCodeSize;
    picture.globalColourMap = greyMap(1 << minCodeSize);
    const int colours = 1 << minCodeSize;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.pixels.push_back(static_cast<std::uint8_t>(((x / 3) ^ (y / 2)) % colours));
        }
    }
    return picture;
}

// Literal codes of a minimum code size of 9 to 11, most of them above 255:
// noise, with a run of one of a few codes (17 and 273 among them, of the
// same low byte) one stretch in `runEvery`, so that strings of many
// lengths occur too.
GifPicture wideLiterals(int width, int height, int minCodeSize, int runEvery, unsigned seed) {
    GifPicture picture = pattern(width, height, 8);
    picture.pixels.clear();
    picture.minCodeSize = minCodeSize;
    std::mt19937 random(seed);
    const unsigned codes = 1u << minCodeSize;
    const auto literal = [&] { return static_cast<std::uint16_t>(random() % codes); };
    const std::uint16_t few[] = {literal(), literal(), static_cast<std::uint16_t>(256 + 17), 17};
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    while (picture.literals.size() < count) {
        if (random() % static_cast<unsigned>(runEvery) == 0) {
            picture.literals.insert(picture.literals.end(), 1 + random() % 12, few[random() % 4]);
        } else {
            picture.literals.push_back(literal());
        }
    }
    picture.literals.resize(count);
    return picture;
}

// Rows whose x wraps: from `left` off the right edge, round the 16-bit
// wrap, then from column 0 up to `right` - 1 (all 65536 columns for a
// right equal to left). The columns on the screen show a motif before the
// edge and pieces of it after the wrap; those off the screen are 0, the
// background, in long strings. So strings cross the right edge and come
// back after the wrap, and the files stay small.
GifPicture wrappedRows(int left, int right, int height, int minCodeSize, unsigned seed) {
    GifPicture picture = pattern(1, 1, minCodeSize);
    picture.left = left;
    picture.width = 65536 - left + right;
    picture.height = height;
    picture.pixels.clear();
    std::mt19937 random(seed);
    std::vector<std::uint8_t> motif(static_cast<std::size_t>(320 - left));
    for (auto& pixel : motif) {
        pixel = static_cast<std::uint8_t>(random() % (1u << minCodeSize));
    }
    for (int row = 0; row < height; ++row) {
        picture.pixels.insert(picture.pixels.end(), motif.begin(), motif.end());
        picture.pixels.insert(picture.pixels.end(), 65536 - 320, 0);
        for (int x = 0; x < right; ++x) {
            picture.pixels.push_back(x % 16 < 8 ? motif[static_cast<std::size_t>(x) % motif.size()] : 0);
        }
    }
    return picture;
}

// Rows from 300 round the wrap to 79 (width 65316), minCodeSize 2,
// background 0, the first row above the screen, read as chosen strings.
// Row 0 ends in nine 1s at 310-318 and a 2 at 319, so that the entry of
// 1^9 2 stands at 310-319. Row 1 has that entry from 311 on, over the edge,
// and 0s after it off the screen: the entry of 1^9 2 0 then made would
// stand at row 0's 310-319 and row 1's column 0, which still shows the
// background 0 but is written only after the wrap, with 3. Later in row 1
// the string 1^9 2 0 comes whole, at 5-15, and must end in 0.
std::vector<std::uint8_t> wrappedEntryOverTheEdge() {
    constexpr int kOffTheScreen = 65536 - 320;  // columns 320 round to -1
    constexpr int kWidth = 65316;
    foodweb::gifencoder::LzwStringWriter strings(2);
    const auto ones = [](std::size_t count) { return std::vector<std::uint16_t>(count, 1); };
    // Row -1: runs of 1 from one to nine long, then 0s.
    for (std::size_t length = 1; length <= 9; ++length) {
        strings.put(ones(length));
    }
    strings.putRun(0, kWidth - 45);
    // Row 0.
    strings.putRun(3, 10);
    strings.put(ones(9));
    strings.put({2});
    strings.putRun(0, kOffTheScreen);
    strings.putRun(3, 80);
    // Row 1.
    strings.putRun(3, 11);
    std::vector<std::uint16_t> onesThenTwo = ones(9);
    onesThenTwo.push_back(2);
    strings.put(onesThenTwo);
    strings.putRun(0, kOffTheScreen - 1);
    strings.putRun(3, 5);
    std::vector<std::uint16_t> onesTwoZero = onesThenTwo;
    onesTwoZero.push_back(0);
    strings.put(onesTwoZero);
    strings.putRun(3, 80 - 16);
    // Row 2: 0s.
    strings.putRun(0, 3 * std::size_t{kWidth} - strings.literals().size());

    GifPicture picture = pattern(1, 1, 2);
    picture.globalColourMap.clear();
    picture.left = 300;
    picture.top = 65535;  // -1
    picture.width = kWidth;
    picture.height = 3;
    picture.pixels.clear();
    picture.literals = strings.literals();
    std::vector<std::uint8_t> file = foodweb::gifencoder::encodeGif(picture);
    file.resize(13 + 10 + 1);  // the header, the descriptor, the minimum code size
    const std::vector<std::uint8_t> blocks = foodweb::gifencoder::toSubBlocks(strings.finish());
    file.insert(file.end(), blocks.begin(), blocks.end());
    file.push_back(foodweb::gifencoder::kGifTrailer);
    return file;
}

void write(const std::filesystem::path& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
    if (!foodweb::gifencoder::writeGifFile(folder / name, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
        std::exit(1);
    }
}

// The encoded file with an extension block put in front of its image.
std::vector<std::uint8_t> withExtension(std::vector<std::uint8_t> file, std::size_t mapBytes) {
    const std::vector<std::uint8_t> extension = {0x21, 0xF9, 4, 1, 2, 3, 4, 0, 0x21, 0xFE, 0};
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(13 + mapBytes), extension.begin(), extension.end());
    return file;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    using foodweb::gifencoder::encodeGif;

    for (int minCodeSize = 2; minCodeSize <= 8; ++minCodeSize) {
        write(folder, "codes" + std::to_string(minCodeSize) + ".gif", encodeGif(pattern(24, 10, minCodeSize)));
    }
    // Literal codes above 255: never a full table, a full one cleared, one
    // kept full; and interlaced.
    for (int minCodeSize = 9; minCodeSize <= 11; ++minCodeSize) {
        const std::string size = std::to_string(minCodeSize);
        write(folder, "literals" + size + ".gif", encodeGif(wideLiterals(40, 24, minCodeSize, 3, 1)));
        GifPicture full = wideLiterals(320, 20, minCodeSize, 9, 2);
        write(folder, "literals" + size + "-table-cleared.gif", encodeGif(full));
        full.fullTable = FullTable::Kept;
        write(folder, "literals" + size + "-table-kept.gif", encodeGif(full));
    }
    GifPicture interlacedLiterals = wideLiterals(30, 21, 10, 3, 3);
    interlacedLiterals.interlaced = true;
    write(folder, "literals10-interlaced.gif", encodeGif(interlacedLiterals));

    // Rows whose x wraps round to the left edge.
    write(folder, "wrapped-rows.gif", encodeGif(wrappedRows(300, 80, 3, 2, 1)));
    write(folder, "wrapped-rows-right-5.gif", encodeGif(wrappedRows(310, 5, 4, 4, 2)));
    write(folder, "wrapped-rows-width-0.gif", encodeGif(wrappedRows(160, 160, 2, 3, 3)));
    write(folder, "wrapped-rows-entry-over-the-edge.gif", wrappedEntryOverTheEdge());
    GifPicture wrappedInterlaced = wrappedRows(250, 100, 9, 2, 4);
    wrappedInterlaced.interlaced = true;
    write(folder, "wrapped-rows-interlaced.gif", encodeGif(wrappedInterlaced));

    GifPicture interlaced = pattern(16, 21, 4);
    interlaced.interlaced = true;
    write(folder, "interlaced.gif", encodeGif(interlaced));

    GifPicture edge = pattern(40, 30, 3);
    edge.left = 300;
    edge.top = 185;
    write(folder, "over-the-edge.gif", encodeGif(edge));

    GifPicture negative = pattern(20, 12, 3);
    negative.left = 65530;  // -6 as a 16-bit field
    negative.top = 65534;
    write(folder, "negative-place.gif", encodeGif(negative));

    GifPicture noMap = pattern(12, 6, 1 + 1);
    noMap.globalColourMap.clear();
    write(folder, "no-map.gif", encodeGif(noMap));

    GifPicture clears = pattern(64, 32, 5);
    clears.clearEvery = 7;
    write(folder, "clears.gif", encodeGif(clears));

    GifPicture full = pattern(320, 200, 8);
    for (std::size_t i = 0; i < full.pixels.size(); ++i) {
        full.pixels[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);  // fills the table
    }
    write(folder, "table-full.gif", encodeGif(full));

    const GifPicture small = pattern(8, 4, 2);
    write(folder, "extension.gif", withExtension(encodeGif(small), small.globalColourMap.size()));

    const std::vector<std::uint8_t> data = foodweb::gifencoder::compressLzw(small.pixels, 2);
    std::vector<std::uint8_t> oneByteBlocks = encodeGif(small);
    const std::size_t dataStart = 13 + small.globalColourMap.size() + 10 + 1;
    oneByteBlocks.resize(dataStart);
    const std::vector<std::uint8_t> blocks = foodweb::gifencoder::toSubBlocks(data, 1);
    oneByteBlocks.insert(oneByteBlocks.end(), blocks.begin(), blocks.end());
    oneByteBlocks.push_back(foodweb::gifencoder::kGifTrailer);
    write(folder, "one-byte-blocks.gif", oneByteBlocks);

    // Cut short: inside the header, the colour map, the image descriptor,
    // and at several places in the image data.
    const std::vector<std::uint8_t> whole = encodeGif(clears);
    for (const std::size_t length : {std::size_t{4}, std::size_t{11}, std::size_t{40}, 13 + clears.globalColourMap.size() + 5,
                                     whole.size() / 2, whole.size() - 3}) {
        write(folder, "cut-" + std::to_string(length) + ".gif",
              std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
    }

    // Bad codes (minimum code size 2: clear 4, end 5, table codes from 6),
    // in a 16x4 image at (3, 2).
    GifPicture frame = pattern(16, 4, 2);
    frame.left = 3;
    frame.top = 2;
    const std::size_t codesStart = 13 + frame.globalColourMap.size() + 10 + 1;
    const auto withCodes = [&](const std::vector<std::pair<int, int>>& codes) {
        foodweb::gifencoder::CodePacker packer;
        for (const auto& [code, width] : codes) {
            packer.put(code, width);
        }
        std::vector<std::uint8_t> file = encodeGif(frame);
        file.resize(codesStart);
        const std::vector<std::uint8_t> blocks = foodweb::gifencoder::toSubBlocks(packer.bytes());
        file.insert(file.end(), blocks.begin(), blocks.end());
        file.push_back(foodweb::gifencoder::kGifTrailer);
        return file;
    };
    // A code beyond the next free one stops decoding part way.
    write(folder, "code-too-big.gif", withCodes({{4, 3}, {1, 3}, {2, 3}, {7, 3}, {1, 3}, {5, 3}}));
    // No clear code first.
    write(folder, "no-first-clear.gif", withCodes({{1, 3}, {6, 3}, {2, 3}, {8, 4}, {5, 4}}));
    // A table code right after a clear code: chains that loop back.
    write(folder, "chain-loop.gif", withCodes({{4, 3}, {7, 3}, {6, 3}, {6, 3}, {8, 4}, {9, 4}, {5, 4}}));
    // Clear codes after clear codes, and an end code right after one.
    write(folder, "clears-then-end.gif", withCodes({{4, 3}, {4, 3}, {3, 3}, {4, 3}, {5, 3}}));
    // Data that ends without an end code.
    write(folder, "no-end-code.gif", withCodes({{4, 3}, {1, 3}, {2, 3}, {6, 3}}));

    // Odd placements and sizes.
    const auto placed = [&](int left, int top, int width, int height, bool isInterlaced) {
        GifPicture picture = pattern(width, height, 4);
        picture.left = left;
        picture.top = top;
        picture.interlaced = isInterlaced;
        return encodeGif(picture);
    };
    write(folder, "full-width-taller.gif", placed(0, 0, 320, 230, false));
    write(folder, "full-width-taller-interlaced.gif", placed(0, 0, 320, 230, true));
    write(folder, "wider-than-screen.gif", placed(-20, 30, 400, 5, true));
    write(folder, "top-32767.gif", placed(4, 32767, 3, 4, false));
    write(folder, "below-screen.gif", placed(4, 200, 30, 3, false));
    write(folder, "narrow-interlaced.gif", placed(315, 190, 3, 20, true));

    // Minimum code sizes the table cannot take, and one that overflows.
    for (const int minCodeSize : {12, 14, 15}) {
        std::vector<std::uint8_t> file = encodeGif(small);
        file[13 + small.globalColourMap.size() + 10] = static_cast<std::uint8_t>(minCodeSize);
        write(folder, "min-code-size-" + std::to_string(minCodeSize) + ".gif", file);
    }
    return 0;
}
