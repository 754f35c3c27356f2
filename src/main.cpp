// Program entry: options -> host -> program -> exit status. The app layer
// reads the command line and composes the host; everything after that
// happens on the Console. The population series goes out through the
// graph's observer, which this file joins to the app layer's CSV writer.
#include <array>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "app/MakeHost.h"
#include "app/PopulationCsv.h"
#include "sim/GraphObserver.h"
#include "sim/Program.h"

namespace foodweb {
namespace {

// Hands each plotted point to the CSV writer: species 0 to lastSpecies,
// with the names the model gives (ids without a name slot give "").
class CsvOfGraph final : public GraphObserver {
public:
    explicit CsvOfGraph(PopulationCsv& csv) : csv_(csv) {}

    void pointPlotted(const Ecosystem& ecosystem, bool newSetup) override {
        const auto count = static_cast<std::size_t>(ecosystem.lastSpecies) + 1;
        names_.resize(count);
        populations_.resize(count);
        for (std::size_t species = 0; species < count; ++species) {
            names_[species] = species < ecosystem.speciesNames.size() ? ecosystem.speciesNames[species] : "";
            populations_[species] = ecosystem.species[species].population;
        }
        csv_.write({newSetup, ecosystem.generation, ecosystem.sunlight, names_, populations_});
    }

private:
    PopulationCsv& csv_;
    std::vector<std::string> names_;
    std::vector<std::int16_t> populations_;
};

}  // namespace
}  // namespace foodweb

int main(int argc, char** argv) {
    using namespace foodweb;

    CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.action == CommandLine::Action::PrintAndExit) {
        std::ostream& out = commandLine.exitStatus == kExitNormal ? std::cout : std::cerr;
        out << commandLine.message;
        if (!commandLine.message.empty() && commandLine.message.back() != '\n') {
            out << '\n';
        }
        return commandLine.exitStatus;
    }

    std::string error;
    OutputFailures outputFailures;
    const std::string csvPath = commandLine.options.csvPath;
    const std::unique_ptr<Host> host = makeHost(std::move(commandLine.options), outputFailures, error);
    if (!host) {
        std::cerr << error << '\n';
        return kExitUsage;
    }
    std::optional<PopulationCsv> csv;
    std::optional<CsvOfGraph> csvOfGraph;
    if (!csvPath.empty()) {
        std::optional<StreamingFile> file = StreamingFile::create(csvPath, error);
        if (!file) {
            std::cerr << "foodweb: --csv: " << error << '\n';
            return kExitUsage;
        }
        csv.emplace(std::move(*file));
        csvOfGraph.emplace(*csv);
    }

    Console console(*host);
    int exitStatus = runProgram(console, csvOfGraph ? &*csvOfGraph : nullptr);
    if (csv && !csv->close()) {
        host->writeDiagnostic("foodweb: --csv: " + csv->failure() + "\n");
        // A lost series is a failed run, unless the run failed already.
        if (exitStatus == kExitNormal || exitStatus == kExitScriptEnded) {
            exitStatus = kExitFailure;
        }
    } else if (csv) {
        host->offerFile(csvPath);
    }
    host->endSession(exitStatus);
    return outputFailures.exitStatusAfter(exitStatus);
}
