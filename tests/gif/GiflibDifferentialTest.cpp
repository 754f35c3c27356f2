// The decoder against giflib as an oracle: images made by our encoder and
// by giflib's encoder, of random sizes up to 640x480, random placements,
// interlaced or not, with minimum code sizes 2 to 8. Inside the screen the
// loader must show exactly the pixels giflib decodes, and the background
// fill everywhere else.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "gif/GifEncoder.h"
#include "GifTestSupport.h"

namespace foodweb::giftest {
namespace {

using gifencoder::GifPicture;

// The four interlace passes: first stored row and row distance.
constexpr int kPasses[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

// Image rows in the order they are stored.
std::vector<int> storedRowOrder(int height, bool interlaced) {
    // A stored image is one pass at step 1 or four interlace passes. With height 10, interlaced,
    // the result is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9. A pass whose first row is not below the height
    // adds nothing, so very low images need no special case.
    std::vector<int> rows;
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        const int first = interlaced ? kPasses[pass][0] : 0;
        const int step = interlaced ? kPasses[pass][1] : 1;
        for (int row = first; row < height; row += step) {
            rows.push_back(row);
        }
    }
    return rows;
}

// The read position giflib carries in UserData. It only points at the file's bytes, so they must
// outlive the GifFileType.
struct MemoryReader {
    const Bytes* bytes;
    std::size_t pos = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* out, int count) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    // pos never exceeds the size, so the subtraction cannot wrap. At the end of the data the count
    // returned falls short of the one asked for, which giflib takes as a read error.
    const std::size_t n = std::min(static_cast<std::size_t>(count), reader->bytes->size() - reader->pos);
    std::copy_n(reader->bytes->data() + reader->pos, n, out);
    reader->pos += n;
    return static_cast<int>(n);
}

int writeToMemory(GifFileType* gif, const GifByteType* data, int count) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + count);
    return count;
}

// left and top are kept as giflib reads them, as unsigned 16-bit values: a picture at column -20
// has left 65516 here, and expectedScreen does the wrapping.
struct OracleImage {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool interlaced = false;
    int background = 0;
    Bytes pixels;  // row by row, in display order
};

// The first image of a file as giflib decodes it.
OracleImage decodeWithGiflib(const Bytes& file) {
    MemoryReader reader{&file};
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, readFromMemory, &error);
    if (gif == nullptr) {
        throw std::runtime_error("giflib cannot open the file: " + std::to_string(error));
    }
    OracleImage image;
    image.background = gif->SBackGroundColor;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    bool found = false;
    // found is tested first, so nothing after the first image is read.
    while (!found && DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            DGifGetExtension(gif, &code, &block);
            // An extension's sub-blocks have to be read up to the null block before giflib can
            // read the next record type.
            while (block != nullptr) {
                DGifGetExtensionNext(gif, &block);
            }
        } else if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) != GIF_OK) {
                // Leaves found false, so the handle is closed below and the "found no image" error
                // is thrown.
                break;
            }
            image.left = gif->Image.Left;
            image.top = gif->Image.Top;
            image.width = gif->Image.Width;
            image.height = gif->Image.Height;
            image.interlaced = gif->Image.Interlace;
            // Given its full size beforehand, because the rows of an interlaced image are not
            // filled from top to bottom.
            image.pixels.assign(static_cast<std::size_t>(image.width * image.height), 0);
            for (const int row : storedRowOrder(image.height, image.interlaced)) {
                // giflib hands out lines in stored order and does not undo the interlacing;
                // writing each one at its own display row does that here.
                if (DGifGetLine(gif, image.pixels.data() + static_cast<std::ptrdiff_t>(row) * image.width, image.width) != GIF_OK) {
                    DGifCloseFile(gif, &error);
                    throw std::runtime_error("giflib cannot decode the image");
                }
            }
            found = true;
        }
    }
    DGifCloseFile(gif, &error);
    if (!found) {
        throw std::runtime_error("giflib found no image");
    }
    return image;
}

// The screen after the loader drew `image`: its rows in stored order, at
// 16-bit wrapped positions, clipped, until the raster passes row 199.
ScreenMemory expectedScreen(const OracleImage& image) {
    ScreenMemory screen;
    screen.fill(static_cast<std::uint8_t>(image.background));
    const std::vector<int> rows = storedRowOrder(image.height, image.interlaced);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The cast wraps as the loader's 16-bit positions do: top 65530 with row 0 gives -6, and
        // with row 10 gives 65540, which becomes 4.
        const int y = static_cast<std::int16_t>(image.top + rows[i]);
        // An interlaced image 20 high at row 190 draws its rows 0 and 8 at 190 and 198; row 16
        // would be 206 and ends the drawing, so the rows of later passes stay background.
        if (i > 0 && y > kScreenHeight - 1) {
            break;  // the previous row ended below the screen
        }
        // A row above the screen draws no columns but does not end the outer loop, since later
        // rows may still come onto the screen.
        for (int column = 0; column < image.width && y >= 0 && y < kScreenHeight; ++column) {
            const int x = static_cast<std::int16_t>(image.left + column);
            if (x >= 0 && x < kScreenWidth) {
                screen[static_cast<std::size_t>(y * kScreenWidth + x)] =
                    image.pixels[static_cast<std::size_t>(rows[i] * image.width + column)];
            }
        }
    }
    return screen;
}

