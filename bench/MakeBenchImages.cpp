// Draws the decoder benchmark's pictures with our own GIF87a encoder and
// writes them into the folder given on the command line. Four fill the
// 320x200 screen:
//
//   photo.gif  smooth colour fields with a fine grain, like a photograph
//              reduced to 256 colours: short strings, a table that fills
//   noise.gif  every pixel drawn at random: the longest codes, the least
//              compression, clear codes every 4093 pixels or so
//   flat.gif   one colour: strings that grow by a pixel per code
//   scene.gif  a drawn landscape of flat shapes and straight edges: long
//              strings, as in the title picture
//
// The rest are small or narrow pictures placed inside the screen, where a
// load's fixed costs weigh most and strings run over image row ends:
//
//   photo-interlaced.gif  photo.gif stored in the four interlace passes
//   icon-32x32.gif        a piece of the photo, 32x32
//   photo-36x28.gif, photo-36x28-interlaced.gif
//                         a piece of the photo, 36x28, plain and interlaced
//   scene-90x112.gif      a piece of the scene, 90x112
//   photo-100x100.gif     a piece of the photo, 100x100
//   scene-268x86.gif      a piece of the scene, 268x86
//
// The pictures are the same on every run (a fixed pseudo-random sequence);
// the committed files in bench/data were made by this program.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gif/GifEncoder.h"

namespace {

using foodweb::gifencoder::GifPicture;

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A small fixed pseudo-random sequence (xorshift), so the files never change.
class Random {
public:
    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    std::uint32_t state_ = 0x9E3779B9u;
};

// 256 colours: a 6 x 7 x 6 colour cube with a grey ramp in the rest.
std::vector<std::uint8_t> cubeColourMap() {
    std::vector<std::uint8_t> map;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 7; ++g) {
            for (int b = 0; b < 6; ++b) {
                map.insert(map.end(), {static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 42),
                                       static_cast<std::uint8_t>(b * 51)});
            }
        }
    }
    for (int grey = 252; grey < 256; ++grey) {
        const auto level = static_cast<std::uint8_t>((grey - 252) * 85);
        map.insert(map.end(), {level, level, level});
    }
    return map;
}

std::uint8_t cubeIndex(int r, int g, int b) { return static_cast<std::uint8_t>((r * 7 + g) * 6 + b); }

GifPicture blankPicture() {
    GifPicture picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.pixels.assign(kWidth * kHeight, 0);
    picture.globalColourMap = cubeColourMap();
    return picture;
}

GifPicture photo() {
    GifPicture picture = blankPicture();
    Random random;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Slowly varying light with a grain of about one colour step.
            const double red = 2.5 + 2.0 * std::sin(x / 37.0) * std::cos(y / 23.0);
            const double green = 3.0 + 2.5 * std::sin((x + y) / 51.0);
            const double blue = 2.5 + 2.0 * std::cos(x / 19.0 - y / 41.0);
            const double grain = (random.next() % 1000) / 1000.0 - 0.5;
            const auto level = [grain](double value, int steps) {
                return std::clamp(static_cast<int>(std::lround(value + grain)), 0, steps - 1);
            };
            picture.pixels[static_cast<std::size_t>(y * kWidth + x)] =
                cubeIndex(level(red, 6), level(green, 7), level(blue, 6));
        }
    }
    return picture;
}

GifPicture noise() {
    GifPicture picture = blankPicture();
    Random random;
    for (std::uint8_t& pixel : picture.pixels) {
        pixel = static_cast<std::uint8_t>(random.next() >> 24);
    }
    return picture;
}

GifPicture flat() {
    GifPicture picture = blankPicture();
    picture.pixels.assign(kWidth * kHeight, cubeIndex(1, 3, 5));
    return picture;
}

