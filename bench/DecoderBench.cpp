// The picture loader against Wuffs and giflib 5, side by side on the same
// files.
//
// Every side starts from the same file in the page cache and ends with the
// image decoded into a 320x200 indexed screen: ours is `loadGifImage` as
// the title screens call it (open, header, palette, background fill, LZW
// decode into screen memory, close), on a Console already in graphics mode
// as at the second title screen. The others read the file into memory with
// one read and decode those bytes: Wuffs (its single-file C release, built
// from ../shared/peers when it is there) into a 320x200 indexed pixel
// buffer filled with the background colour first, giflib with `DGifOpen`
// over memory and `DGifSlurp`. Before timing, all of them are checked to
// give the same 64000 screen bytes.
//
// The pictures: the project's own (bench/data, made by our encoder, and the
// title picture), those Pillow drew at build time (bench/
// make-pillow-pictures.py: photo-like, dithered, a strip and a column), and
// every GIF87a file of ../shared/gif-corpus whose image fits the screen,
// has no local colour map and decodes alike on every side, when that folder
// is there. What is left out is said at the start.
//
// After the usual table the run prints the times and the ratios of the
// others' time to ours for each picture: of the medians, when the runs are
// repeated (as make bench does, the repetitions of all interleaved at
// random, so that a slow spell of a shared machine falls on every side),
// and what a load costs beyond reading its file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BenchHost.h"
#include "console/Console.h"
#include "gif/GifLoader.h"
#include "gif/PictureFile.h"

#ifdef FOODWEB_WITH_WUFFS
#include "wuffs-v0.4.c"
#endif

namespace {

using foodweb::kScreenBytes;
using foodweb::kScreenHeight;
using foodweb::kScreenWidth;
using foodweb::ScreenMemory;

struct Picture {
    std::string label;
    std::string path;
};

#define FOODWEB_BENCH_DATA FOODWEB_SOURCE_DIR "/bench/data/"
// The project's own pictures, in the source tree.
const Picture kOwnPictures[] = {
    {"photo", FOODWEB_BENCH_DATA "photo.gif"},
    {"noise", FOODWEB_BENCH_DATA "noise.gif"},
    {"flat", FOODWEB_BENCH_DATA "flat.gif"},
    {"scene", FOODWEB_BENCH_DATA "scene.gif"},
    {"back.gif", FOODWEB_SOURCE_DIR "/assets/back.gif"},
    {"photo-i", FOODWEB_BENCH_DATA "photo-interlaced.gif"},
    {"32x32", FOODWEB_BENCH_DATA "icon-32x32.gif"},
    {"36x28", FOODWEB_BENCH_DATA "photo-36x28.gif"},
    {"36x28-i", FOODWEB_BENCH_DATA "photo-36x28-interlaced.gif"},
    {"90x112", FOODWEB_BENCH_DATA "scene-90x112.gif"},
    {"100x100", FOODWEB_BENCH_DATA "photo-100x100.gif"},
    {"268x86", FOODWEB_BENCH_DATA "scene-268x86.gif"},
    {"1x1", FOODWEB_BENCH_DATA "pixel-1x1.gif"},
};
#undef FOODWEB_BENCH_DATA
// The one-pixel picture, the last, on which a load's fixed costs are
// measured.
const Picture& kFixedCostPicture = kOwnPictures[std::size(kOwnPictures) - 1];

// The whole file in one read, as the other sides fetch it on every run.
void readWholeFile(const std::string& path, std::vector<unsigned char>& bytes) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
        throw std::runtime_error("cannot read " + path);
    }
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    bytes.resize(done);
}

struct MemoryReader {
    const std::vector<unsigned char>* bytes;
    std::size_t position = 0;
};

int readFromMemory(GifFileType* file, GifByteType* destination, int count) {
    auto* reader = static_cast<MemoryReader*>(file->UserData);
    const std::size_t available = reader->bytes->size() - reader->position;
    const std::size_t taken = std::min(available, static_cast<std::size_t>(count));
    std::memcpy(destination, reader->bytes->data() + reader->position, taken);
    reader->position += taken;
    return static_cast<int>(taken);
}

