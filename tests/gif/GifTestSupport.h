// Running the image loader in tests: GIF bytes written to a scratch folder,
// a Console over the fake host, and the way the load ended, in one record.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "console/RuntimeFailure.h"
#include "gif/GifLoader.h"
#include "support/FakeHost.h"

namespace foodweb::giftest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Every byte of a file.
inline Bytes readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder that is removed, with everything in it, afterwards.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "foodweb-gif-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string write(const std::string& name, const Bytes& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }

private:
    std::filesystem::path path_;
};

// Everything a test looks at after one call of loadGifImage.
struct LoadResult {
    // "returned", "ended N" (endProgram with status N) or "failure N" (a
    // run-time failure number).
    std::string end;
    std::string text;  // what the host was given to print in text mode
    bool graphicsMode = false;
    ScreenMemory screen{};
    Palette palette{};
    std::string nameAfter;

    std::uint8_t pixel(int x, int y) const { return screen[static_cast<std::size_t>(y * kScreenWidth + x)]; }
    // The pixels of row y from column x on.
    Bytes row(int y, int x = 0, int count = kScreenWidth) const {
        const auto start = screen.begin() + y * kScreenWidth + x;
        return Bytes(start, start + count);
    }
};

// Loads `name` over a fresh Console, with `keys` typed ahead.
inline LoadResult loadNamed(std::string name, const std::string& keys = "") {
    testing::FakeHost host;
    host.typeKeys(keys);
    Console console(host);
    LoadResult result;
    try {
        loadGifImage(console, name);
        result.end = "returned";
    } catch (const ProgramEnd& end) {
        result.end = "ended " + std::to_string(end.exitStatus);
    } catch (const RuntimeFailure& failure) {
        result.end = "failure " + std::to_string(failure.number());
    }
    result.text = host.textOutput;
    result.graphicsMode = console.inGraphicsMode();
    result.screen = console.screenMemory();
    result.palette = console.palette();
    result.nameAfter = name;
    return result;
}

inline LoadResult loadBytes(const Bytes& gif) {
    const ScratchDir dir;
    return loadNamed(dir.write("picture.gif", gif));
}

inline std::string failure(FailureNumber number) { return "failure " + std::to_string(static_cast<int>(number)); }
inline const std::string kReturned = "returned";
inline const std::string kRefused = "ended 1";

}  // namespace foodweb::giftest
