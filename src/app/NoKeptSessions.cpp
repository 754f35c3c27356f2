// The stand-in for the web build, whose page keeps its session in the
// browser's storage: no state folder, so a run keeps no file and
// --resume finds nothing to resume.
#include "app/KeptSession.h"
#include "app/KeptSessionFolder.h"

namespace foodweb {

std::optional<std::filesystem::path> keptSessionFolderOfUser() { return std::nullopt; }

SessionToResume sessionToResume(const std::filesystem::path& /*folder*/) {
    return {std::nullopt, "this build keeps no session in files"};
}

std::unique_ptr<SessionObserver> startKeptSession(const std::filesystem::path& /*folder*/, BackEnd& /*backEnd*/,
                                                  std::string& error) {
    error = "this build keeps no session in files";
    return nullptr;
}

}  // namespace foodweb