// One giflib decode: open over memory, slurp, and hand the file to `use`
// before closing it.
template <typename Use>
void decodeWithGiflib(const std::vector<unsigned char>& bytes, Use use) {
    MemoryReader reader{&bytes};
    int error = 0;
    GifFileType* file = DGifOpen(&reader, readFromMemory, &error);
    if (file == nullptr) {
        throw std::runtime_error(std::string("giflib: ") + GifErrorString(error));
    }
    if (DGifSlurp(file) != GIF_OK || file->ImageCount < 1) {
        const int slurpError = file->Error;
        DGifCloseFile(file, &error);
        throw std::runtime_error(std::string("giflib: ") + GifErrorString(slurpError));
    }
    use(*file);
    DGifCloseFile(file, &error);
}

// giflib's first image as it would stand on the 320x200 screen.
ScreenMemory giflibScreen(const GifFileType& file) {
    ScreenMemory screen;
    screen.fill(static_cast<std::uint8_t>(file.SBackGroundColor));
    const SavedImage& image = file.SavedImages[0];
    const GifImageDesc& place = image.ImageDesc;
    for (int row = 0; row < place.Height; ++row) {
        for (int column = 0; column < place.Width; ++column) {
            const int x = place.Left + column;
            const int y = place.Top + row;
            if (x < kScreenWidth && y < kScreenHeight) {
                screen[static_cast<std::size_t>(y * kScreenWidth + x)] =
                    image.RasterBits[static_cast<std::size_t>(row * place.Width + column)];
            }
        }
    }
    return screen;
}

#ifdef FOODWEB_WITH_WUFFS
// Wuffs' side: its decoder and a 320x200 indexed pixel buffer (the palette
// in front, as Wuffs lays it out), made once and used for every run.
class WuffsScreen {
public:
    WuffsScreen() : decoder_(static_cast<wuffs_gif__decoder*>(::operator new(sizeof__wuffs_gif__decoder()))) {}
    ~WuffsScreen() { ::operator delete(decoder_); }
    WuffsScreen(const WuffsScreen&) = delete;
    WuffsScreen& operator=(const WuffsScreen&) = delete;

    // Decodes the first image of `bytes` onto the background colour (the
    // logical screen descriptor's byte 11), as the screen would show it.
    void decode(std::vector<unsigned char>& bytes) {
        check(wuffs_gif__decoder__initialize(decoder_, sizeof__wuffs_gif__decoder(), WUFFS_VERSION,
                                             WUFFS_INITIALIZE__LEAVE_INTERNAL_BUFFERS_UNINITIALIZED));
        wuffs_base__io_buffer source = wuffs_base__ptr_u8__reader(bytes.data(), bytes.size(), true);
        wuffs_base__image_config config{};
        check(wuffs_gif__decoder__decode_image_config(decoder_, &config, &source));
        wuffs_base__pixel_config pixels{};
        wuffs_base__pixel_config__set(&pixels, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
                                      WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, kScreenWidth, kScreenHeight);
        wuffs_base__pixel_buffer buffer{};
        check(wuffs_base__pixel_buffer__set_from_slice(&buffer, &pixels,
                                                       wuffs_base__make_slice_u8(memory_.data(), memory_.size())));
        std::memset(screen(), bytes.size() > 11 ? bytes[11] : 0, kScreenBytes);
        check(wuffs_gif__decoder__decode_frame(decoder_, &buffer, &source, WUFFS_BASE__PIXEL_BLEND__SRC,
                                               wuffs_base__empty_slice_u8(), nullptr));
    }
    std::uint8_t* screen() { return memory_.data() + WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH; }

private:
    static void check(wuffs_base__status status) {
        if (!wuffs_base__status__is_ok(&status)) {
            throw std::runtime_error(std::string("wuffs: ") + wuffs_base__status__message(&status));
        }
    }

    wuffs_gif__decoder* decoder_;
    std::vector<std::uint8_t> memory_ =
        std::vector<std::uint8_t>(WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH + kScreenBytes);
};
#endif

