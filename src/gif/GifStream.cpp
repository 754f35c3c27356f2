#include "gif/GifStream.h"

#include <algorithm>

namespace foodweb {

void GifStream::readIntoBuffer(std::size_t count) {
    buffer_.assign(count, '\0');
    file_.read(reinterpret_cast<std::uint8_t*>(buffer_.data()), count);
}

void GifStream::readBytes(std::span<std::uint8_t> destination) {
    const std::size_t got = file_.read(destination.data(), destination.size());
    std::fill(destination.begin() + static_cast<std::ptrdiff_t>(got), destination.end(), std::uint8_t{0});
}

std::uint8_t GifStream::readFileByte() {
    readIntoBuffer(1);
    return static_cast<std::uint8_t>(buffer_[0]);
}

std::int16_t GifStream::readFileWord() {
    std::uint8_t bytes[2];
    readBytes(bytes);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
}

void GifStream::fetchDataSubBlock() {
    blockLength_ = readFileByte();
    readIntoBuffer(blockLength_);
    blockPos_ = 1;
}

}  // namespace foodweb
