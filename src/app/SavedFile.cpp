/*
 * Turns a file name into a full path and reports it in a notice and, for saved files, on standard
 * output.
 */
#include "app/SavedFile.h"

#include <filesystem>
#include <system_error>

#include "host/TerminalText.h"

namespace foodweb {

std::string fullPathOf(const std::string& name) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(name, error);
    // Normalizing works on the text alone: /a/./b/../c.png becomes /a/c.png, and symbolic links
    // are not resolved.
    return error ? name : full.lexically_normal().string();
}

void showFileNotice(BackEnd& backEnd, std::string_view what, const std::string& name) {
    backEnd.showNotice(std::string(what) + " " + fullPathOf(name));
}

void announceSavedFile(BackEnd& backEnd, const std::string& name) {
    writeStandardOutput(fullPathOf(name) + "\n");
    showFileNotice(backEnd, "saved", name);
}

}  // namespace foodweb
