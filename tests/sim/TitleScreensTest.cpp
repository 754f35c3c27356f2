/*
 * Checks the two screens of showTitleScreens, each with four lines of text over the picture from
 * back.gif and a wait for one key. The fixture encodes a computed picture into a temporary
 * directory and makes that the working directory, so the picture is found by its plain name.
 * Queued keys drive the waits. When they run out the run ends with ProgramEnd, and expectScreen
 * compares the pixels and palette the host received last.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gif/GifEncoder.h"
#include "console/ProgramEnd.h"
#include "host/Keys.h"
#include "sim/TitleScreens.h"
#include "support/FakeHost.h"
#include "support/ScreenText.h"

namespace foodweb {
namespace {

namespace fs = std::filesystem;
using testing::FakeHost;
using testing::characterAt;
using testing::textAt;

// Never 0 or 15, so that no picture cell reads as text or blank.
std::uint8_t picturePixel(int x, int y) { return static_cast<std::uint8_t>((x * 7 + y * 3) % 200 + 20); }

// Entry 15 is plain white; the others are ramps within the 6-bit range 0 to 63. Index 100, for
// example, gives 25, 38 and 300 % 64 = 44.
Rgb6 pictureColour(int index) {
    if (index == 15) {
        return {63, 63, 63};
    }
    return {static_cast<std::uint8_t>(index / 4), static_cast<std::uint8_t>(63 - index / 4),
            static_cast<std::uint8_t>((index * 3) % 64)};
}

std::vector<std::uint8_t> pictureBytes() {
    gifencoder::GifPicture picture;
    picture.width = kScreenWidth;
    picture.height = kScreenHeight;
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            picture.pixels.push_back(picturePixel(x, y));
        }
    }
    for (int index = 0; index < 256; ++index) {
        // Map bytes are 8-bit; the loader keeps their top 6 bits.
        const Rgb6 colour = pictureColour(index);
        // The added 3, 0 and 1 fill the low bits that must vanish: 63 becomes 255, 252 or 253, and
        // each gives 63 again when divided by 4.
        picture.globalColourMap.push_back(static_cast<std::uint8_t>(colour.red * 4 + 3));
        picture.globalColourMap.push_back(static_cast<std::uint8_t>(colour.green * 4));
        picture.globalColourMap.push_back(static_cast<std::uint8_t>(colour.blue * 4 + 1));
    }
    return gifencoder::encodeGif(picture);
}

// Row and column count from 1, in character cells.
struct PlacedText {
    int row;
    int column;
    std::string text;
};

const std::vector<PlacedText> kFirstScreen = {
    {10, 11, "The Thistlebrookery"},
    {12, 9, "Produced By KIV Studios"},
    {14, 4, "A Tribute to the Kestrelmachinette"},
    {16, 8, "Inspired by Tam-o-ru-veld"},
};
const std::vector<PlacedText> kSecondScreen = {
    {10, 12, "The Thistlebrookery"},
    {12, 8, "Programmed by Quendrilloch"},
    {14, 9, "Graphics by Marrowbanket"},
    {16, 10, "Music by Tindrelvaroux"},
};

// Runs in a fresh working directory holding the picture as back.gif.
class TitleScreens : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "foodweb-titles-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // mkdtemp replaces the X's in place, so the string holds the real directory name only
        // after that call.
        directory_ = pattern;
        previous_ = fs::current_path();
        fs::current_path(directory_);
        const std::vector<std::uint8_t> bytes = pictureBytes();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test reads it.
        std::ofstream("back.gif", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override {
        // An empty previous_ means that SetUp stopped before changing directory; GoogleTest still
        // calls TearDown then. Otherwise the old directory is restored before the temporary one is
        // removed.
        if (!previous_.empty()) {
            fs::current_path(previous_);
            fs::remove_all(directory_);
        }
    }

    // Shows the screens until they return or the queued keys run out.
    void showUntilKeysRunOut() {
        try {
            showTitleScreens(console);
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.exitStatus, kExitScriptEnded);
        }
    }

    void expectScreen(const std::vector<PlacedText>& lines) {
        const ScreenMemory& screen = host.lastPixels;
        std::array<bool, kTextRows * kTextColumns> textCell{};
        for (const PlacedText& line : lines) {
            EXPECT_EQ(textAt(screen, line.row, line.column, static_cast<int>(line.text.size())), line.text);
            // The cells on both sides must still hold picture, which reads as '#', so the text was
            // printed without padding.
            EXPECT_EQ(characterAt(screen, line.row, line.column - 1), '#') << line.text;
            EXPECT_EQ(characterAt(screen, line.row, line.column + static_cast<int>(line.text.size())), '#') << line.text;
            for (std::size_t i = 0; i < line.text.size(); ++i) {
                // Cells are numbered from 0: row 10, column 11 is 9 x 40 + 10 = 370, the same
                // index that pixel (80, 72) gives in the loop below.
                textCell[static_cast<std::size_t>((line.row - 1) * kTextColumns + line.column - 1) + i] = true;
            }
        }
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                if (!textCell[static_cast<std::size_t>((y / 8) * kTextColumns + x / 8)]) {
                    ASSERT_EQ(screen[static_cast<std::size_t>(y * kScreenWidth + x)], picturePixel(x, y))
                        << "picture kept at " << x << ", " << y;
                }
            }
        }
        for (int index = 0; index < 256; ++index) {
            ASSERT_EQ(host.lastPalette[static_cast<std::size_t>(index)], pictureColour(index)) << "entry " << index;
        }
    }

    FakeHost host;
    Console console{host};

private:
    fs::path directory_;
    fs::path previous_;
};

TEST_F(TitleScreens, FirstScreenPrintsTheTitleOverThePictureAndWaits) {
    showUntilKeysRunOut();
    // With no keys queued, the first poll already ends the run.
    EXPECT_EQ(host.polls, 1) << "waiting on the first screen";
    expectScreen(kFirstScreen);
}

TEST_F(TitleScreens, SecondScreenAfterOneKeyWithItsOwnColumns) {
    host.typeKeys("x");
    showUntilKeysRunOut();
    expectScreen(kSecondScreen);
    EXPECT_EQ(console.palette(), host.lastPalette) << "the picture's palette stays in force";
}

TEST_F(TitleScreens, EachWaitConsumesExactlyOneKeyOfAnyKind) {
    host.queueEvent({InputKind::Break, {}});  // swallowed by the key poll
    host.queueEvent({InputKind::Key, keys::extendedKey(keys::kF1)});
    host.queueEvent({InputKind::None, {}});
    host.typeKeys("\r7");
    // This is called without the ProgramEnd handler because it has to return here. Break and None
    // end no wait: F1 ends the first and Return the second.
    showTitleScreens(console);
    ASSERT_EQ(host.events.size(), 1u);
    EXPECT_EQ(host.events.front().text, "7") << "the key after the two waits is left for the menu";
    expectScreen(kSecondScreen);
}

}  // namespace
}  // namespace foodweb