GifPicture scene() {
    GifPicture picture = blankPicture();
    const auto put = [&picture](int x, int y, std::uint8_t colour) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
            picture.pixels[static_cast<std::size_t>(y * kWidth + x)] = colour;
        }
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Sky in bands growing lighter towards the horizon, then grass.
            const std::uint8_t sky = cubeIndex(1 + y / 40, 3 + y / 40, 5);
            put(x, y, y < 130 ? sky : cubeIndex(0, 4 + (y - 130) / 35, 1));
        }
    }
    for (int y = 10; y < 60; ++y) {  // the sun
        for (int x = 240; x < 290; ++x) {
            if ((x - 265) * (x - 265) + (y - 35) * (y - 35) < 22 * 22) {
                put(x, y, cubeIndex(5, 6, 1));
            }
        }
    }
    for (int hill = 0; hill < 3; ++hill) {  // hills behind the grass
        for (int x = 0; x < kWidth; ++x) {
            const int height = 25 - std::abs(x - 60 - hill * 110) / 4;
            for (int y = 130 - height; y < 130; ++y) {
                put(x, y, cubeIndex(1, 3 + hill % 2, 1));
            }
        }
    }
    for (int tree = 0; tree < 7; ++tree) {  // trees: trunk and crown
        const int base = 20 + tree * 45;
        for (int y = 120; y < 150; ++y) {
            for (int x = base; x < base + 5; ++x) {
                put(x, y, cubeIndex(2, 1, 0));
            }
        }
        for (int y = 95; y < 125; ++y) {
            for (int x = base - 12; x < base + 17; ++x) {
                if (std::abs(x - base - 2) + std::abs(y - 110) < 16) {
                    put(x, y, cubeIndex(0, 2 + tree % 3, 0));
                }
            }
        }
    }
    for (int y = 150; y < 190; ++y) {  // a fence across the front
        for (int x = 0; x < kWidth; ++x) {
            if (x % 16 < 3 || y == 160 || y == 175) {
                put(x, y, cubeIndex(4, 3, 2));
            }
        }
    }
    return picture;
}

// The piece of `whole` (a 320x200 picture) from (x, y), `width` by
// `height`, placed at the same position on the screen.
GifPicture piece(const GifPicture& whole, int x, int y, int width, int height) {
    GifPicture picture = whole;
    picture.left = x;
    picture.top = y;
    picture.width = width;
    picture.height = height;
    picture.pixels.clear();
    for (int row = y; row < y + height; ++row) {
        const auto start = whole.pixels.begin() + row * kWidth + x;
        picture.pixels.insert(picture.pixels.end(), start, start + width);
    }
    return picture;
}

GifPicture interlaced(GifPicture picture) {
    picture.interlaced = true;
    return picture;
}

void write(const std::filesystem::path& path, const GifPicture& picture) {
    const std::vector<std::uint8_t> bytes = foodweb::gifencoder::encodeGif(picture);
    if (!foodweb::gifencoder::writeGifFile(path, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    write(folder / "photo.gif", photo());
    write(folder / "noise.gif", noise());
    write(folder / "flat.gif", flat());
    write(folder / "scene.gif", scene());
    const GifPicture photoPicture = photo();
    const GifPicture scenePicture = scene();
    write(folder / "photo-interlaced.gif", interlaced(photoPicture));
    write(folder / "icon-32x32.gif", piece(photoPicture, 144, 84, 32, 32));
    write(folder / "photo-36x28.gif", piece(photoPicture, 20, 30, 36, 28));
    write(folder / "photo-36x28-interlaced.gif", interlaced(piece(photoPicture, 20, 30, 36, 28)));
    write(folder / "scene-90x112.gif", piece(scenePicture, 200, 80, 90, 112));
    write(folder / "photo-100x100.gif", piece(photoPicture, 110, 50, 100, 100));
    write(folder / "scene-268x86.gif", piece(scenePicture, 26, 100, 268, 86));
    // One pixel: a load that is next to nothing but its fixed costs.
    write(folder / "pixel-1x1.gif", piece(photoPicture, 160, 100, 1, 1));
    return 0;
}
