/*
 * Reads a whole file into a string through C stdio, holding it to the limit twice: by the size
 * fstat gives for a regular file, then block by block, since a device has no such size and a file
 * can grow while it is read. An empty file gives an empty string, not a failure.
 */
#include "app/TextFile.h"

#include <sys/stat.h>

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

std::string sizeText(std::size_t bytes) {
    // 67108864 gives "64 MiB", while 1572864, one and a half MiB, is told in bytes.
    if (bytes % (1024 * 1024) == 0) {
        return std::to_string(bytes / (1024 * 1024)) + " MiB";
    }
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::optional<std::string> readTextFile(const std::string& path, std::string& error, std::size_t limit) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = reason(path);
        return std::nullopt;
    }
    struct stat status {};
    std::string text;
    if (::fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode)) {
        const auto size = static_cast<std::size_t>(status.st_size);
        if (size > limit) {
            error = path + ": larger than " + sizeText(limit);
            return std::nullopt;
        }
        text.reserve(size);
    }
    char buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // The text is never longer than the limit here, so the subtraction cannot wrap, while a
        // sum could near the default limit. With a limit of 100 and 80 read, a block of 21 is
        // refused.
        if (count > limit - text.size()) {
            error = path + ": larger than " + sizeText(limit);
            return std::nullopt;
        }
        text.append(buffer, count);
    }
    // fread returns 0 at the end and on an error alike; ferror tells them apart.
    if (std::ferror(file.get()) != 0) {
        error = reason(path);
        return std::nullopt;
    }
    return text;
}

}  // namespace foodweb
