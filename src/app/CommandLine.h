// The command line, read by the app layer only: the simulation itself
// reads no options.
//
//   foodweb [--headless] [--keys SCRIPT] [--keys-file FILE]
//           [--screenshot FILE.png] [--text-dump FILE.txt] [--record-keys FILE]
//           [--csv FILE] [--record-gif FILE] [--run-rate N]
//           [--scale N] [--scaling sharp|integer|nearest] [--aspect 4:3|1:1]
//           [--fullscreen] [--resume] [-h|--help] [-V|--version]
#pragma once

#include <filesystem>
#include <string>

#include "app/KeyScript.h"
#include "host/WindowHost.h"

namespace foodweb {

struct HostOptions {
    bool headless = false;
    KeyScript keys;               // from --keys or --keys-file, already parsed; with --resume the
                                  // kept session's keys first
    std::string screenshotPath;   // --screenshot
    std::string textDumpPath;     // --text-dump
    std::string recordKeysPath;   // --record-keys
    std::string csvPath;          // --csv
    std::string recordGifPath;    // --record-gif
    int runRate = 30;             // --run-rate: auto-run's generations per second
    int scale = 0;                // --scale; 0 lets the window back end choose
    bool fullscreen = false;
    WindowScaling scaling = WindowScaling::Sharp;     // --scaling
    WindowAspect aspect = WindowAspect::FourToThree;  // --aspect
    // Where a window run keeps its keys for --resume (KeptSession.h);
    // empty: nowhere (headless runs, the page, tests).
    std::filesystem::path keptSessionFolder;
};

struct CommandLine {
    enum class Action { Run, PrintAndExit };
    Action action = Action::Run;
    HostOptions options;
    // For PrintAndExit: the text to print, ending in a new line; it goes to
    // standard output for status 0 and to standard error otherwise.
    std::string message;
    int exitStatus = 0;           // for PrintAndExit: 0 (help, version) or 2 (usage error)
};

// Reads the options; a usage error is one line "foodweb: ..." with status 2.
// A --keys-file is read and every script parsed here, and every output path
// (--screenshot, --text-dump, --record-keys, --csv, --record-gif, each
// {shot}) is checked (OutputFile.h), so nothing runs (and nothing is
// written) when one is bad. An output aimed at the title picture (back.gif
// here, or the program's own copy the run reads: PictureLocation.h), at
// the key file or at another option's file is refused as well.
// --resume finds the session to resume in the user's state folder
// (KeptSessionFolder.h) and reads it here too: "nothing to resume" is a
// usage error like the others. A window run gets the folder to keep its
// own session in.
CommandLine parseCommandLine(int argc, const char* const* argv);

}  // namespace foodweb
