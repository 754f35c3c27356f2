// Where the program's own files are: found from the path of the running
// program (/proc/self/exe), never from the working directory or a search
// path the environment sets, so nothing outside the program's own tree
// decides what it loads or shows.
//
// Installed, the program is P/bin/foodweb; the window module and the title
// picture lie at fixed paths relative to P/bin (the build fills them in
// from GNUInstallDirs, by default ../libexec/foodweb and ../share/foodweb),
// so P may be moved as a whole. A build tree is recognised by the link that the build
// puts beside the program (kSourceAssetsLink, to the source tree's assets/):
// there the module is beside the program and the picture in assets/.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace foodweb {

inline constexpr const char* kSourceAssetsLink = "source-assets";

struct ProgramFolders {
    std::filesystem::path modules;  // holds the window module
    std::filesystem::path data;     // holds the title picture
};

// The folders of the running program; none, with the reason in `reason`,
// when the program's own path is unknown.
std::optional<ProgramFolders> findProgramFolders(std::string& reason);

}  // namespace foodweb
