// Runs the real program headless in a fresh working directory and reads
// back what it left: standard output and error, the exit status, the text
// dump and the screenshot.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace foodweb::e2e {

struct RunResult {
    int exitStatus = -1;  // the process's exit status; -1 when it was killed
    bool timedOut = false;
    std::string standardOutput;
    std::string standardError;
    long peakMemoryKilobytes = 0;  // the process's peak resident set
};

struct Rgb8 {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb8&, const Rgb8&) = default;
};

// An 8-bit indexed PNG read back: pixel values are palette indexes.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indexes;  // row by row
    std::vector<Rgb8> palette;          // the PLTE entries

    std::uint8_t at(int x, int y) const { return indexes.at(static_cast<std::size_t>(y * width + x)); }
};

// Reads an indexed PNG; a missing or unreadable file, or one that is not
// 8-bit indexed, fails the current test and gives an empty image.
IndexedImage readIndexedPng(const std::filesystem::path& path);

// Writes an image back as an indexed PNG (for the -ACTUAL.png beside a
// golden one).
void writeIndexedPng(const std::filesystem::path& path, const IndexedImage& image);

// Compares pixel indexes and palette with a golden PNG. On a mismatch the
// actual image is written beside the golden one as NAME-ACTUAL.png and the
// current test fails with the first differing pixel.
void expectMatchesGolden(const IndexedImage& actual, const std::filesystem::path& golden);

// The palette entries a GIF file's global colour map gives, as a
// screenshot shows them: each map byte divided by 4, then scaled back to
// 8 bits. Empty when the file has no global map.
std::vector<Rgb8> screenshotColoursOfGif(const std::filesystem::path& gif);

// A file's bytes; empty when it is missing or cannot be read.
std::string readAll(const std::filesystem::path& path);

// The picture the program reads at start, as the repository ships it.
std::filesystem::path repositoryBackGif();

// One run of the program in a fresh temporary working directory, removed
// again when the object goes.
class ProgramRun {
public:
    ProgramRun();
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path file(const std::string& name) const { return directory_ / name; }

    // Copies the repository's back.gif into the working directory; false
    // when the repository has none.
    bool copyBackGif();
    // The title picture back.gif: these bytes, or the repository's when
    // there are none; false when the repository has none.
    bool usePicture(const std::string& bytes);
    void writeFile(const std::string& name, const std::string& bytes) const;

    // Runs the program with these arguments; killed after the timeout.
    RunResult run(const std::vector<std::string>& arguments,
                  std::chrono::seconds timeout = std::chrono::seconds(60)) const;
    // The same with another copy of the program.
    RunResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         std::chrono::seconds timeout = std::chrono::seconds(60)) const;

    // Runs headless with a key script (through a file, so it may be long),
    // writing the text dump and the screenshot of the last frame.
    RunResult runKeys(const std::string& keyScript,
                      std::chrono::seconds timeout = std::chrono::seconds(60)) const;

    // After runKeys: the 25 rows of the text dump (40 characters each) and
    // the screenshot.
    std::vector<std::string> textDump() const;
    IndexedImage screenshot() const;

private:
    std::filesystem::path directory_;
};

// A copy of the program alone in a folder of its own: no window module and
// no title picture of its own, so a run without back.gif in its working
// directory shows what the program does when there is none anywhere.
class LoneProgram {
public:
    LoneProgram();
    const std::filesystem::path& path() const { return path_; }

private:
    ProgramRun folder_;
    std::filesystem::path path_;
};

// What a headless run says on standard error when its script runs out
// (status 3).
inline constexpr const char* kScriptEndedLine = "foodweb: the key script ended while the program waited for a key\n";

// The keys that dismiss the two title screens, followed by `keys`.
std::string afterTitleScreens(const std::string& keys);

// A fixture with one program run whose working directory holds the
// repository's back.gif.
class HeadlessRun : public ::testing::Test {
protected:
    void SetUp() override { program.copyBackGif(); }
    // Plays the keys after the title screens; the text dump and the
    // screenshot are then read from `program`.
    RunResult play(const std::string& keys) { return program.runKeys(afterTitleScreens(keys)); }

    ProgramRun program;
};

}  // namespace foodweb::e2e
