// Where the title picture comes from: back.gif in the working directory
// whenever anything of that name is there; otherwise the program's own
// copy, installed beside it (../share/foodweb) or, from the build tree, the
// source tree's assets/. The run then leaves the working directory as it
// found it.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

namespace fs = std::filesystem;

// A copy of the program laid out as an installed tree: P/bin/foodweb and
// P/share/foodweb/back.gif.
class InstalledProgram {
public:
    InstalledProgram() : program_(root_.file("bin/foodweb")) {
        fs::create_directories(root_.file("bin"));
        fs::create_directories(root_.file("share/foodweb"));
        fs::copy_file(FOODWEB_BINARY, program_);
        fs::copy_file(repositoryBackGif(), root_.file("share/foodweb/back.gif"));
    }
    const fs::path& program() const { return program_; }

private:
    ProgramRun root_;
    fs::path program_;
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// Runs `program` headless in `workingDirectory` with `keys`, the screenshot
// written into `outputs`.
IndexedImage screenAfter(const fs::path& program, const ProgramRun& workingDirectory, const std::string& keys,
                         const ProgramRun& outputs) {
    const fs::path shot = outputs.file("shot.png");
    fs::remove(shot);
    const RunResult result =
        workingDirectory.runProgram(program, {"--headless", "--keys", keys, "--screenshot", shot.string()});
    EXPECT_EQ(result.exitStatus, 3) << result.standardOutput << result.standardError;
    return readIndexedPng(shot);
}

TEST(PictureLocation, FromAnEmptyFolderBothTitleScreensShowTheProgramsOwnPictureAndLeaveNoFile) {
    if (!fs::exists(repositoryBackGif())) {
        GTEST_SKIP() << "no assets/back.gif in the repository";
    }
    const InstalledProgram installed;
    const ProgramRun outputs;
    ProgramRun withPicture;
    ASSERT_TRUE(withPicture.copyBackGif());
    struct Layout {
        const char* name;
        fs::path program;
    };
    const Layout layouts[] = {{"installed", installed.program()}, {"build tree", FOODWEB_BINARY}};
    for (const std::string keys : {"{wait}", "t{wait}"}) {
        const IndexedImage expected = screenAfter(FOODWEB_BINARY, withPicture, keys, outputs);
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(layout.name) + ", keys " + keys);
            const ProgramRun empty;
            const IndexedImage shown = screenAfter(layout.program, empty, keys, outputs);
            EXPECT_EQ(shown.indexes, expected.indexes);
            EXPECT_EQ(shown.palette, expected.palette);
            EXPECT_EQ(entriesOf(empty.directory()), std::vector<std::string>{});
        }
    }
}

TEST(PictureLocation, AnythingNamedBackGifInTheWorkingDirectoryWins) {
    if (!fs::exists(repositoryBackGif())) {
        GTEST_SKIP() << "no assets/back.gif in the repository";
    }
    const InstalledProgram installed;

    // The shipped picture with another first colour after black.
    std::string recoloured = readAll(repositoryBackGif());
    constexpr std::size_t kSecondColourAt = 13 + 3;
    recoloured[kSecondColourAt] = static_cast<char>(~recoloured[kSecondColourAt]);
    {
        const ProgramRun program;
        program.writeFile("back.gif", recoloured);
        const ProgramRun outputs;
        const IndexedImage shown = screenAfter(installed.program(), program, "{wait}", outputs);
        const std::vector<Rgb8> colours = screenshotColoursOfGif(program.file("back.gif"));
        ASSERT_GE(shown.palette.size(), colours.size());
        EXPECT_EQ(std::vector<Rgb8>(shown.palette.begin(), shown.palette.begin() + static_cast<long>(colours.size())),
                  colours);
        EXPECT_EQ(readAll(program.file("back.gif")), recoloured);
    }

    // Files the loader refuses are refused, not replaced by the installed one.
    struct Case {
        const char* name;
        bool directory;
        std::string contents;
        std::string firstOutput;
    };
    const Case cases[] = {
        {"an empty file", false, "", "Not a GIF87a file.\n"},
        {"a GIF89a file", false, "GIF89a" + readAll(repositoryBackGif()).substr(6), "Not a GIF87a file.\n"},
        {"a directory", true, "", "\nPath/File access error in module "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun program;
        if (c.directory) {
            fs::create_directory(program.file("back.gif"));
        } else {
            program.writeFile("back.gif", c.contents);
        }
        const RunResult result = program.runProgram(installed.program(), {"--headless"});
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_EQ(result.standardOutput.substr(0, c.firstOutput.size()), c.firstOutput) << result.standardOutput;
        if (!c.directory) {
            EXPECT_EQ(readAll(program.file("back.gif")), c.contents);
        }
    }
}

}  // namespace
}  // namespace foodweb::e2e
