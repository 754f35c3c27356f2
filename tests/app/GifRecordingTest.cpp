// A recording decoded by giflib, frame by frame, against the frames handed
// to it: small changes, a change that uses every palette index (so no index
// is left to mark unchanged pixels), a palette change, and an unchanged frame;
// and the file as it stands after each frame, a whole GIF too.
#include "app/GifRecording.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "support/ScratchDirectory.h"

namespace foodweb {
namespace {

struct Shown {
    ScreenMemory pixels{};
    Palette palette{};
    int delay = 0;  // decoded only: centiseconds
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
        canvas.delay = control.DelayTime;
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

// Shown in real time: no frame is written with less than 2 centiseconds; a
// frame that comes sooner takes the held one's place (a viewer sees the
// later picture), and the delays still add up to the time the run took.
TEST(GifRecording, FramesCloserThanTwoCentisecondsAreMergedAndTheTotalTimeStays) {
    const test::ScratchDirectory scratch;
    using std::chrono::milliseconds;
    struct Case {
        std::string name;
        std::vector<int> shownAt;  // milliseconds from the start, one frame each
        int finishedAt;
        std::vector<std::size_t> written;  // the frames that stand, by their index in shownAt
        std::vector<int> delays;
    };
    // A frame a millisecond: the first is held until 15 ms (1.5 rounds to
    // 2 centiseconds), each later one 20 ms, and the frame just before each
    // of those times stands; the last one, shown for 5 ms, gets the
    // shortest delay, the one place a recording may run (by at most
    // 2 centiseconds) longer than the run.
    std::vector<int> everyMillisecond;
    std::vector<std::size_t> standing;
    for (int at = 0; at < 1000; ++at) {
        everyMillisecond.push_back(at);
    }
    for (std::size_t i = 14; i < 1000; i += 20) {
        standing.push_back(i);
    }
    standing.push_back(999);
    const std::vector<int> twoEach(standing.size(), 2);
    const Case cases[] = {
        {"three frames within 20 ms", {0, 5, 10, 15, 40}, 100, {2, 3, 4}, {2, 2, 6}},
        {"a frame every 40 ms", {0, 40, 80}, 120, {0, 1, 2}, {4, 4, 4}},
        {"a frame every millisecond", everyMillisecond, 1000, standing, twoEach},
        {"a last frame shown briefly", {0, 30}, 35, {0, 1}, {3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Shown> handed(c.shownAt.size());
        for (std::size_t i = 0; i < handed.size(); ++i) {
            handed[i].palette[1] = {63, 63, 63};
            // A growing line: each frame differs from the one before.
            std::fill_n(handed[i].pixels.begin(), i + 1, std::uint8_t{1});
        }
        const std::string path = scratch.file("run.gif");
        std::string error;
        const GifRecording::Clock::time_point start{};
        GifRecording recording(OutputStream::open(path, error), GifRecording::Timing::RealTime, handed[0].pixels,
                               handed[0].palette, start + milliseconds(c.shownAt[0]));
        for (std::size_t i = 1; i < handed.size(); ++i) {
            recording.addFrame(handed[i].pixels, handed[i].palette, FrameChange{}, start + milliseconds(c.shownAt[i]));
        }
        ASSERT_TRUE(recording.finish(error, start + milliseconds(c.finishedAt))) << error;

        const std::vector<Shown> decoded = decode(path);
        ASSERT_EQ(decoded.size(), c.written.size());
        std::vector<int> delays;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            EXPECT_TRUE(decoded[i].pixels == handed[c.written[i]].pixels) << "frame " << i;
            delays.push_back(decoded[i].delay);
        }
        EXPECT_EQ(delays, c.delays);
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
