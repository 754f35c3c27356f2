// Choosing and composing the host: the back end the options ask for, with
// the layers every back end gets around it. Kept apart from the command-line
// parser so that the parser links without any back end.
#pragma once

#include <memory>
#include <string>

#include "app/CommandLine.h"
#include "app/OutputFile.h"
#include "host/Host.h"

namespace foodweb {

// On failure returns null and puts a one-line message "foodweb: ..." (no
// new line) into `error`; the caller prints it and exits with status 2.
// The outputs that fail to be written during the run are noted in
// `failures`, which must outlive the host. The options' key script is
// taken over, not copied.
std::unique_ptr<Host> makeHost(HostOptions options, OutputFailures& failures, std::string& error);

}  // namespace foodweb
