// Whole text files, read and written in one go, with a one-line reason
// ("PATH: No such file or directory") when that fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foodweb {

std::optional<std::string> readTextFile(const std::string& path, std::string& error);
bool writeTextFile(const std::string& path, std::string_view text, std::string& error);

}  // namespace foodweb
