// An output file written as the run goes (the CSV series, a GIF
// recording), so that a killed run keeps what was written so far. Each
// write goes straight to the file, whole. A failure is kept as a one-line
// reason; later writes are then dropped.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace foodweb {

class StreamingFile {
public:
    // Creates `path` fresh for writing. An existing file is replaced; a
    // symbolic link at the path is replaced by the file, never followed.
    static std::optional<StreamingFile> create(const std::string& path, std::string& error);

    // Creates the next free name that `numberedName` (a printf pattern with
    // one %03d) gives for 1, 2, 3, ..., never replacing anything already
    // there (links included); `path` gets the name.
    static std::optional<StreamingFile> createNumbered(const char* numberedName, std::string& path,
                                                       std::string& error);

    StreamingFile(StreamingFile&& other) noexcept;
    StreamingFile& operator=(StreamingFile&& other) noexcept;
    StreamingFile(const StreamingFile&) = delete;
    StreamingFile& operator=(const StreamingFile&) = delete;
    ~StreamingFile();

    const std::string& path() const { return path_; }

    // False once a write or the close failed; `failure()` says why.
    bool write(std::span<const std::byte> bytes);
    bool write(std::string_view text) { return write(std::as_bytes(std::span(text.data(), text.size()))); }
    bool close();
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }

private:
    StreamingFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}
    void fail();

    int descriptor_ = -1;
    std::string path_;
    std::string failure_;
};

}  // namespace foodweb
