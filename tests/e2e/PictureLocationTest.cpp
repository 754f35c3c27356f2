// Where the title picture comes from: back.gif in the working directory
// whenever anything of that name is there; otherwise the program's own
// copy, installed beside it (../share/foodweb) or, from the build tree, the
// source tree's assets/. The run then leaves the working directory as it
// found it.
#include <filesystem>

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
    fs::path picture() const { return root_.file("share/foodweb/back.gif"); }

private:
    ProgramRun root_;
    fs::path program_;
};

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

// The picture a run from an empty folder reads is the installed one: an
// output aimed at it, by its path or through a linked folder, is refused
// before the
// run like one aimed at back.gif, which is refused too (it would take the
// installed picture's place in every later run there).
TEST(PictureLocation, AnOutputAimedAtTheInstalledPictureTheRunReadsIsRefused) {
    if (!fs::exists(repositoryBackGif())) {
        GTEST_SKIP() << "no assets/back.gif in the repository";
    }
    const InstalledProgram installed;
    const std::string picture = installed.picture().string();
    const std::string before = readAll(installed.picture());
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"--screenshot", picture}, "foodweb: --screenshot: " + picture + " is the title picture\n"},
        {{"--record-gif", "data/back.gif"}, "foodweb: --record-gif: data/back.gif is the title picture\n"},
        {{"--keys", "{shot " + picture + "}"}, "foodweb: {shot}: " + picture + " is the title picture\n"},
        {{"--csv", "back.gif"}, "foodweb: --csv: back.gif is the title picture\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const ProgramRun empty;
        fs::create_directory_symlink(installed.picture().parent_path(), empty.file("data"));
        std::vector<std::string> arguments = {"--headless"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const RunResult result = empty.runProgram(installed.program(), arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardError, c.error);
        EXPECT_EQ(readAll(installed.picture()), before);
        EXPECT_EQ(entriesOf(empty.directory()), std::vector<std::string>{"data"});
    }
}

}  // namespace
}  // namespace foodweb::e2e