void setPixelCounter(benchmark::State& state) {
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(state.iterations()) * kScreenBytes,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The screen giflib gives the picture, which every side must match.
ScreenMemory expectedScreen(const Picture& picture) {
    std::vector<unsigned char> bytes;
    readWholeFile(picture.path, bytes);
    ScreenMemory expected;
    decodeWithGiflib(bytes, [&expected](const GifFileType& file) { expected = giflibScreen(file); });
    return expected;
}

// The screen is only looked at (a writable look would count it all as
// drawn on), so each load finds it as the load before left it, as the
// title screens do.
void loadWithOurs(benchmark::State& state, const Picture& picture) {
    foodweb::bench::BenchHost host;
    foodweb::Console console(host);
    std::string name = picture.path;
    foodweb::loadGifImage(console, name);  // also switches to graphics mode
    if (std::as_const(console).screenMemory() != expectedScreen(picture)) {
        state.SkipWithError("our screen differs from giflib's");
        return;
    }
    for (auto _ : state) {
        name = picture.path;
        foodweb::loadGifImage(console, name);
        benchmark::DoNotOptimize(std::as_const(console).screenMemory().data());
        benchmark::ClobberMemory();
    }
    setPixelCounter(state);
}

// The same load onto a screen drawn on all over before each one (marked
// so, which costs next to nothing), so that the background fill stores
// the whole screen, as it must on a screen the Console knows nothing of.
void loadOntoDrawnScreen(benchmark::State& state, const Picture& picture) {
    foodweb::bench::BenchHost host;
    foodweb::Console console(host);
    std::string name = picture.path;
    foodweb::loadGifImage(console, name);
    for (auto _ : state) {
        benchmark::DoNotOptimize(console.screenMemory().data());
        name = picture.path;
        foodweb::loadGifImage(console, name);
        benchmark::ClobberMemory();
    }
}

#ifdef FOODWEB_WITH_WUFFS
void loadWithWuffs(benchmark::State& state, const Picture& picture) {
    WuffsScreen wuffs;
    std::vector<unsigned char> bytes;
    readWholeFile(picture.path, bytes);
    wuffs.decode(bytes);
    if (std::memcmp(wuffs.screen(), expectedScreen(picture).data(), kScreenBytes) != 0) {
        state.SkipWithError("Wuffs' screen differs from giflib's");
        return;
    }
    for (auto _ : state) {
        readWholeFile(picture.path, bytes);
        wuffs.decode(bytes);
        benchmark::DoNotOptimize(wuffs.screen());
        benchmark::ClobberMemory();
    }
    setPixelCounter(state);
}
#endif

void loadWithGiflib(benchmark::State& state, const Picture& picture) {
    std::vector<unsigned char> bytes;
    for (auto _ : state) {
        readWholeFile(picture.path, bytes);
        decodeWithGiflib(bytes, [](const GifFileType& file) { benchmark::DoNotOptimize(file.SavedImages[0].RasterBits); });
    }
    setPixelCounter(state);
}

// The file's own read as our loader makes it: opened read-only, one read into the file buffer (the whole of a small file), and
// closed. What a load costs beyond this is the loader's own.
void readFileOnly(benchmark::State& state, const Picture& picture) {
    std::vector<std::uint8_t> bytes(16384);
    for (auto _ : state) {
        foodweb::PictureFile file(picture.path, foodweb::PictureFile::WhenMissing::Refuse);
        benchmark::DoNotOptimize(file.read(bytes.data(), 1));
    }
}

std::string benchmarkName(const char* side, const std::string& label) {
    std::string name = "Decode/";
    name += side;
    name += '/';
    name += label;
    return name;
}

// The console table as usual, and the times kept for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const std::vector<Picture>& pictures) : pictures_(pictures) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            // The median of repeated runs where there is one, else the run.
            const std::string name = run.run_name.str();
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && medianTaken_.count(name) == 0)) {
                nanoseconds_[name] = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
            if (median) {
                medianTaken_.insert(name);
            }
        }
    }

    void printRatios() const {
        int labelWidth = 9;
        for (const Picture& picture : pictures_) {
            labelWidth = std::max(labelWidth, static_cast<int>(picture.label.size()));
        }
        std::printf("\n%-*s %10s %10s %10s %12s %13s %13s\n", labelWidth, "picture", "ours us", "Wuffs us",
                    "giflib us", "ours ns/px", "Wuffs / ours", "giflib / ours");
        for (const Picture& picture : pictures_) {
            const double ours = time("ours", picture);
            if (ours <= 0) {
                continue;
            }
            const double wuffs = time("wuffs", picture);
            const double giflib = time("giflib", picture);
            std::printf("%-*s %10.1f %10s %10s %12.3f %12s %13s\n", labelWidth, picture.label.c_str(), ours / 1e3,
                        microseconds(wuffs).c_str(), microseconds(giflib).c_str(), ours / kScreenBytes,
                        ratio(wuffs, ours).c_str(), ratio(giflib, ours).c_str());
        }
        // A load's fixed cost: beyond its file's read, on the one-pixel picture.
        const Picture& smallest = kFixedCostPicture;
        const double ours = time("ours", smallest);
        const double read = time("file-read", smallest);
        if (ours > 0 && read > 0) {
            std::printf("\n%s: the file's read %.2f us, our load %.2f us: %.2f us beyond the read\n", smallest.label.c_str(),
                        read / 1e3, ours / 1e3, (ours - read) / 1e3);
        }
        const double drawn = time("ours-drawn-screen", smallest);
        if (drawn > 0 && read > 0) {
            std::printf("%s onto a screen drawn on all over: our load %.2f us: %.2f us beyond the read\n",
                        smallest.label.c_str(), drawn / 1e3, (drawn - read) / 1e3);
        }
    }

