// The picture file as the real program meets it: left exactly as it was,
// and every cut-short copy of a picture ends the run in a defined way.
#include <filesystem>

#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

namespace fs = std::filesystem;

TEST(BackGif, AnExistingPictureKeepsItsBytesAndTimestamp) {
    const std::string gif89 = std::string("GIF89a\x40\x01\xc8\x00\x00\x00\x00", 13);
    for (const std::string& contents : {readAll(repositoryBackGif()), gif89}) {
        ProgramRun program;
        program.writeFile("back.gif", contents);
        const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(72);
        fs::last_write_time(program.file("back.gif"), old);
        program.runKeys(afterTitleScreens("3{Enter}"));
        EXPECT_EQ(readAll(program.file("back.gif")), contents);
        EXPECT_EQ(fs::last_write_time(program.file("back.gif")), old);
    }
}

// A small whole picture: the five pixels of 1 at (10, 20) on background 2.
const std::string kSmallPicture = std::string(
    "GIF87a"
    "\x40\x01\xc8\x00"  // screen width 320, height 200
    "\x81\x02\x00"      // a global map of 4 colours, background 2, reserved 0
    "\x00\x00\x00\xff\xff\xff\x10\x20\x30\x40\x50\x60"  // the map
    "\x21\xfe\x03" "abc" "\x00"                          // an extension block
    "\x2c\x0a\x00\x14\x00\x05\x00\x01\x00\x00"           // image at (10, 20), 5 x 1
    "\x02\x02\x8c\x5d\x00"                               // minCodeSize 2: codes 4 1 6 6 5
    "\x3b",
    48);
constexpr std::size_t kImageSeparatorAt = 32;
constexpr std::size_t kLastDataByteAt = 45;

TEST(BackGif, EveryCutShortPictureEndsInADefinedOutcome) {
    for (std::size_t length = 0; length <= kSmallPicture.size(); ++length) {
        ProgramRun program;
        program.writeFile("back.gif", kSmallPicture.substr(0, length));
        // A hang guard, not a time limit: a run takes a few milliseconds.
        const RunResult result = program.run({"--headless", "--screenshot", "shot.png"}, std::chrono::seconds(20));
        ASSERT_FALSE(result.timedOut) << length;
        if (length < 6) {
            EXPECT_EQ(result.exitStatus, 1) << length;
            EXPECT_EQ(result.standardOutput, "Not a GIF87a file.\n") << length;
        } else if (length <= kImageSeparatorAt) {
            EXPECT_EQ(result.exitStatus, 1) << length;
            EXPECT_EQ(result.standardOutput, "Unknown extension type.\n") << length;
        } else if (length <= kLastDataByteAt) {
            EXPECT_EQ(result.exitStatus, 1) << length;
            EXPECT_EQ(result.standardError.rfind("Illegal function call in module ZORV", 0), 0u) << length << result.standardError;
        } else {
            // The picture is drawn and the first title screen waits for a
            // key until the (empty) key script runs out.
            EXPECT_EQ(result.exitStatus, 3) << length;
            const IndexedImage shot = program.screenshot();
            ASSERT_EQ(shot.width, 320) << length;
            EXPECT_EQ(shot.at(9, 20), 2) << length;
            for (int x = 10; x < 15; ++x) {
                EXPECT_EQ(shot.at(x, 20), 1) << length;
            }
            EXPECT_EQ(shot.at(15, 20), 2) << length;
        }
    }
}

}  // namespace
}  // namespace foodweb::e2e
