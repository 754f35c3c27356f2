// The kept session: a window run keeps every key the program took in a
// file of its own under the state folder (KeptSessionFolder.h), as it
// comes, so that a crash or a closed window loses nothing and --resume
// can go back to where the run was.
//
// The text is what --record-keys writes (KeyTranscript.h). Each key's text
// goes straight to the system as the key is taken (nothing is held in the
// process), so after every key the file is a whole key script that
// replays to the screen of that moment. A write that fails is cut back to
// the last whole key and said once on standard error, and nothing more is
// kept: the run goes on, and since nobody asked for this file, its failure
// is no failed output.
//
// At the end the file is removed when it kept no key, and renamed as ended
// when the program ended the run itself; when the run was stopped from
// outside (the window closed, a signal, the display lost) it stays as it
// is, for --resume. A run killed outright leaves it as it is too.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/SessionObserver.h"
#include "host/BackEnd.h"

namespace foodweb {

// Starts keeping the run's keys in a new file in `folder` and prunes the
// old sessions there; null, with a one-line reason, when no file can be
// made. `backEnd` takes the complaints.
std::unique_ptr<SessionObserver> startKeptSession(const std::filesystem::path& folder, BackEnd& backEnd,
                                                  std::string& error);

}  // namespace foodweb