private:
    double time(const char* side, const Picture& picture) const {
        const auto found = nanoseconds_.find(benchmarkName(side, picture.label));
        return found == nanoseconds_.end() ? 0 : found->second;
    }
    static std::string microseconds(double nanoseconds) {
        char text[32] = "-";
        if (nanoseconds > 0) {
            std::snprintf(text, sizeof text, "%.1f", nanoseconds / 1e3);
        }
        return text;
    }
    static std::string ratio(double theirs, double ours) {
        char text[32] = "-";
        if (theirs > 0) {
            std::snprintf(text, sizeof text, "%.2fx", theirs / ours);
        }
        return text;
    }

    const std::vector<Picture>& pictures_;
    std::map<std::string, double> nanoseconds_;
    std::set<std::string> medianTaken_;
};

// Why a picture cannot be measured alike on every side ("" when it can):
// all must decode it without an error, to the same screen.
std::string unusable(const Picture& picture) {
    try {
        const ScreenMemory expected = expectedScreen(picture);
        foodweb::bench::BenchHost host;
        foodweb::Console console(host);
        std::string name = picture.path;
        foodweb::loadGifImage(console, name);
        if (std::as_const(console).screenMemory() != expected) {
            return "our screen differs from giflib's";
        }
#ifdef FOODWEB_WITH_WUFFS
        WuffsScreen wuffs;
        std::vector<unsigned char> bytes;
        readWholeFile(picture.path, bytes);
        wuffs.decode(bytes);
        if (std::memcmp(wuffs.screen(), expected.data(), kScreenBytes) != 0) {
            return "Wuffs' screen differs from giflib's";
        }
#endif
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "our loader ended the program or failed";
    }
    return "";
}

// Whether a file is GIF87a with a first image that lies on the screen and
// has no local colour map (which the loader refuses).
bool fitsTheScreen(const std::vector<unsigned char>& bytes) {
    constexpr std::size_t kHeaderBytes = 13;
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), "GIF87a", 6) != 0) {
        return false;
    }
    const unsigned flags = bytes[10];
    std::size_t at = kHeaderBytes + ((flags & 0x80) != 0 ? 3u << ((flags & 7) + 1) : 0u);
    while (at + 1 < bytes.size() && bytes[at] == 0x21) {
        at += 2;
        while (at < bytes.size() && bytes[at] != 0) {
            at += bytes[at] + 1u;
        }
        ++at;
    }
    if (at + 10 > bytes.size() || bytes[at] != 0x2C) {
        return false;
    }
    const auto word = [&](std::size_t offset) { return bytes[at + offset] | bytes[at + offset + 1] << 8; };
    const int left = word(1);
    const int top = word(3);
    const int width = word(5);
    const int height = word(7);
    return width > 0 && height > 0 && left + width <= kScreenWidth && top + height <= kScreenHeight &&
           (bytes[at + 9] & 0x80) == 0;
}