// Pixels for the picture's size and code size: noise, runs, gradients or
// a flat area with a few marks.
void fillPixels(GifPicture& picture, std::mt19937& random) {
    const unsigned colours = 1u << picture.minCodeSize;
    const int style = static_cast<int>(random() % 4);
    // Declared outside both loops, so a run goes on over row ends. A new one starts at about one
    // pixel in nine.
    std::uint8_t run = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t pixel = 0;
            switch (style) {
                case 0: pixel = static_cast<std::uint8_t>(random() % colours); break;
                case 1:
                    if (random() % 9 == 0) {
                        run = static_cast<std::uint8_t>(random() % colours);
                    }
                    pixel = run;
                    break;
                case 2: pixel = static_cast<std::uint8_t>(((x / 3) ^ (y / 5)) % colours); break;
                // Marks the pixels whose x * y lies from 291 to 387, a thin curve of colour 1 on
                // colour 0.
                default: pixel = static_cast<std::uint8_t>((x * y / 97 == 3 ? 1 : 0) % colours); break;
            }
            picture.pixels.push_back(pixel);
        }
    }
}

// Random images: noise, runs, gradients and flat areas, sized from a pixel
// to 640x480, placed on or off the screen, sometimes at "negative" places.
GifPicture randomPicture(std::mt19937& random) {
    // All values come from one generator in a fixed order, so one more or one fewer draw here
    // changes every later picture of the batch.
    GifPicture picture;
    const bool large = random() % 4 == 0;
    picture.width = 1 + static_cast<int>(random() % (large ? 640 : 80));
    picture.height = 1 + static_cast<int>(random() % (large ? 480 : 60));
    picture.minCodeSize = 2 + static_cast<int>(random() % 7);
    picture.interlaced = random() % 2 == 0;
    const int placement = static_cast<int>(random() % 8);
    // 65536 minus 20 is 65516, which reads as -20 in 16 bits. Left and top test different
    // placement values, so at most one of them is drawn from this range.
    picture.left = placement == 0 ? 65536 - static_cast<int>(random() % 700) : static_cast<int>(random() % 400);
    picture.top = placement == 1 ? 65536 - static_cast<int>(random() % 500) : static_cast<int>(random() % 260);
    picture.background = static_cast<std::uint8_t>(random() % 256);
    picture.clearEvery = random() % 5 == 0 ? 1 + static_cast<int>(random() % 600) : 0;
    const unsigned colours = 1u << picture.minCodeSize;
    if (random() % 3 != 0) {
        for (unsigned i = 0; i < 3 * colours; ++i) {
            picture.globalColourMap.push_back(static_cast<std::uint8_t>(random()));
        }
    }
    // Comes last because the pixels depend on the width, height and minCodeSize set above.
    fillPixels(picture, random);
    return picture;
}

// The same picture written by giflib's encoder. Its code size follows the
// colour map, so the map is always there, of 2^minCodeSize entries.
Bytes encodeWithGiflib(const GifPicture& picture) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToMemory, &error);
    // From 4 to 256 entries; giflib makes a map only for a power of two. The picture's own
    // globalColourMap and clearEvery play no part in this encoder.
    const int colours = 1 << picture.minCodeSize;
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int i = 0; i < colours; ++i) {
        map->Colors[i] = {static_cast<GifByteType>(i * 7), static_cast<GifByteType>(i * 3), static_cast<GifByteType>(255 - i)};
    }
    bool ok = EGifPutScreenDesc(gif, 640, 480, 8, picture.background, map) == GIF_OK &&
              EGifPutImageDesc(gif, picture.left, picture.top, picture.width, picture.height, picture.interlaced, nullptr) == GIF_OK;
    Bytes row;
    // giflib writes lines as they come, even for an interlaced image, so the caller has to supply
    // them in stored order.
    for (const int y : storedRowOrder(picture.height, picture.interlaced)) {
        if (!ok) {
            break;
        }
        const auto start = picture.pixels.begin() + static_cast<std::ptrdiff_t>(y) * picture.width;
        // A copy, because EGifPutLine takes a pointer to mutable pixels and the picture is const.
        row.assign(start, start + picture.width);
        ok = EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
    }
    // The close stands before the && so that it also runs, and frees the handle, after an earlier
    // failure.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    // giflib made its own copy of the map for the screen descriptor, so this one is still ours to
    // free, and is freed before the throw.
    GifFreeMapObject(map);
    if (!ok) {
        throw std::runtime_error("giflib cannot encode the picture: " + std::to_string(error));
    }
    return out;
}

