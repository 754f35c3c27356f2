// Draws the desktop icons from the title picture (Backdrop.h): a square
// cut around the sun, hills and meadow, scaled to each icon size by area
// averaging in RGB, written as PNG files in the icon theme's layout:
//   make_icons FOLDER    writes FOLDER/NxN/apps/foodweb.png for every size
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Backdrop.h"

namespace {

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The square of the picture the icons show: its full height, at the right
// where the sun stands over the hills.
constexpr int kCutSide = 200;
constexpr int kCutLeft = 320 - kCutSide;

struct Rgb {
    double red = 0, green = 0, blue = 0;
};

using Image = std::vector<std::uint8_t>;  // RGB rows, side * side * 3 bytes

Rgb colourAt(const foodweb::gifencoder::GifPicture& picture, int x, int y) {
    const std::size_t index = picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
    const std::uint8_t* entry = &picture.globalColourMap[3 * index];
    return {double(entry[0]), double(entry[1]), double(entry[2])};
}

// Each icon pixel is the mean of the picture over the square it covers,
// partly covered pixels weighted by the part covered.
Image scaledCut(const foodweb::gifencoder::GifPicture& picture, int side) {
    const double step = double(kCutSide) / side;
    Image image;
    image.reserve(static_cast<std::size_t>(side * side * 3));
    for (int iy = 0; iy < side; ++iy) {
        for (int ix = 0; ix < side; ++ix) {
            const double x0 = ix * step, x1 = x0 + step;
            const double y0 = iy * step, y1 = y0 + step;
            Rgb sum;
            double weight = 0;
            for (int y = int(y0); y < std::min(int(std::ceil(y1)), kCutSide); ++y) {
                const double coverY = std::min(y1, y + 1.0) - std::max(y0, double(y));
                for (int x = int(x0); x < std::min(int(std::ceil(x1)), kCutSide); ++x) {
                    const double cover = coverY * (std::min(x1, x + 1.0) - std::max(x0, double(x)));
                    const Rgb colour = colourAt(picture, kCutLeft + x, y);
                    sum.red += cover * colour.red;
                    sum.green += cover * colour.green;
                    sum.blue += cover * colour.blue;
                    weight += cover;
                }
            }
            for (const double component : {sum.red, sum.green, sum.blue}) {
                image.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(component / weight), 0L, 255L)));
            }
        }
    }
    return image;
}

bool writePng(const std::filesystem::path& path, const Image& image, int side) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp writer = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = writer ? png_create_info_struct(writer) : nullptr;
    bool written = false;
    if (info && setjmp(png_jmpbuf(writer)) == 0) {
        png_init_io(writer, file);
        png_set_IHDR(writer, info, static_cast<png_uint_32>(side), static_cast<png_uint_32>(side), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(writer, info);
        for (int y = 0; y < side; ++y) {
            png_write_row(writer, &image[static_cast<std::size_t>(y * side * 3)]);
        }
        png_write_end(writer, nullptr);
        written = true;
    }
    png_destroy_write_struct(&writer, &info);
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_icons FOLDER\n";
        return 2;
    }
    const foodweb::gifencoder::GifPicture picture = drawBackdrop();
    for (const int side : kIconSizes) {
        const std::string size = std::to_string(side) + "x" + std::to_string(side);
        const std::filesystem::path folder = std::filesystem::path(argv[1]) / size / "apps";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        const std::filesystem::path path = folder / "foodweb.png";
        if (error || !writePng(path, scaledCut(picture, side), side)) {
            std::cerr << "make_icons: cannot write " << path.string() << "\n";
            return 1;
        }
    }
    return 0;
}
