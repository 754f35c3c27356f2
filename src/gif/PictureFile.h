// The picture file as the loader reads it: opened by name, read-only
// (created empty when missing, if the caller allows it), only when it is a
// regular file, then read strictly forward through a buffer, and closed on
// destruction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/RuntimeFailure.h"

namespace foodweb {

// The run-time failure for an open or read that the system refused with
// `errorNumber` (an errno value).
FailureNumber fileFailureFor(int errorNumber);

class PictureFile {
public:
    enum class WhenMissing { CreateEmpty, Refuse };

    // Raises the RuntimeFailure of fileFailureFor when it cannot be opened or
    // created, and "Path/File access error" when it is no regular file.
    PictureFile(const std::string& name, WhenMissing whenMissing);
    ~PictureFile();
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // Reads up to `count` bytes; fewer only at the end of the file. Inline
    // for what the buffer holds already: the loader reads its header a
    // field at a time.
    std::size_t read(std::uint8_t* destination, std::size_t count) {
        if (count <= bufferEnd_ - bufferPos_) {
            std::memcpy(destination, buffer_.data() + bufferPos_, count);
            bufferPos_ += count;
            return count;
        }
        return readThroughRefills(destination, count);
    }

private:
    std::size_t readThroughRefills(std::uint8_t* destination, std::size_t count);
    bool refill();

    int descriptor_ = -1;
    // Not cleared: only bytes a read put there are handed out.
    std::array<std::uint8_t, 16384> buffer_;
    std::size_t bufferPos_ = 0;
    std::size_t bufferEnd_ = 0;
    bool atEnd_ = false;
};

}  // namespace foodweb