std::string describe(const GifPicture& picture) {
    std::ostringstream text;
    text << picture.width << "x" << picture.height << " at " << picture.left << "," << picture.top << " code size "
         << picture.minCodeSize << (picture.interlaced ? " interlaced" : "") << " clear every " << picture.clearEvery;
    return text.str();
}

// A failed ASSERT leaves only this function, so the calling loop goes on with its next picture.
void expectLoaderMatchesGiflib(const Bytes& file, const GifPicture& picture) {
    ASSERT_EQ(Bytes(file.begin(), file.begin() + 6), (Bytes{'G', 'I', 'F', '8', '7', 'a'})) << describe(picture);
    const OracleImage oracle = decodeWithGiflib(file);
    // Checked before the loader runs, so that a fault in encoding or in the oracle is not reported
    // as one of the loader.
    ASSERT_EQ(oracle.pixels, picture.pixels) << "the oracle does not decode the source: " << describe(picture);
    const LoadResult result = loadBytes(file);
    ASSERT_EQ(result.end, kReturned) << describe(picture);
    const ScreenMemory expected = expectedScreen(oracle);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(result.screen[i], expected[i]) << "pixel " << i % kScreenWidth << "," << i / kScreenWidth << " of " << describe(picture);
    }
}

constexpr int kBatches = 10;
// Images that fill whole screen rows from column 0, not interlaced: strings
// run on over row ends in screen memory, and some images start above the
// screen or reach below it.
GifPicture fullWidthPicture(std::mt19937& random) {
    GifPicture picture;
    picture.width = kScreenWidth;
    picture.height = 1 + static_cast<int>(random() % 260);
    picture.minCodeSize = 2 + static_cast<int>(random() % 7);
    // A top of 65236 means row -300; with at most 260 rows such a picture ends above the screen
    // and only background is expected.
    picture.top = random() % 4 == 0 ? 65536 - static_cast<int>(random() % 300) : static_cast<int>(random() % 220);
    picture.background = static_cast<std::uint8_t>(random() % 256);
    picture.clearEvery = random() % 5 == 0 ? 1 + static_cast<int>(random() % 6000) : 0;
    fillPixels(picture, random);
    return picture;
}

constexpr int kImagesPerBatch = 20;

// The parameter is a batch number and serves only to choose the seed.
class GiflibDifferential : public ::testing::TestWithParam<int> {};

TEST_P(GiflibDifferential, ImagesFromOurEncoder) {
    // Fixed seeds make every run repeat the same pictures. The three tests use 1000 to 1009, 2000
    // to 2009 and 3000 to 3009, so no two batches share a seed.
    std::mt19937 random(1000 + static_cast<unsigned>(GetParam()));
    for (int i = 0; i < kImagesPerBatch; ++i) {
        const GifPicture picture = randomPicture(random);
        expectLoaderMatchesGiflib(gifencoder::encodeGif(picture), picture);
    }
}

TEST_P(GiflibDifferential, ImagesFromGiflibsEncoder) {
    std::mt19937 random(2000 + static_cast<unsigned>(GetParam()));
    for (int i = 0; i < kImagesPerBatch; ++i) {
        const GifPicture picture = randomPicture(random);
        expectLoaderMatchesGiflib(encodeWithGiflib(picture), picture);
    }
}

TEST_P(GiflibDifferential, FullWidthImagesFromBothEncoders) {
    std::mt19937 random(3000 + static_cast<unsigned>(GetParam()));
    for (int i = 0; i < kImagesPerBatch; ++i) {
        const GifPicture picture = fullWidthPicture(random);
        expectLoaderMatchesGiflib(i % 2 == 0 ? gifencoder::encodeGif(picture) : encodeWithGiflib(picture), picture);
    }
}

// Range leaves out its end, so the batches are 0 to 9, and each test loads 10 * 20 = 200 pictures.
INSTANTIATE_TEST_SUITE_P(Batches, GiflibDifferential, ::testing::Range(0, kBatches));

// There are no source pixels to hold the oracle against here, so giflib's decoding alone sets the
// expected screen. A file that cannot be read gives empty bytes, on which decodeWithGiflib throws
// and the test fails.
TEST(GiflibDifferentialBackdrop, TheTitlePictureMatchesGiflib) {
    std::ifstream in(std::string(FOODWEB_SOURCE_DIR) + "/assets/back.gif", std::ios::binary);
    // The extra parentheses round the first argument keep this from being parsed as a function
    // declaration.
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const OracleImage oracle = decodeWithGiflib(file);
    EXPECT_EQ(oracle.width, kScreenWidth);
    EXPECT_EQ(oracle.height, kScreenHeight);
    const LoadResult result = loadBytes(file);
    ASSERT_EQ(result.end, kReturned);
    EXPECT_TRUE(result.screen == expectedScreen(oracle));
}

}  // namespace
}  // namespace foodweb::giftest