// The files under a folder, in path order.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Every picture to measure, with a line for each group left out.
std::vector<Picture> benchmarkPictures() {
    std::vector<Picture> pictures;
    for (const Picture& picture : kOwnPictures) {
        if (::access(picture.path.c_str(), R_OK) != 0) {
            std::printf("%s is missing, left out\n", picture.path.c_str());
            continue;
        }
        pictures.push_back(picture);
    }
    const std::filesystem::path pillow = FOODWEB_PILLOW_PICTURES;
    if (!std::filesystem::is_directory(pillow)) {
        std::printf("Pillow's pictures left out: %s is absent (the build draws them where it finds python3-pil)\n",
                    pillow.c_str());
    } else {
        for (const std::filesystem::path& file : filesIn(pillow)) {
            pictures.push_back({file.stem().string(), file.string()});
        }
    }
    const std::filesystem::path corpus = FOODWEB_SOURCE_DIR "/../shared/gif-corpus";
    if (!std::filesystem::is_directory(corpus)) {
        std::printf("the shared GIF corpus is absent (%s): its pictures are left out\n", corpus.c_str());
        return pictures;
    }
    int notFitting = 0;
    std::map<std::string, int> unusableFiles;  // by reason
    std::set<std::string> labels;
    for (const std::filesystem::path& file : filesIn(corpus)) {
        std::vector<unsigned char> bytes;
        readWholeFile(file.string(), bytes);
        if (!fitsTheScreen(bytes)) {
            ++notFitting;
            continue;
        }
        std::string label = "c:" + file.stem().string();
        if (!labels.insert(label).second) {
            label = "c:" + file.parent_path().filename().string() + "/" + file.stem().string();
            labels.insert(label);
        }
        const Picture picture{label, file.string()};
        if (const std::string why = unusable(picture); !why.empty()) {
            // A file one side cannot decode is counted; one that sides
            // decode to other screens is named.
            if (why.find("differs") == std::string::npos) {
                ++unusableFiles[why];
            } else {
                std::printf("%s left out: %s\n", file.lexically_relative(corpus).c_str(), why.c_str());
            }
            continue;
        }
        pictures.push_back(picture);
    }
    std::printf("the shared GIF corpus: %d files not GIF87a, or not an image that fits the screen without a local "
                "colour map, left out\n", notFitting);
    for (const auto& [why, count] : unusableFiles) {
        std::printf("the shared GIF corpus: %d files left out: %s\n", count, why.c_str());
    }
    return pictures;
}

}  // namespace

int main(int argc, char** argv) {
#ifndef FOODWEB_WITH_WUFFS
    std::printf("Wuffs not found, skipped (it is read from ../shared/peers/wuffs-v0.4.c when present)\n");
#endif
    const std::vector<Picture> pictures = benchmarkPictures();
    for (const Picture& picture : pictures) {
        benchmark::RegisterBenchmark(benchmarkName("ours", picture.label).c_str(), loadWithOurs, picture)
            ->Unit(benchmark::kMicrosecond);
#ifdef FOODWEB_WITH_WUFFS
        benchmark::RegisterBenchmark(benchmarkName("wuffs", picture.label).c_str(), loadWithWuffs, picture)
            ->Unit(benchmark::kMicrosecond);
#endif
        benchmark::RegisterBenchmark(benchmarkName("giflib", picture.label).c_str(), loadWithGiflib, picture)
            ->Unit(benchmark::kMicrosecond);
    }
    const Picture& smallest = kFixedCostPicture;
    benchmark::RegisterBenchmark(benchmarkName("file-read", smallest.label).c_str(), readFileOnly, smallest)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(benchmarkName("ours-drawn-screen", smallest.label).c_str(), loadOntoDrawnScreen,
                                 smallest)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(pictures);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
