/*
 * Resolves the running program's link to its real path, then picks the build tree's layout if
 * present, else the installed one, whose folders are not checked for existence.
 */
#include "host/ProgramFolders.h"

#include <system_error>

#if !defined(FOODWEB_MODULE_DIR_FROM_PROGRAM) || !defined(FOODWEB_DATA_DIR_FROM_PROGRAM)
#error "the build defines where the installed files lie relative to the program"
#endif

namespace foodweb {

std::optional<ProgramFolders> findProgramFolders(std::string& reason) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error) {
        reason = "the program's own folder is unknown: " + error.message();
        return std::nullopt;
    }
    const fs::path folder = program.parent_path();
    const fs::path sourceAssets = folder / kSourceAssetsLink;
    // Follows the link, so a dangling one, like any error here, selects the installed layout.
    if (fs::is_directory(sourceAssets, error)) {
        return ProgramFolders{folder, sourceAssets};
    }
    // Folds ".." textually, without touching the disk: P/bin/../share/foodweb becomes
    // P/share/foodweb.
    return ProgramFolders{(folder / FOODWEB_MODULE_DIR_FROM_PROGRAM).lexically_normal(),
                          (folder / FOODWEB_DATA_DIR_FROM_PROGRAM).lexically_normal()};
}

}  // namespace foodweb
