// Writes the title picture (Backdrop.h) as a GIF87a file:
//   make_backdrop OUTPUT.gif
#include <iostream>
#include <vector>

#include "Backdrop.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_backdrop OUTPUT.gif\n";
        return 2;
    }
    const foodweb::gifencoder::GifPicture picture = drawBackdrop();
    const std::vector<std::uint8_t> gif = foodweb::gifencoder::encodeGif(picture);
    if (!foodweb::gifencoder::writeGifFile(argv[1], gif)) {
        std::cerr << "make_backdrop: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
