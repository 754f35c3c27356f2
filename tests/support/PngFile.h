// Reads a PNG back with libpng's own decoder, keeping what the screenshot
// tests check: the header fields, the palette chunk and the raw pixel bytes.
#pragma once

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace foodweb::test {

struct PngFile {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::vector<png_color> palette;
    std::vector<std::uint8_t> pixels;  // one byte per pixel, row after row (8-bit images)
};

std::optional<PngFile> readPngFile(const std::string& path);

}  // namespace foodweb::test
