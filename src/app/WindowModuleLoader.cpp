// makeWindowHost for builds with the window: loads the window module and
// asks it for the window.
//
// The module is looked for in the one folder findProgramFolders names for
// the running program (beside it in a build tree, ../libexec/foodweb
// installed), never in the working directory or on a search path the
// environment sets, so nothing outside the program's own tree decides which
// code is loaded. Once loaded it stays for the rest of the process: the
// hosts it makes keep their code, virtual functions included, in it.
#include <dlfcn.h>

#include <optional>

#include "app/WindowModule.h"
#include "host/ProgramFolders.h"

namespace foodweb {
namespace {

using WindowModuleEntry = decltype(&foodwebOpenWindowHost);

std::string lastLoaderError() {
    const char* message = ::dlerror();
    return message ? message : "no reason given";
}

// The module's entry; null, with the reason in `reason`, when the module
// cannot be found or loaded.
WindowModuleEntry loadWindowModule(std::string& reason) {
    const std::optional<ProgramFolders> folders = findProgramFolders(reason);
    if (!folders) {
        return nullptr;
    }
    // A path with a slash is opened as it is, without any search.
    const std::string path = (folders->modules / kWindowModuleFile).string();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        reason = lastLoaderError();
        return nullptr;
    }
    auto* entry = reinterpret_cast<WindowModuleEntry>(::dlsym(module, kWindowModuleEntry));
    if (!entry) {
        reason = lastLoaderError();
        ::dlclose(module);
    }
    return entry;
}

}  // namespace

std::unique_ptr<BackEnd> makeWindowHost(const WindowOptions& options, std::string& error) {
    std::string reason;
    const WindowModuleEntry openWindowHost = loadWindowModule(reason);
    if (!openWindowHost) {
        error = "foodweb: the window back end could not be loaded (" + reason + "); --headless runs without one";
        return nullptr;
    }
    return std::unique_ptr<BackEnd>(openWindowHost(options, error));
}

}  // namespace foodweb
