/*
 * Decodes a PNG through libpng into one flat buffer, then copies the result into the vectors of a
 * PngFile. The work is split so that the function libpng may jump within holds only plain data,
 * while readPngFile owns the file and the buffer. A file that does not open, a libpng error, an
 * image over the side limit or rows that are not one byte per pixel all end as nullopt.
 */
#include "support/PngFile.h"

#include <memory>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace foodweb::test {
namespace {

constexpr png_uint_32 kMaxSide = 1024;

// Plain data only: libpng reports errors by longjmp, which must not skip
// any destructor.
struct RawPng {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colourType;
    int paletteSize;
    png_color palette[256];
    png_byte pixels[kMaxSide * kMaxSide];
};

bool decode(std::FILE* file, RawPng* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // libpng comes back here on an error in the calls below, so both structs are freed before
    // giving up.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->bitDepth = png_get_bit_depth(png, info);
    out->colourType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    out->paletteSize = 0;
    if (png_get_PLTE(png, info, &palette, &out->paletteSize) != 0) {
        std::memcpy(out->palette, palette, sizeof(png_color) * static_cast<unsigned>(out->paletteSize));
    }
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    // Checked before a row is read, because the buffer holds at most 1024 rows of 1024 bytes. A
    // 320-pixel palette image at 8 bits has 320-byte rows and passes; 8-bit RGB needs 960 and is
    // refused.
    if (out->width > kMaxSide || out->height > kMaxSide || rowBytes != out->width) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (png_uint_32 row = 0; row < out->height; ++row) {
        png_read_row(png, out->pixels + row * out->width, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

std::optional<PngFile> readPngFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return std::nullopt;
    }
    // Over a megabyte, so it lives on the heap.
    auto raw = std::make_unique<RawPng>();
    const bool decoded = decode(file, raw.get());
    std::fclose(file);
    if (!decoded) {
        return std::nullopt;
    }
    PngFile png;
    png.width = raw->width;
    png.height = raw->height;
    png.bitDepth = raw->bitDepth;
    png.colourType = raw->colourType;
    png.palette.assign(raw->palette, raw->palette + raw->paletteSize);
    png.pixels.assign(raw->pixels, raw->pixels + raw->width * raw->height);
    return png;
}

}  // namespace foodweb::test
