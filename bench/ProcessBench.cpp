// The program as a process, run headless in a scratch folder holding a
// copy of the title picture:
//
//   Startup   exec to the first title screen waiting for a key: an empty
//             key script, so the run ends there (status 3) once the host
//             has seen the program sit idle; the time includes the exit.
//   FullRun   a whole session (title screens, setup, 1100 generations in
//             panel mode, the rate editor, graph-only mode, quit); the
//             figure of interest is its peak resident memory.
//   GifSize   --record-gif of a run from the start: title screens, setup,
//             then 1005 generations in panel mode, or "g" and 100
//             generations graph-only; the figure is the file's size.
//   PerKey    the cost of one "s" on the simulation screen, from outside:
//             a run given 100 000 "s" keys against the same run given
//             none, the minimum of 7 of each, interleaved, in wall time;
//             the difference divided by the keys. Once in panel mode, once
//             after "g" (graph only).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "foodweb-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        path_ = pattern;
        fs::copy_file(FOODWEB_SOURCE_DIR "/assets/back.gif", path_ / "back.gif");
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

struct Exit {
    int status = -1;
    long peakResidentKilobytes = 0;
    double wallSeconds = 0;
};

// Runs the program in `folder` with these arguments, its output discarded.
Exit runProgram(const fs::path& folder, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    std::string program = FOODWEB_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    Exit exit;
    const auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        struct rusage usage {};
        if (::wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
            exit.status = WEXITSTATUS(status);
            exit.peakResidentKilobytes = usage.ru_maxrss;
        }
    }
    exit.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    return exit;
}

void startup(benchmark::State& state) {
    const ScratchFolder folder;
    for (auto _ : state) {
        if (runProgram(folder.path(), {"--headless", "--keys", ""}).status != 3) {
            state.SkipWithError("the program did not stop at the first title screen");
            break;
        }
    }
}

std::string fullSessionKeys() {
    std::string keys = "tt1{Enter}";
    keys += std::string(1100, 's');
    keys += "+++++s";
    keys += "b1{Enter}b{Enter}+++-qs";  // the rate editor: Rabbit's birth rate
    keys += "g";
    keys += std::string(100, 's');
    keys += "q3{Enter}";
    return keys;
}

void fullRun(benchmark::State& state) {
    const ScratchFolder folder;
    const fs::path script = folder.path() / "session.keys";
    std::ofstream(script) << fullSessionKeys();
    long peak = 0;
    for (auto _ : state) {
        const Exit exit = runProgram(folder.path(), {"--headless", "--keys-file", script.string()});
        if (exit.status != 0) {
            state.SkipWithError("the full session did not end normally");
            break;
        }
        peak = std::max(peak, exit.peakResidentKilobytes);
    }
    state.counters["peak_rss_kB"] = benchmark::Counter(static_cast<double>(peak));
}

void gifSize(benchmark::State& state, const std::string& generations) {
    const ScratchFolder folder;
    const std::string keys = "tt1{Enter}" + generations + "q3{Enter}";
    for (auto _ : state) {
        if (runProgram(folder.path(), {"--headless", "--keys", keys, "--record-gif", "run.gif"}).status != 0) {
            state.SkipWithError("the recorded run did not end normally");
            break;
        }
    }
    std::error_code missing;
    const auto bytes = fs::file_size(folder.path() / "run.gif", missing);
    state.counters["gif_bytes"] = benchmark::Counter(missing ? 0.0 : static_cast<double>(bytes));
}

// Up to the simulation screen in panel mode, or after "g" in graph-only
// mode; the script then runs out there and the run ends with status 3.
void perKey(benchmark::State& state, const std::string& toTheScreen) {
    constexpr int kKeys = 100000;
    constexpr int kRuns = 7;
    const ScratchFolder folder;
    const fs::path without = folder.path() / "without.keys";
    const fs::path with = folder.path() / "with.keys";
    std::ofstream(without) << toTheScreen;
    std::ofstream(with) << toTheScreen + std::string(kKeys, 's');
    double fastestWithout = 1e9;
    double fastestWith = 1e9;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            const Exit bare = runProgram(folder.path(), {"--headless", "--keys-file", without.string()});
            const Exit keyed = runProgram(folder.path(), {"--headless", "--keys-file", with.string()});
            if (bare.status != 3 || keyed.status != 3) {
                state.SkipWithError("a run did not end at the simulation screen's key poll");
                return;
            }
            fastestWithout = std::min(fastestWithout, bare.wallSeconds);
            fastestWith = std::min(fastestWith, keyed.wallSeconds);
        }
    }
    state.counters["us_per_key"] = benchmark::Counter((fastestWith - fastestWithout) / kKeys * 1e6);
}

}  // namespace

BENCHMARK_CAPTURE(gifSize, panel, std::string("{repeat 1005 s}"))->Name("Process/gif-size/1005-panel")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(gifSize, graphOnly, std::string("g{repeat 100 s}"))->Name("Process/gif-size/100-graph-only")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(perKey, panel, std::string("tt1{Enter}"))
    ->Name("Process/per-key-panel")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(perKey, graphOnly, std::string("tt1{Enter}g"))
    ->Name("Process/per-key-graph-only")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(startup)->Name("Process/startup")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fullRun)->Name("Process/full-run")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

BENCHMARK_MAIN();
