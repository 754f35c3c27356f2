#include "app/TextFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace foodweb {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string reason(const std::string& path) {
    return path + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> readTextFile(const std::string& path, std::string& error) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = reason(path);
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        text.append(buffer, count);
    }
    if (std::ferror(file.get()) != 0) {
        error = reason(path);
        return std::nullopt;
    }
    return text;
}

bool writeTextFile(const std::string& path, std::string_view text, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        error = reason(path);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = reason(path);
        return false;
    }
    return true;
}

}  // namespace foodweb
