// The picture loader against giflib 5, side by side on the same files.
//
// Both sides start from the same file in the page cache and end with the
// image decoded: ours is `loadGifImage` as the title screens call it (open,
// header, palette, background fill, LZW decode into screen memory, close),
// on a Console already in graphics mode as at the second title screen;
// giflib's is open, one read of the file into memory, close, then
// `DGifOpen` with a read callback over that memory and `DGifSlurp`.
// Before timing, the two are checked to give the same 64000 screen bytes
// (giflib's image placed on a background-coloured screen).
//
// After the usual table the run prints ns per pixel for both and the ratio
// giflib time / our time for each picture: of the medians, when the runs
// are repeated (as make bench does, the repetitions of all ten interleaved
// at random, so that a slow spell of a shared machine falls on both sides).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "console/Console.h"
#include "gif/GifLoader.h"

namespace {

using foodweb::kScreenBytes;
using foodweb::kScreenHeight;
using foodweb::kScreenWidth;
using foodweb::ScreenMemory;

struct Picture {
    const char* label;
    const char* path;  // in the source tree
    double ratioTarget;
};

const Picture kPictures[] = {
    {"photo", FOODWEB_SOURCE_DIR "/bench/data/photo.gif", 2.0},
    {"noise", FOODWEB_SOURCE_DIR "/bench/data/noise.gif", 2.0},
    {"flat", FOODWEB_SOURCE_DIR "/bench/data/flat.gif", 15.0},
    {"scene", FOODWEB_SOURCE_DIR "/bench/data/scene.gif", 15.0},
    {"back.gif", FOODWEB_SOURCE_DIR "/assets/back.gif", 0.0},
};

// The whole file in one read, as giflib's side fetches it on every run.
void readWholeFile(const char* path, std::vector<unsigned char>& bytes) {
    const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
        throw std::runtime_error(std::string("cannot read ") + path);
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

void setPixelCounter(benchmark::State& state) {
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(state.iterations()) * kScreenBytes,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void loadWithOurs(benchmark::State& state, const Picture& picture) {
    foodweb::bench::BenchHost host;
    foodweb::Console console(host);
    std::string name = picture.path;
    foodweb::loadGifImage(console, name);  // also switches to graphics mode

    std::vector<unsigned char> bytes;
    readWholeFile(picture.path, bytes);
    ScreenMemory expected;
    decodeWithGiflib(bytes, [&expected](const GifFileType& file) { expected = giflibScreen(file); });
    if (console.screenMemory() != expected) {
        state.SkipWithError("our screen differs from giflib's");
        return;
    }
    for (auto _ : state) {
        name = picture.path;
        foodweb::loadGifImage(console, name);
        benchmark::DoNotOptimize(console.screenMemory().data());
        benchmark::ClobberMemory();
    }
    setPixelCounter(state);
}

void loadWithGiflib(benchmark::State& state, const Picture& picture) {
    std::vector<unsigned char> bytes;
    for (auto _ : state) {
        readWholeFile(picture.path, bytes);
        decodeWithGiflib(bytes, [](const GifFileType& file) { benchmark::DoNotOptimize(file.SavedImages[0].RasterBits); });
    }
    setPixelCounter(state);
}

std::string benchmarkName(const char* side, const char* label) {
    std::string name = "Decode/";
    name += side;
    name += '/';
    name += label;
    return name;
}

// The console table as usual, and the times kept for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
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
        std::printf("\n%-9s %12s %12s %14s %14s %9s %7s\n", "picture", "ours us", "giflib us", "ours ns/px",
                    "giflib ns/px", "ratio", "target");
        for (const Picture& picture : kPictures) {
            const auto ours = nanoseconds_.find(benchmarkName("ours", picture.label));
            const auto giflib = nanoseconds_.find(benchmarkName("giflib", picture.label));
            if (ours == nanoseconds_.end() || giflib == nanoseconds_.end()) {
                continue;
            }
            char target[16] = "-";
            if (picture.ratioTarget > 0) {
                std::snprintf(target, sizeof target, ">=%.0fx", picture.ratioTarget);
            }
            std::printf("%-9s %12.1f %12.1f %14.3f %14.3f %8.2fx %7s\n", picture.label, ours->second / 1e3,
                        giflib->second / 1e3, ours->second / kScreenBytes, giflib->second / kScreenBytes,
                        giflib->second / ours->second, target);
        }
    }

private:
    std::map<std::string, double> nanoseconds_;
    std::set<std::string> medianTaken_;
};

}  // namespace

int main(int argc, char** argv) {
    for (const Picture& picture : kPictures) {
        if (::access(picture.path, R_OK) != 0) {
            std::fprintf(stderr, "decoder_bench: %s is missing, left out\n", picture.path);
            continue;
        }
        benchmark::RegisterBenchmark(benchmarkName("ours", picture.label).c_str(), loadWithOurs, picture)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(benchmarkName("giflib", picture.label).c_str(), loadWithGiflib, picture)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
