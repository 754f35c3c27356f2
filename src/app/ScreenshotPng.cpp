#include "app/ScreenshotPng.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace foodweb {

bool writeScreenshotPng(const std::string& path, const ScreenMemory& pixels, const Palette& palette,
                        std::string& error) {
    std::array<png_byte, 3 * 256> colourMap{};
    for (std::size_t index = 0; index < palette.size(); ++index) {
        colourMap[3 * index] = expandComponent(palette[index].red);
        colourMap[3 * index + 1] = expandComponent(palette[index].green);
        colourMap[3 * index + 2] = expandComponent(palette[index].blue);
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kScreenWidth;
    image.height = kScreenHeight;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(palette.size());
    const bool written = png_image_write_to_stdio(&image, file, 0, pixels.data(), kScreenWidth,
                                                  colourMap.data()) != 0;
    const bool closed = std::fclose(file) == 0;
    if (!written) {
        error = path + ": " + image.message;
    } else if (!closed) {
        error = path + ": " + std::strerror(errno);
    }
    return written && closed;
}

}  // namespace foodweb
