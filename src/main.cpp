// Program entry: options -> host -> program -> exit status. The app layer
// reads the command line and composes the host; everything after that
// happens on the Console.
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "console/Console.h"
#include "console/ProgramEnd.h"
#include "app/MakeHost.h"
#include "sim/Program.h"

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
    const std::unique_ptr<Host> host = makeHost(std::move(commandLine.options), outputFailures, error);
    if (!host) {
        std::cerr << error << '\n';
        return kExitUsage;
    }

    Console console(*host);
    const int exitStatus = runProgram(console);
    host->endSession(exitStatus);
    return outputFailures.exitStatusAfter(exitStatus);
}
