// The command line, read by the host layer only: the simulation itself
// reads no options.
//
//   foodweb [--headless] [--keys SCRIPT] [--keys-file FILE]
//           [--screenshot FILE.png] [--text-dump FILE.txt] [--record-keys FILE]
//           [--scale N] [--fullscreen] [--help] [--version]
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/host/Host.h"
#include "console/host/KeyScript.h"

namespace foodweb {

struct HostOptions {
    bool headless = false;
    KeyScript keys;               // from --keys or --keys-file, already parsed
    std::string screenshotPath;   // --screenshot
    std::string textDumpPath;     // --text-dump
    std::string recordKeysPath;   // --record-keys
    int scale = 0;                // --scale; 0 lets the window back end choose
    bool fullscreen = false;
};

struct CommandLine {
    enum class Action { Run, PrintAndExit };
    Action action = Action::Run;
    HostOptions options;
    std::string message;          // for PrintAndExit: the text to print
    int exitStatus = 0;           // for PrintAndExit: 0 (help, version) or 2 (usage error)
};

CommandLine parseCommandLine(int argc, const char* const* argv);

// Makes the back end the options ask for (wrapped for --record-keys).
// On failure returns null and puts a one-line message into `error`; the
// caller exits with status 2.
std::unique_ptr<Host> makeHost(const HostOptions& options, std::string& error);

}  // namespace foodweb
