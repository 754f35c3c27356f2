// What the exports cost per generation: the simulation screen's loop (as in
// GenerationBench, but on a headless session around a back end that types
// "s") once plain, once with the CSV series written, once with every frame
// recorded as GIF, once with both, each to a file in a scratch folder. The
// cost of an export is its figure less the plain one.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BenchHost.h"
#include "app/PopulationCsv.h"
#include "app/Session.h"
#include "console/Console.h"
#include "console/RuntimeFailure.h"
#include "sim/Ecosystem.h"
#include "sim/GraphObserver.h"
#include "sim/ProgramState.h"
#include "sim/SimulationScreen.h"

namespace {

namespace fs = std::filesystem;
using namespace foodweb;

// Every plotted point to the CSV, as the program's entry joins them.
class CsvObserver final : public GraphObserver {
public:
    explicit CsvObserver(PopulationCsv& csv) : csv_(csv) {}
    void pointPlotted(const Ecosystem& ecosystem, bool newSetup) override {
        for (std::size_t species = 0; species < populations_.size(); ++species) {
            populations_[species] = ecosystem.species[species].population;
        }
        csv_.write({newSetup, ecosystem.generation, ecosystem.sunlight, names_, populations_});
    }

private:
    PopulationCsv& csv_;
    std::vector<std::string> names_{"Grass", "Rabbit", "Fox", ""};
    std::vector<std::int16_t> populations_ = std::vector<std::int16_t>(4);
};

std::unique_ptr<OutputStream> scratchFile(const char* name) {
    std::string error;
    std::unique_ptr<OutputStream> file = OutputStream::open((fs::temp_directory_path() / name).string(), error);
    if (!file) {
        std::abort();
    }
    return file;
}

void generations(benchmark::State& state, bool csvOn, bool gifOn) {
    ProgramState program;
    applyBasicSetup(program.ecosystem);
    HostOptions options;
    options.headless = true;  // the GIF's fixed frame rate
    if (gifOn) {
        options.recordGifPath = (fs::temp_directory_path() / "foodweb-bench.gif").string();
    }
    std::string error;
    const std::unique_ptr<Session> session = Session::start(
        std::make_unique<bench::BenchBackEnd>(
            [&state] { return InputEvent{InputKind::Key, state.KeepRunning() ? "s" : "q"}; }),
        options, error);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::optional<PopulationCsv> csv;
    std::optional<CsvObserver> observer;
    if (csvOn) {
        csv.emplace(scratchFile("foodweb-bench.csv"));
        observer.emplace(*csv);
        program.graphObserver = &*observer;
    }
    Console console(*session);
    console.setGraphicsMode();
    try {
        runSimulation(console, program);
    } catch (const RuntimeFailure& failure) {
        state.SkipWithError(failure.what());
    }
    session->end(0);
    if (csv) {
        std::string error;
        csv->finish(error);
    }
    fs::remove(fs::temp_directory_path() / "foodweb-bench.gif");
    fs::remove(fs::temp_directory_path() / "foodweb-bench.csv");
}

}  // namespace

BENCHMARK_CAPTURE(generations, plain, false, false)->Name("Capture/panel")->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(generations, csv, true, false)->Name("Capture/panel+csv")->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(generations, gif, false, true)->Name("Capture/panel+gif")->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(generations, both, true, true)->Name("Capture/panel+csv+gif")->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
