/*
 * Builds the messages about output files and sends them to standard output, the diagnostics or a
 * notice, with the paths in them made absolute first.
 */
#include "app/FileReports.h"

#include <filesystem>
#include <system_error>

#include "host/TerminalText.h"

namespace foodweb {

std::string fullPathOf(const std::string& name) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(name, error);
    // Normalising drops steps such as "." and "..": "./a.gif" in /work gives /work/a.gif. It works
    // on the text alone, so the file need not exist.
    return error ? name : full.lexically_normal().string();
}

void showFileNotice(BackEnd& backEnd, std::string_view what, const std::string& name) {
    backEnd.showNotice(std::string(what) + " " + fullPathOf(name));
}

void announceSavedFile(BackEnd& backEnd, const std::string& name) {
    writeStandardOutput(fullPathOf(name) + "\n");
    showFileNotice(backEnd, "saved", name);
}

void reportOutputFailure(BackEnd& backEnd, OutputFailures& failures, std::string_view requestedBy,
                         const std::string& reason) {
    failures.note();
    backEnd.writeDiagnostic("foodweb: " + std::string(requestedBy) + ": " + reason + "\n");
}

void reportHostKeyFailure(BackEnd& backEnd, OutputFailures& failures, std::string_view key,
                          const std::string& reason) {
    // Notes the failure once and writes the diagnostic; the notice below repeats the reason
    // without counting it again.
    reportOutputFailure(backEnd, failures, key, reason);
    backEnd.showNotice(std::string(key) + " failed: " + reason);
}

}  // namespace foodweb
