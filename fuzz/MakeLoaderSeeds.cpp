// Writes the loader fuzz target's seed pictures into the folder given on
// the command line: small images that between them take the loader down
// each of its paths (every minimum code size, interlacing, placements off
// the screen and across its edges, with and without a colour map, clear
// codes inside the data, extension blocks, sub-blocks of one byte), so the
// fuzzer starts from well-formed files and mutates them; and files the
// encoder would never write, for the committed robustness corpus: cut
// short, with bad codes, and with odd placements and code sizes.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gif/GifEncoder.h"

namespace {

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
