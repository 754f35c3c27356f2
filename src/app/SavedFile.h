// Telling the user where a host key's file went (F12's screenshot, F9's
// recording): its full path, on standard output and in a notice, so that
// it can be found whatever folder the program was started in.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace foodweb
