// Telling the user what became of a file the run writes: where a host
// key's file went (F12's screenshot, F9's recording), by its full path on
// standard output and in a notice, so that it can be found whatever folder
// the program was started in; and why a file could not be written, on
// standard error and, for a host key's file, at once in a notice too.
#pragma once

#include <string>
#include <string_view>

#include "app/OutputFile.h"
#include "host/BackEnd.h"

namespace foodweb {

// The file's full path: the working directory's path before a relative
// name; the name as it is when the working directory cannot be read.
std::string fullPathOf(const std::string& name);

// "recording PATH", "saved PATH": the notice `what` + the full path.
void showFileNotice(BackEnd& backEnd, std::string_view what, const std::string& name);

// A file saved whole: its full path on a line of standard output, and the
// notice "saved PATH".
void announceSavedFile(BackEnd& backEnd, const std::string& name);

// An output that could not be written: "foodweb: REQUESTER: REASON" on
// standard error, and a failure of the run (status 1 for a normal end).
// `requestedBy` names the option or key that asked for it.
void reportOutputFailure(BackEnd& backEnd, OutputFailures& failures, std::string_view requestedBy,
                         const std::string& reason);

// The same for a host key's file, which the user waits for in the window:
// also the notice "REQUESTER failed: REASON" at once.
void reportHostKeyFailure(BackEnd& backEnd, OutputFailures& failures, std::string_view key,
                          const std::string& reason);

}  // namespace foodweb
