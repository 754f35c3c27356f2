// Whole text files read in one go, with a one-line reason ("PATH: No such
// file or directory") when that fails. They are written with
// writeFileAtomically (OutputFile.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace foodweb {

// Refuses a file of more than `limit` bytes ("PATH: larger than 64 MiB"),
// whatever it is (a device without end included), having read no more than
// that.
std::optional<std::string> readTextFile(const std::string& path, std::string& error,
                                        std::size_t limit = std::size_t(-1));

}  // namespace foodweb
