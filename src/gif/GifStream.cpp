/*
 * Refills the shared buffer text, by plain count or as a length-prefixed sub-block.
 */
#include "gif/GifStream.h"

namespace foodweb {

void GifStream::readIntoBuffer(std::size_t count) {
    // These zeros remain wherever the read falls short.
    buffer_.assign(count, '\0');
    file_.read(reinterpret_cast<std::uint8_t*>(buffer_.data()), count);
}

void GifStream::fetchDataSubBlock() {
    blockLength_ = readFileByte();
    readIntoBuffer(blockLength_);
    blockPos_ = 1;
}

}  // namespace foodweb
