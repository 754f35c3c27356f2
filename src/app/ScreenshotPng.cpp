/*
 * Encodes a frame in memory with libpng's simplified API and leaves the disk to the output-file
 * functions. Both writers encode before they call those, so a frame that cannot be encoded throws
 * with no file touched.
 */
#include "app/ScreenshotPng.h"

#include <png.h>

#include <new>

#include "app/OutputFile.h"

namespace foodweb {

std::string screenshotPng(const ScreenMemory& pixels, const Palette& palette) {
    // Three bytes an entry: palette entry 5 fills bytes 15, 16 and 17.
    std::array<png_byte, 3 * 256> colourMap{};
    for (std::size_t index = 0; index < palette.size(); ++index) {
        colourMap[3 * index] = expandComponent(palette[index].red);
        colourMap[3 * index + 1] = expandComponent(palette[index].green);
        colourMap[3 * index + 2] = expandComponent(palette[index].blue);
    }
    // Zeroed because libpng expects its opaque pointer null and the fields not set below at 0.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(palette.size());
    // The first call measures, the second writes; into memory, libpng
    // fails only for want of it.
    png_alloc_size_t size = 0;
    // With a null buffer libpng only stores the size needed in `size`. The stride is kScreenWidth,
    // as a pixel is one byte and rows have no padding.
    if (png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), kScreenWidth, colourMap.data()) == 0) {
        throw std::bad_alloc();
    }
    std::string bytes(size, '\0');
    if (png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), kScreenWidth,
                                  colourMap.data()) == 0) {
        throw std::bad_alloc();
    }
    // The second call sets `size` to the bytes really written; cutting to it keeps stray zero
    // bytes off the end.
    bytes.resize(size);
    return bytes;
}

bool writeScreenshotPng(const std::string& path, const ScreenMemory& pixels, const Palette& palette,
                        std::string& error) {
    return writeFileAtomically(path, screenshotPng(pixels, palette), error);
}

bool writeNumberedScreenshotPng(std::string_view stem, const ScreenMemory& pixels, const Palette& palette,
                                std::string& name, std::string& error) {
    return writeNumberedFile(stem, ".png", screenshotPng(pixels, palette), name, error);
}

}  // namespace foodweb
