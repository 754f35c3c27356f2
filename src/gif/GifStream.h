// The byte readers of the loader over the open picture file. Reading past
// the end of the file is never a failure: missing bytes read as 0.
//
// The caller's name text is the read buffer: signatures, single bytes,
// skipped extension sub-blocks and image data sub-blocks pass through it.
// 16-bit fields and the colour map are read into their own variables.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "console/RuntimeFailure.h"
#include "gif/ImageData.h"
#include "gif/PictureFile.h"

namespace foodweb {

class GifStream final : public ImageData {
public:
    GifStream(PictureFile& file, std::string& buffer) : file_(file), buffer_(buffer) {}

    // Reads `count` bytes into the buffer text with one read; bytes beyond
    // the end of the file are 0.
    void readIntoBuffer(std::size_t count);
    const std::string& buffer() const { return buffer_; }

    // Reads `destination.size()` bytes with one read; missing bytes are 0.
    void readBytes(std::span<std::uint8_t> destination) {
        const std::size_t got = file_.read(destination.data(), destination.size());
        if (got < destination.size()) {
            std::memset(destination.data() + got, 0, destination.size() - got);
        }
    }

    // One byte, through the buffer text (which then holds just that byte);
    // 0 past the end of the file.
    std::uint8_t readFileByte() {
        buffer_.assign(1, '\0');
        std::uint8_t byte = 0;
        file_.read(&byte, 1);
        buffer_[0] = static_cast<char>(byte);
        return byte;
    }

    // Two bytes, little-endian, as a 16-bit signed field.
    std::int16_t readFileWord() {
        std::uint8_t bytes[2] = {0, 0};
        file_.read(bytes, 2);
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
    }

    // The next image data byte, fetching data sub-blocks as they run out.
    // An empty sub-block means the data ended early: "Illegal function call".
    std::uint8_t readDataByte() override {
        if (blockPos_ > blockLength_) {
            fetchDataSubBlock();
        }
        if (blockLength_ == 0) {
            throw RuntimeFailure(FailureNumber::IllegalFunctionCall);
        }
        return static_cast<std::uint8_t>(buffer_[blockPos_++ - 1]);
    }

    // The bytes of the current data sub-block not yet handed out (see
    // ImageData).
    std::span<const std::uint8_t> unreadDataBytes() const override {
        if (blockPos_ > blockLength_) {
            return {};
        }
        return {reinterpret_cast<const std::uint8_t*>(buffer_.data()) + blockPos_ - 1, blockLength_ + 1 - blockPos_};
    }
    void skipDataBytes(std::size_t count) override { blockPos_ += count; }

private:
    void fetchDataSubBlock();

    PictureFile& file_;
    std::string& buffer_;
    // The current data sub-block: its count and the 1-based position of the
    // next byte to hand out. The first request fetches one.
    std::size_t blockLength_ = 0;
    std::size_t blockPos_ = 1;
};

}  // namespace foodweb
