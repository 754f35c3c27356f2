// One run of the program as the command line asks for it: the host the
// Console runs on (makeHost), the outputs the program feeds itself rather
// than through the host (the --csv series, told of each plotted point by
// the program's graph observer), and the run's end, where every output is
// finished and one that failed turns a normal end into status 1.
#pragma once

#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/OutputFile.h"
#include "app/PopulationCsv.h"
#include "host/Host.h"

namespace foodweb {

class Session {
public:
    // Null, with a one-line message "foodweb: ..." (no new line) in
    // `error`, when the run is refused (status 2); no output has changed
    // then. The options' key script is taken over, not copied.
    static std::unique_ptr<Session> start(HostOptions options, std::string& error);

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Host& host() { return *host_; }
    // --csv's writer, or null.
    PopulationCsv* populationCsv() { return populationCsv_.get(); }

    // Finishes the CSV, ends the host's session (which writes the host's
    // outputs) and returns the process's exit status for the program's
    // `exitStatus`.
    int end(int exitStatus);

private:
    Session() = default;

    OutputFailures failures_;  // outlives the host, whose layers note into it
    std::unique_ptr<PopulationCsv> populationCsv_;
    std::unique_ptr<Host> host_;
};

}  // namespace foodweb
