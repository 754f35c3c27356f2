// Writes the loader fuzz target's seed pictures into the folder given on
// the command line: small images that between them take the loader down
// each of its paths (every minimum code size, interlacing, placements off
// the screen and across its edges, with and without a colour map, clear
// codes inside the data, extension blocks, sub-blocks of one byte), so the
// fuzzer starts from well-formed files and mutates them.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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
    oneByteBlocks.push_back(0x3B);
    write(folder, "one-byte-blocks.gif", oneByteBlocks);
    return 0;
}
