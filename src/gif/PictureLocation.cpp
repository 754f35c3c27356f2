#include "gif/PictureLocation.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "host/ProgramFolders.h"

namespace foodweb {

LocatedPicture locatePicture(const std::string& name) {
    namespace fs = std::filesystem;
    if (name.find('/') != std::string::npos) {
        return {name};
    }
    // Anything of that name, a dangling link or a directory included, is
    // the working directory's picture; so is a name that cannot be looked
    // up for another reason than its absence, and the open then says why.
    std::error_code error;
    const fs::file_status here = fs::symlink_status(name, error);
    if (here.type() != fs::file_type::not_found) {
        return {name};
    }
    std::string unknownFolder;
    const std::optional<ProgramFolders> folders = findProgramFolders(unknownFolder);
    if (!folders) {
        return {name};
    }
    const fs::path installed = folders->data / name;
    if (!fs::is_regular_file(installed, error)) {
        return {name};
    }
    return {installed.string(), true};
}

}  // namespace foodweb
