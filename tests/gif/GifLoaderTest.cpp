// The loader up to the image data: name, opening, header blocks, refusals,
// palette and fill, and the end-of-file rules of the byte readers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "GifBytes.h"
#include "GifTestSupport.h"
#include "console/StandardPalette.h"
#include "gif/PictureFile.h"

namespace foodweb::giftest {
namespace {

namespace fs = std::filesystem;

// The five pixels of 1 at (10, 20) on a field of background 7.
void expectFivePixelPicture(const LoadResult& result) {
    // The image is 8 wide but its data holds five pixels, so x 10 to 14 of row 20 become 1 and x
    // 15 to 17 must keep the fill. The whole screen is compared, which also catches a pixel drawn
    // outside the image.
    ScreenMemory expected;
    expected.fill(7);
    for (int x = 10; x < 15; ++x) {
        expected[static_cast<std::size_t>(20 * kScreenWidth + x)] = 1;
    }
    EXPECT_TRUE(result.screen == expected);
}

TEST(GifLoader, DrawsTheImageOnAFieldOfTheBackgroundColour) {
    const LoadResult result = loadBytes(fivePixelFile());
    EXPECT_EQ(result.end, kReturned);
    EXPECT_TRUE(result.graphicsMode);
    EXPECT_EQ(result.text, "");
    expectFivePixelPicture(result);
}

// One input file and the complete outcome expected of it. Some cases end in kReturned, where the
// loader accepts the file but draws nothing. The description also becomes the test's name, so two
// cases must not differ in punctuation alone.
struct RefusalCase {
    const char* what;
    Bytes file;
    std::string end;
    std::string text;       // printed in the display mode found at the call
    bool graphicsMode;      // whether the screen had been switched
};

class GifLoaderEnds : public ::testing::TestWithParam<RefusalCase> {};

// Checks the text and the display mode along with the end, because a refusal has to be printed
// before the screen is switched, while a failure in the image data comes after the switch and
// prints nothing here.
TEST_P(GifLoaderEnds, AsTheLoaderRulesSay) {
    const RefusalCase& c = GetParam();
    const LoadResult result = loadBytes(c.file);
    EXPECT_EQ(result.end, c.end) << c.what;
    EXPECT_EQ(result.text, c.text) << c.what;
    EXPECT_EQ(result.graphicsMode, c.graphicsMode) << c.what;
}

const std::string kNotGif = "Not a GIF87a file.\n";
const std::string kBadScreen = "Bad screen descriptor.\n";
const std::string kUnknownBlock = "Unknown extension type.\n";
const std::string kLocalMap = "Can't handle local colormaps.\n";
// Unlike the messages above, this is not printed text but the value LoadResult::end takes when the
// load stops with that run-time failure.
const std::string kIllegalFunctionCall = failure(FailureNumber::IllegalFunctionCall);

// The cases follow the order in which the loader reads. A cut screen descriptor passes the
// reserved-byte check, so it is the absent block byte that gets refused. Flags 0x81 announce 4
// colours, 12 bytes, of which the cut map has 5. The lone data byte 0x8C yields the codes 4 and 1
// and leaves two bits, too few for the next code. For the large code sizes, 2 to the 14th still
// fits a signed 16-bit number and 2 to the 15th does not, in line with 14 returning and 15 ending
// in Overflow.
INSTANTIATE_TEST_SUITE_P(
    Cases, GifLoaderEnds,
    ::testing::Values(
        RefusalCase{"empty file", {}, kRefused, kNotGif, false},
        RefusalCase{"later revision", join({{'G', 'I', 'F', '8', '9', 'a'}, screenDescriptor(0), imageDescriptor(0, 0, 8, 1), kFivePixelsOfOne}),
                    kRefused, kNotGif, false},
        RefusalCase{"lower-case signature", join({{'g', 'i', 'f', '8', '7', 'a'}, screenDescriptor(0), imageDescriptor(0, 0, 8, 1), kFivePixelsOfOne}),
                    kRefused, kNotGif, false},
        RefusalCase{"cut inside the signature", {'G', 'I', 'F', '8'}, kRefused, kNotGif, false},
        RefusalCase{"reserved byte 1", join({kSignature87a, screenDescriptor(0, 0, 1), imageDescriptor(0, 0, 8, 1), kFivePixelsOfOne}),
                    kRefused, kBadScreen, false},
        RefusalCase{"cut inside the screen descriptor", join({kSignature87a, {0x40, 0x01, 0xC8}}), kRefused, kUnknownBlock, false},
        RefusalCase{"ends after the screen descriptor", join({kSignature87a, screenDescriptor(0)}), kRefused, kUnknownBlock, false},
        RefusalCase{"cut inside the colour map", join({kSignature87a, screenDescriptor(0x81), {1, 2, 3, 4, 5}}), kRefused, kUnknownBlock, false},
        RefusalCase{"cut inside an extension block", join({kSignature87a, screenDescriptor(0), {0x21, 0xF9, 0x04, 1, 2}}), kRefused,
                    kUnknownBlock, false},
        RefusalCase{"trailer before any image", join({kSignature87a, screenDescriptor(0), kTrailer}), kRefused, kUnknownBlock, false},
        RefusalCase{"other block byte", join({kSignature87a, screenDescriptor(0), {0x2B}}), kRefused, kUnknownBlock, false},
        RefusalCase{"local colour map", join({kSignature87a, screenDescriptor(0), imageDescriptor(0, 0, 8, 1, 0x80), kFivePixelsOfOne}),
                    kRefused, kLocalMap, false},
        RefusalCase{"local colour map, interlaced, 256 colours",
                    join({kSignature87a, screenDescriptor(0), imageDescriptor(0, 0, 8, 1, 0xC7), kFivePixelsOfOne}), kRefused, kLocalMap,
                    false},
        // From the image descriptor on, missing bytes read as 0 and the
        // missing count byte ends the data early, after the screen switch.
        RefusalCase{"cut inside the image descriptor", join({kSignature87a, screenDescriptor(0), {0x2C, 0x00, 0x00}}),
                    kIllegalFunctionCall, "", true},
        RefusalCase{"cut after the minimum code size", join({kSignature87a, screenDescriptor(0), imageDescriptor(0, 0, 8, 1), {0x02}}),
                    kIllegalFunctionCall, "", true},
        RefusalCase{"cut inside a data sub-block", join({kSignature87a, screenDescriptor(0), imageDescriptor(0, 0, 8, 1), {0x02, 0x02, 0x8C}}),
                    kIllegalFunctionCall, "", true},
        RefusalCase{"terminator before the end code",
                    join({kSignature87a, screenDescriptor(0), imageDescriptor(0, 0, 8, 1), {0x02, 0x01, 0x8C, 0x00}, kTrailer}),
                    kIllegalFunctionCall, "", true},
        RefusalCase{"minimum code size 15", join({kSignature87a, screenDescriptor(0), imageDescriptor(0, 0, 8, 1), {0x0F, 0x01, 0x00, 0x00}}),
                    failure(FailureNumber::Overflow), "", false},
        RefusalCase{"minimum code size 255", join({kSignature87a, screenDescriptor(0), imageDescriptor(0, 0, 8, 1), {0xFF, 0x01, 0x00, 0x00}}),
                    failure(FailureNumber::Overflow), "", false},
        // Wider codes than the table takes: the data is left undecoded.
        RefusalCase{"minimum code size 12", join({kSignature87a, screenDescriptor(0), imageDescriptor(0, 0, 8, 1), {0x0C, 0x00}}), kReturned, "",
                    true},
        RefusalCase{"minimum code size 14", join({kSignature87a, screenDescriptor(0), imageDescriptor(0, 0, 8, 1), {0x0E, 0x00}}), kReturned, "",
                    true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter name, and each name
        // must be unique within the suite. "reserved byte 1" becomes "reserved_byte_1".
        std::string name;
        for (const char c : std::string(info.param.what)) {
            // isalnum is undefined for a negative char, hence the cast.
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

TEST(GifLoader, AMinimumCodeSizeOf12To14LeavesTheBackgroundFill) {
    for (const std::uint8_t minCodeSize : {12, 13, 14}) {
        // The sub-block does hold two bytes here, unlike the bare terminators in the cases above,
        // so the loader has data it must leave alone.
        const LoadResult result =
            loadBytes(join({kSignature87a, screenDescriptor(0x00, 9), imageDescriptor(0, 0, 8, 1), {minCodeSize, 0x02, 0x00, 0x10, 0x00}}));
        EXPECT_EQ(result.end, kReturned);
        // These are the eight pixels the image would cover, and all of them must still be
        // background 9.
        EXPECT_EQ(result.row(0, 0, 8), Bytes(8, 9)) << int{minCodeSize};
    }
}

// A map of `entries` colours whose bytes differ from every default entry:
// component c of entry i is (i + 85 c) mod 256, with bit 0 set.
Bytes distinctMap(int entries) {
    Bytes map;
    for (int i = 0; i < entries; ++i) {
        for (int c = 0; c < 3; ++c) {
            // Entry 0 is (1, 85, 171) and entry 1 is (1, 87, 171). The forced low bit vanishes
            // when the loader divides by 4, so entry 0 ends up as (0, 21, 42).
            map.push_back(static_cast<std::uint8_t>(((i + 85 * c) & 0xFF) | 1));
        }
    }
    return map;
}

TEST(GifLoader, ScreenFlagsGiveTheColourCountAndWhetherAMapIsRead) {
    struct Case {
        std::uint8_t flags;
        int mapEntries;  // colour map entries in the file and in the palette
    };
    // Bit 7 alone decides whether a map follows, so 0x70 reads none. The low three bits give its
    // size: 0x81 means 4 entries and 0x87 means 256. In 0xF8 those bits are 0, so the map has 2
    // entries although bits 3 to 6 are set.
    for (const Case c : {Case{0x00, 0}, Case{0x70, 0}, Case{0x80, 2}, Case{0x81, 4}, Case{0x87, 256}, Case{0xF8, 2}}) {
        // With 0 entries this is empty and adds nothing to the file.
        const Bytes map = distinctMap(c.mapEntries);
        const LoadResult result =
            loadBytes(join({kSignature87a, screenDescriptor(c.flags, 7), map, imageDescriptor(10, 20, 8, 1), kFivePixelsOfOne}));
        ASSERT_EQ(result.end, kReturned) << int{c.flags};
        for (int i = 0; i < 256; ++i) {
            const std::size_t entry = static_cast<std::size_t>(i);
            // Entries the file supplies are divided by 4; the ones after them must keep the
            // standard palette.
            const Rgb6 expected = i < c.mapEntries ? Rgb6{static_cast<std::uint8_t>(map[3 * entry] / 4),
                                                          static_cast<std::uint8_t>(map[3 * entry + 1] / 4),
                                                          static_cast<std::uint8_t>(map[3 * entry + 2] / 4)}
                                                   : standardPalette()[entry];
            // Stops at the first wrong entry, as one shifted byte would otherwise report hundreds.
            ASSERT_EQ(result.palette[entry], expected) << "flags " << int{c.flags} << " entry " << i;
        }
        // Also proves that exactly three bytes per entry were consumed: one more or less would
        // shift the image descriptor.
        expectFivePixelPicture(result);
    }
}

TEST(GifLoader, MapBytesBecomeSixBitComponents) {
    // The values sit on the edges of the division by 4, which drops the remainder: 3 gives 0, 4
    // and 7 give 1, 128 gives 32 and 255 gives 63.
    const Bytes map = {
        0, 3, 4,      // entry 0
        255, 128, 7,  // entry 1
    };
    const LoadResult result = loadBytes(join({kSignature87a, screenDescriptor(0x80), map, imageDescriptor(0, 0, 8, 1), kFivePixelsOfOne}));
    EXPECT_EQ(result.palette[0], (Rgb6{0, 0, 1}));
    EXPECT_EQ(result.palette[1], (Rgb6{63, 32, 1}));
}

TEST(GifLoader, SkipsExtensionBlocksWithoutLookingAtThem) {
    // Skipping has to go by the count bytes. The second block's data contains an image separator,
    // a trailer and an extension byte, and the third has zeros inside a sub-block that must not be
    // taken for the terminator.
    const Bytes extensions = {
        0x21, 0xF9, 0x00,                          // label, no sub-blocks
        0x21, 0x01, 0x03, 0x2C, 0x3B, 0x21, 0x00,  // label, a sub-block of block bytes
        0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0',
        0x03, 0x01, 0x00, 0x00, 0x00,              // label, two sub-blocks
        0x21, 0x00, 0x00,                          // label 0
    };
    const LoadResult result = loadBytes(join({kSignature87a, screenDescriptor(0x00, 7), extensions, imageDescriptor(10, 20, 8, 1), kFivePixelsOfOne}));
    EXPECT_EQ(result.end, kReturned);
    expectFivePixelPicture(result);
}

TEST(GifLoader, ReadsOnlyTheFirstImage) {
    // A second image that would be refused, then bytes no reader accepts.
    const Bytes rest = join({imageDescriptor(0, 0, 8, 1, 0x80), {0xFF, 0xFF, 0xFF}});
    // The surplus follows the first image's block terminator directly, with no trailer between
    // them. Flag 0x80 would bring the local colour map refusal if the loader went on.
    const LoadResult result = loadBytes(join({kSignature87a, screenDescriptor(0x00, 7), imageDescriptor(10, 20, 8, 1), kFivePixelsOfOne, rest}));
    EXPECT_EQ(result.end, kReturned);
    expectFivePixelPicture(result);
}

// Tests that open files by relative names run inside a scratch folder.
class GifLoaderInFolder : public ::testing::Test {
protected:
    // The scratch folder exists before the body runs, because members are constructed first. The
    // working directory belongs to the whole process, so these tests cannot share it with others
    // running at the same time.
    GifLoaderInFolder() : previous_(fs::current_path()) { fs::current_path(dir.path()); }
    // Leaves the folder before dir is destroyed, since members go after the destructor body.
    ~GifLoaderInFolder() override { fs::current_path(previous_); }
    ScratchDir dir;

private:
    fs::path previous_;
};

TEST_F(GifLoaderInFolder, AnEmptyNameAsksForOne) {
    dir.write("back.gif", fivePixelFile());
    // The second argument is what gets typed at the prompt, with \r as Enter. The answer has no
    // dot, so it is completed to back.gif like a name passed in.
    const LoadResult result = loadNamed("", "back\r");
    // Only the prompt's ten characters are compared, because the rest of the text depends on how
    // the answer is echoed.
    EXPECT_EQ(result.text.substr(0, 10), "GIF file? ");
    EXPECT_EQ(result.end, kReturned);
    expectFivePixelPicture(result);
}

TEST_F(GifLoaderInFolder, AnEmptyAnswerEndsWithoutAMessage) {
    const LoadResult result = loadNamed("", "\r");
    EXPECT_EQ(result.end, "ended 0");
    // The refusal messages end in a full stop and the prompt has none, so a missing dot means no
    // message was printed.
    EXPECT_EQ(result.text.find('.'), std::string::npos) << result.text;
    // An empty answer must not be completed to ".gif", which would be created here as an empty
    // file.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(GifLoaderInFolder, AddsGifOnlyToANameWithoutADot) {
    for (const std::string name : {"pic", "pic.GIF", "a.b", "..\\pic", ".hidden"}) {
        // A dot anywhere in the name counts, even a leading one or those in "..\pic". The
        // backslash is an ordinary character here, so that name is a plain file inside the scratch
        // folder.
        const std::string opened = name.find('.') == std::string::npos ? name + ".gif" : name;
        dir.write(opened, fivePixelFile());
        const LoadResult result = loadNamed(name);
        EXPECT_EQ(result.end, kReturned) << name;
        // Had the loader added a second extension, the missing file would have been created under
        // that name.
        EXPECT_FALSE(fs::exists(dir.path() / (opened + ".gif"))) << name;
        fs::remove(dir.path() / opened);
    }
}

TEST_F(GifLoaderInFolder, AMissingFileIsLeftBehindEmpty) {
    for (const std::string name : {"back.gif", "pic"}) {
        // Opening creates the file, and the signature check then finds nothing in it, which gives
        // the same end as an existing empty file.
        const LoadResult result = loadNamed(name);
        EXPECT_EQ(result.end, kRefused) << name;
        EXPECT_EQ(result.text, kNotGif) << name;
        const fs::path created = dir.path() / (name == "pic" ? "pic.gif" : name);
        // Must hold before file_size, which throws for a path that does not exist.
        ASSERT_TRUE(fs::is_regular_file(created)) << name;
        EXPECT_EQ(fs::file_size(created), 0u) << name;
    }
}

TEST_F(GifLoaderInFolder, AnExistingFileIsNeitherChangedNorTouched) {
    // One picture that loads, one that is refused and one that is empty, so the outcome of the
    // load makes no difference to the file.
    const Bytes files[] = {fivePixelFile(), {'G', 'I', 'F', '8', '9', 'a', 1, 2, 3}, {}};
    for (const Bytes& bytes : files) {
        const std::string path = dir.write("back.gif", bytes);
        const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(48);
        // Set after the write, which would reset it. Being two days back, the time cannot equal
        // that of a write made during the load.
        fs::last_write_time(path, old);
        loadNamed("back.gif");
        EXPECT_EQ(readFileBytes(path), bytes);
        EXPECT_EQ(fs::last_write_time(path), old);
    }
}

TEST_F(GifLoaderInFolder, TheNameNoLongerHoldsTheFileNameAfterwards) {
    dir.write("back.gif", fivePixelFile());
    const LoadResult result = loadNamed("back.gif");
    EXPECT_EQ(result.end, kReturned);
    // The string passed in as the name is reused for the image data, so it ends up with the
    // sub-block's two bytes, without their count. A caller that needs the name later has to keep a
    // copy.
    EXPECT_EQ(result.nameAfter, std::string("\x8C\x5D"));  // the last data sub-block read
}

TEST_F(GifLoaderInFolder, FilesThatCannotBeOpenedGiveTheirFailure) {
    // A folder whose name looks like a picture: the lookup succeeds but it cannot be read as a
    // file.
    fs::create_directory(dir.path() / "folder.gif");
    dir.write("plain.gif", fivePixelFile());
    struct Case {
        const char* name;
        FailureNumber failure;
    };
    // A missing file is created, but a missing folder is not, so the first path fails. In the
    // second, a regular file stands where a folder is needed.
    for (const Case c : {Case{"no/such/folder/back.gif", FailureNumber::PathNotFound},
                         Case{"plain.gif/back.gif", FailureNumber::PathNotFound},
                         Case{"folder.gif", FailureNumber::PathFileAccessError}}) {
        const LoadResult result = loadNamed(c.name);
        EXPECT_EQ(result.end, failure(c.failure)) << c.name;
        // The failure comes before the screen switch, so the display mode is still the one found
        // at the call.
        EXPECT_FALSE(result.graphicsMode) << c.name;
    }
}

TEST_F(GifLoaderInFolder, ADanglingLinkIsRefusedAndNothingIsCreatedWhereItPoints) {
    ScratchDir elsewhere;
    const fs::path target = elsewhere.path() / "planted.gif";
    // The link exists but its target does not, so creating a missing file through it would write
    // outside the folder.
    fs::create_symlink(target, dir.path() / "back.gif");
    const LoadResult result = loadNamed("back.gif");
    EXPECT_EQ(result.end, failure(FailureNumber::PathFileAccessError));
    // Checks the target's own path, where a file created through the link would appear.
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(GifLoaderInFolder, ALinkToAnExistingPictureIsRead) {
    ScratchDir elsewhere;
    const std::string target = elsewhere.write("real.gif", fivePixelFile());
    fs::create_symlink(target, dir.path() / "back.gif");
    // Links as such are accepted; the case above fails only because its target is missing.
    expectFivePixelPicture(loadNamed("back.gif"));
}

TEST_F(GifLoaderInFolder, AFileWithoutWriteAccessIsReadOnly) {
    // Root passes the permission checks, so the refusals below would not happen.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "write access is never refused to root";
    }
    const std::string path = dir.write("back.gif", fivePixelFile());
    // Lack of write permission alone must not stop a picture from loading.
    fs::permissions(path, fs::perms::owner_read);
    expectFivePixelPicture(loadNamed("back.gif"));

    fs::permissions(path, fs::perms::none);
    EXPECT_EQ(loadNamed("back.gif").end, failure(FailureNumber::PermissionDenied));

    // Without write permission on the folder the missing file cannot be created, so the load ends
    // in a failure instead of the usual refusal of an empty file. The execute bit stays so that
    // names in the folder can still be looked up.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(loadNamed("missing.gif").end, failure(FailureNumber::PermissionDenied));
}

// The program's own copy of the picture that has gone between its lookup
// and its open is refused as missing: nothing is created in its place,
// which is what the working directory's name alone gets.
TEST_F(GifLoaderInFolder, AMissingPictureIsCreatedOnlyWhereTheCallerAllows) {
    const struct {
        PictureFile::WhenMissing whenMissing;
        bool created;
    } cases[] = {{PictureFile::WhenMissing::CreateEmpty, true}, {PictureFile::WhenMissing::Refuse, false}};
    for (const auto& c : cases) {
        const fs::path path = dir.path() / "share" / "back.gif";
        fs::create_directories(path.parent_path());
        // Clears what the CreateEmpty round left, so both rounds start with the file missing. Its
        // folder exists, which leaves the file itself as the only thing absent.
        fs::remove(path);
        // Stays empty when the constructor does not throw, which keeps success apart from every
        // failure number.
        std::optional<int> failureNumber;
        try {
            // Opens PictureFile directly, because the choice between creating and refusing is made
            // by its caller.
            PictureFile file(path.string(), c.whenMissing);
        } catch (const RuntimeFailure& failure) {
            failureNumber = failure.number();
        }
        EXPECT_EQ(fs::exists(path), c.created);
        if (c.created) {
            EXPECT_EQ(fs::file_size(path), 0u);
            EXPECT_FALSE(failureNumber);
        } else {
            // An empty optional never equals a number, so this also fails if nothing was thrown.
            EXPECT_EQ(failureNumber, static_cast<int>(FailureNumber::PathNotFound));
        }
    }
}

TEST(PictureFile, SystemRefusalsMapToFailures) {
    struct Case {
        int errorNumber;
        FailureNumber failure;
    };
    // The mapping is called with bare error numbers, as conditions such as EIO or ENFILE are hard
    // to bring about with real files. Several codes share one failure: a folder, a read-only file
    // system, an overlong name and a link loop all give PathFileAccessError.
    for (const Case c : {Case{ENOENT, FailureNumber::PathNotFound}, Case{ENOTDIR, FailureNumber::PathNotFound},
                         Case{EACCES, FailureNumber::PermissionDenied}, Case{EPERM, FailureNumber::PermissionDenied},
                         Case{EMFILE, FailureNumber::TooManyFiles}, Case{ENFILE, FailureNumber::TooManyFiles},
                         Case{EIO, FailureNumber::DeviceIoError}, Case{EISDIR, FailureNumber::PathFileAccessError},
                         Case{EROFS, FailureNumber::PathFileAccessError}, Case{ENAMETOOLONG, FailureNumber::PathFileAccessError},
                         Case{ELOOP, FailureNumber::PathFileAccessError}}) {
        EXPECT_EQ(fileFailureFor(c.errorNumber), c.failure) << c.errorNumber;
    }
}

}  // namespace
}  // namespace foodweb::giftest
