// Program entry: options -> session -> program -> exit status. The app
// layer reads the command line, picks the back end and opens the outputs
// (a Session, which the Console runs on); everything after that happens on
// the Console. The population
// series goes out through the graph's observer, which this file joins to
// the app layer's CSV writer: the one place that sees both the program
// (sim/) and the app layer, which sit side by side and never include each
// other.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "app/PopulationCsv.h"
#include "app/Session.h"
#include "sim/GraphColours.h"
#include "sim/GraphObserver.h"
#include "sim/Program.h"
#ifdef __EMSCRIPTEN__
#include "host/web/WebHost.h"
#endif

namespace foodweb {
namespace {

// A standard descriptor that the caller closed (`foodweb >&-`) would be
// the first one a file of the run is opened on, and what goes to standard
// output (F12's saved names) would be written into that file. Each is held
// instead: standard input and error by /dev/null, standard output by a
// pipe without a reader, so that the program's lines there meet a closed
// standard output as they do after `| head -1` (writeStandardOutput).
void holdClosedStandardDescriptors() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) >= 0 || errno != EBADF) {
            continue;
        }
        int ends[2];
        if (descriptor == STDOUT_FILENO && ::pipe(ends) == 0) {
            // The read end took the lowest free descriptor, this one; the
            // write end replaces it there, and the read end is gone.
            if (ends[0] != STDOUT_FILENO) {
                ::close(ends[0]);
            }
            ::dup2(ends[1], STDOUT_FILENO);
            ::close(ends[1]);
        } else {
            // Taken as the lowest free descriptor, which is this one.
            ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        }
    }
}

constexpr std::string_view kScriptEndedMessage = "foodweb: the key script ended while the program waited for a key\n";

// Hands each plotted point to the CSV writer: species 0 to lastSpecies,
// with the names the model gives (ids without a name slot give "").
class CsvOfGraph final : public GraphObserver {
public:
    explicit CsvOfGraph(PopulationCsv& csv) : csv_(csv) {}

    void pointPlotted(const Ecosystem& ecosystem, bool newSetup) override {
        const auto count = static_cast<std::size_t>(ecosystem.lastSpecies) + 1;
        // Only the first point's names are written (the header), so they
        // are copied once, not for every point.
        if (names_.empty()) {
            names_.resize(count);
            for (std::size_t species = 0; species < count; ++species) {
                names_[species] = species < ecosystem.speciesNames.size() ? ecosystem.speciesNames[species] : "";
            }
        }
        populations_.resize(count);
        for (std::size_t species = 0; species < count; ++species) {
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
#ifdef __EMSCRIPTEN__
    // The page's in-memory file system starts with a umask of 0777, under
    // which every output file would be made unreadable, to the page too.
    ::umask(022);
#endif

    // A reader of standard output or of an output file that goes away (a
    // pipe into `head`) must not end the run outright and cost its files:
    // the failed write is reported where it happened instead
    // (writeStandardOutput, OutputStream).
    std::signal(SIGPIPE, SIG_IGN);
    holdClosedStandardDescriptors();

    CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.action == CommandLine::Action::PrintAndExit) {
        std::FILE* out = commandLine.exitStatus == kExitNormal ? stdout : stderr;
        std::fputs(commandLine.message.c_str(), out);
        if (!commandLine.message.empty() && commandLine.message.back() != '\n') {
            std::fputc('\n', out);
        }
        return commandLine.exitStatus;
    }

    const bool headless = commandLine.options.headless;
    std::string error;
    const std::unique_ptr<Session> session = Session::start(std::move(commandLine.options), error);
    if (!session) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return kExitUsage;
    }
    std::optional<CsvOfGraph> csvOfGraph;
    if (PopulationCsv* csv = session->populationCsv()) {
        csvOfGraph.emplace(*csv);
    }
#ifdef __EMSCRIPTEN__
    // The page's legend and chart draw the series in the graph's colours.
    describeGraphSeries(kGraphSeriesIndexes);
#endif
    Console console(*session);
    const int exitStatus = runProgram(console, csvOfGraph ? &*csvOfGraph : nullptr);
    if (headless && exitStatus == kExitScriptEnded) {
        // Without a keyboard the end of the script ends the run; a script
        // that was meant to go further should not end it unseen.
        session->writeDiagnostic(kScriptEndedMessage);
    }
    return session->end(exitStatus);
}
