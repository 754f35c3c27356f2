// A recording decoded by giflib, frame by frame, against the frames handed
// to it: small changes, a change that uses every palette index (so no index
// is left to mark unchanged pixels), a palette change, and an unchanged frame;
// and the file as it stands after each frame, a whole GIF too.
#include "app/GifRecording.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <vector>

#include "support/ScratchDirectory.h"

namespace foodweb {
namespace {

struct Shown {
    ScreenMemory pixels{};
    Palette palette{};
};

// Each image laid over the ones before, as a viewer shows it.
std::vector<Shown> decode(const std::string& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read " << path;
        return {};
    }
    std::vector<Shown> frames;
    Shown canvas;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        DGifSavedExtensionToGCB(gif, i, &control);
        const GifImageDesc& where = image.ImageDesc;
        for (int y = 0; y < where.Height; ++y) {
            for (int x = 0; x < where.Width; ++x) {
                const GifByteType pixel = image.RasterBits[y * where.Width + x];
                if (pixel != control.TransparentColor) {
                    canvas.pixels[static_cast<std::size_t>((where.Top + y) * kScreenWidth + where.Left + x)] = pixel;
                }
            }
        }
        const ColorMapObject* map = where.ColorMap != nullptr ? where.ColorMap : gif->SColorMap;
        for (int c = 0; c < 256; ++c) {
            // Back to 6 bits: the map holds v << 2 | v >> 4.
            canvas.palette[static_cast<std::size_t>(c)] = {static_cast<std::uint8_t>(map->Colors[c].Red >> 2),
                                                          static_cast<std::uint8_t>(map->Colors[c].Green >> 2),
                                                          static_cast<std::uint8_t>(map->Colors[c].Blue >> 2)};
        }
        frames.push_back(canvas);
    }
    DGifCloseFile(gif, &error);
    return frames;
}

TEST(GifRecording, EveryFrameDecodesToTheFrameHandedToIt) {
    const test::ScratchDirectory scratch;
    std::vector<Shown> handed(1);
    for (std::size_t i = 0; i < 256; ++i) {
        handed[0].palette[i] = {static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(i / 4), 7};
    }
    handed[0].pixels.fill(3);
    auto next = [&handed](auto change) {
        Shown frame = handed.back();
        change(frame);
        handed.push_back(frame);
    };
    next([](Shown& f) { f.pixels[5 * 320 + 7] = 9; });                   // one pixel
    next([](Shown& f) { f.pixels[199 * 320 + 319] = 0; f.pixels[0] = 3; });  // a corner; the other as it was
    next([](Shown& f) {                                                  // every index, in band 10
        for (int i = 0; i < 320 * 2; ++i) {
            f.pixels[static_cast<std::size_t>(80 * 320 + i)] = static_cast<std::uint8_t>(i);
        }
    });
    next([](Shown&) {});                                                 // nothing differs
    next([](Shown& f) { f.palette[9] = {63, 0, 0}; });                   // the palette only
    next([](Shown& f) { f.pixels[100 * 320 + 100] = 200; });             // a pixel under the new palette

    const std::string path = scratch.file("run.gif");
    std::string error;
    std::unique_ptr<OutputStream> file = OutputStream::open(path, error);
    ASSERT_TRUE(file) << error;
    GifRecording recording(std::move(file), GifRecording::Timing::FixedFrameRate, handed[0].pixels,
                           handed[0].palette);
    for (std::size_t i = 1; i < handed.size(); ++i) {
        recording.addFrame(handed[i].pixels, handed[i].palette, FrameChange{});
        // Killed now, the run would leave a whole GIF: every frame but the
        // one whose time is still running.
        EXPECT_EQ(decode(path + ".part").size(), i) << "after frame " << i;
    }
    ASSERT_TRUE(recording.finish(error)) << error;

    const std::vector<Shown> decoded = decode(path);
    ASSERT_EQ(decoded.size(), handed.size());
    for (std::size_t i = 0; i < handed.size(); ++i) {
        EXPECT_TRUE(decoded[i].pixels == handed[i].pixels) << "frame " << i;
        EXPECT_TRUE(decoded[i].palette == handed[i].palette) << "frame " << i;
    }
}

TEST(GifRecording, AFailedWriteIsReportedAtTheFinish) {
    std::string error;
    std::unique_ptr<OutputStream> file = OutputStream::open("/dev/full", error);
    if (!file) {
        GTEST_SKIP() << "no /dev/full: " << error;
    }
    Shown frame;
    GifRecording recording(std::move(file), GifRecording::Timing::FixedFrameRate, frame.pixels, frame.palette);
    EXPECT_FALSE(recording.finish(error));
    EXPECT_EQ(error, "/dev/full: No space left on device");
}

}  // namespace
}  // namespace foodweb
