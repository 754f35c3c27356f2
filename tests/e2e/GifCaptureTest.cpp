// --record-gif: every frame of a recorded headless run, decoded by giflib
// and by Pillow, is the screenshot taken at the same moment.
#include <gif_lib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

namespace fs = std::filesystem;

// The keys of the run, one at a time: the title screens, the menu, steps,
// the sunlight, the rate editor, a key that changes nothing, graph-only
// mode, and back to the menu.
const std::vector<std::string> kKeys = {
    "t", "t", "1", "{Enter}", "s", "s", "+", "s", "x", "b", "3", "{Enter}", "b", "{Enter}", "+", "q",
    "s", "g", "s", "s", "q", "1", "{Enter}", "s",
};

// One moment of the recording as a viewer would see it: indexes hold the whole 320 by 200 canvas,
// even when the image in the file covers only part of it.
struct Frame {
    std::vector<std::uint8_t> indexes;
    std::vector<Rgb8> colours;
    int delay = 0;  // centiseconds
};

// The recording as giflib decodes it, each image laid over the ones
// before as a viewer shows it (every image leaves the screen in place).
std::vector<Frame> framesByGiflib(const fs::path& path, bool& loops) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    // A failed open leaves no handle, so its code is in error; a failed read leaves its code in
    // gif->Error. Either way the result is empty and loops keeps the caller's value.
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(gif ? gif->Error : error);
        if (gif != nullptr) {
            DGifCloseFile(gif, &error);
        }
        return {};
    }
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 200);
    loops = false;
    std::vector<Frame> frames;
    // Lives across the loop, so each image changes only the pixels it carries and the rest stay
    // from earlier frames.
    std::vector<std::uint8_t> canvas(320 * 200, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // giflib hangs extension blocks on the image that follows them, so each image is
            // searched and one hit is enough. The bytes have no terminating zero, hence the
            // explicit length of 11.
            loops = loops || (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                              std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0");
        }
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK) << "image " << i;
        // The overlay below holds only for this disposal mode; any other would need the canvas
        // cleared or restored between images.
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "image " << i;
        const GifImageDesc& where = image.ImageDesc;
        for (int y = 0; y < where.Height; ++y) {
            for (int x = 0; x < where.Width; ++x) {
                const GifByteType pixel = image.RasterBits[y * where.Width + x];
                // A transparent pixel lets the older one show through. With no transparent colour
                // giflib gives -1, which equals no byte, so the whole rectangle is copied.
                if (pixel != control.TransparentColor) {
                    canvas[static_cast<std::size_t>((where.Top + y) * 320 + where.Left + x)] = pixel;
                }
            }
        }
        // An image's own colour table takes precedence over the file's shared one. If neither
        // exists, the frame gets no colours and the palette comparison reports it.
        const ColorMapObject* map = where.ColorMap != nullptr ? where.ColorMap : gif->SColorMap;
        Frame frame{canvas, {}, control.DelayTime};
        for (int c = 0; map != nullptr && c < map->ColorCount; ++c) {
            frame.colours.push_back({map->Colors[c].Red, map->Colors[c].Green, map->Colors[c].Blue});
        }
        frames.push_back(std::move(frame));
    }
    // Closing frees the images and colour tables, so it has to wait until everything has been
    // copied into frames.
    DGifCloseFile(gif, &error);
    return frames;
}

using GifCapture = HeadlessRun;

TEST_F(GifCapture, EveryFrameDecodedByGiflibAndByPillowIsTheScreenshotOfThatMoment) {
    // Shot 0 is taken before any key and shot i + 1 follows key i, so there is one more shot than
    // there are keys.
    std::string script = "{shot 0.png}";
    for (std::size_t i = 0; i < kKeys.size(); ++i) {
        script += kKeys[i] + "{shot " + std::to_string(i + 1) + ".png}";
    }
    program.writeFile("keys.txt", script);
    const RunResult result = program.run({"--headless", "--keys-file", "keys.txt", "--record-gif", "run.gif"});
    // Status 3 is expected because the keys run out while the simulation is still on, without
    // choosing Quit.
    ASSERT_EQ(result.exitStatus, 3) << result.standardError;

    // A key that changes nothing shows no frame: its screenshot repeats the one before.
    std::vector<std::string> shots;
    std::vector<IndexedImage> expected;
    for (std::size_t i = 0; i <= kKeys.size(); ++i) {
        IndexedImage shot = readIndexedPng(program.file(std::to_string(i) + ".png"));
        // Only a repeat of the last kept shot is dropped, so a return to an earlier screen still
        // counts as a frame. The palette is compared too, since new colours alone change the
        // picture.
        if (expected.empty() || shot.indexes != expected.back().indexes || shot.palette != expected.back().palette) {
            shots.push_back(program.file(std::to_string(i) + ".png").string());
            expected.push_back(std::move(shot));
        }
    }
    ASSERT_GT(expected.size(), 15u) << "the keys changed the screen too seldom to be a test";

    bool loops = false;
    const std::vector<Frame> frames = framesByGiflib(program.file("run.gif"), loops);
    EXPECT_TRUE(loops) << "no NETSCAPE2.0 looping extension";
    // Fatal on purpose: the loop below indexes expected and shots by frame number.
    ASSERT_EQ(frames.size(), expected.size());
    int totalDelay = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].indexes, expected[i].indexes) << "frame " << i << ", " << shots[i];
        EXPECT_EQ(frames[i].colours, expected[i].palette) << "frame " << i;
        // GIF delays are whole centiseconds and 1/30 s is 3.33 of them, so threes and fours must
        // mix. The sum catches drift: 20 frames should last 67, while threes alone would give 60.
        EXPECT_TRUE(frames[i].delay == 3 || frames[i].delay == 4) << "frame " << i << ": " << frames[i].delay;
        totalDelay += frames[i].delay;
    }
    EXPECT_EQ(totalDelay, std::lround(frames.size() * 100.0 / 30)) << "1/30 s a frame, in all";

    std::string command = std::string(FOODWEB_PYTHON3) + " " + FOODWEB_SOURCE_DIR "/tests/e2e/gif_frames_match.py " +
                          program.file("run.gif").string();
    for (const std::string& shot : shots) {
        command += " " + shot;
    }
    const int status = std::system(command.c_str());
    // The script exits with 77 when Pillow is absent. The test is then marked as skipped, but the
    // giflib checks above have already run.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "no Pillow to decode the recording a second way (scripts/install-deps.sh test)";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "Pillow decodes other frames: " << command;
}

TEST_F(GifCapture, ARunThatNeverShowsAFrameLeavesNoFile) {
    fs::remove(program.file("back.gif"));
    program.writeFile("back.gif", "");  // refused before any frame is shown
    // With no keys and no usable title picture the run goes by without a graphics frame, so the
    // requested recording must be reported on standard error and not left behind as an empty file.
    const RunResult result = program.run({"--headless", "--keys", "", "--record-gif", "run.gif"});
    EXPECT_FALSE(fs::exists(program.file("run.gif")));
    EXPECT_NE(result.standardError.find("--record-gif: no graphics frame was shown"), std::string::npos)
        << result.standardError;
}

}  // namespace
}  // namespace foodweb::e2e
