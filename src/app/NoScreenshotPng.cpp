// The stand-in for builds without libpng (the web build, whose page saves
// the canvas as a PNG itself): every PNG file is refused with its reason.
#include "app/ScreenshotPng.h"

namespace foodweb {

bool writeScreenshotPng(const std::string& path, const ScreenMemory& /*pixels*/, const Palette& /*palette*/,
                        std::string& error) {
    error = path + ": this build writes no PNG files";
    return false;
}

bool writeNumberedScreenshotPng(std::string_view stem, const ScreenMemory& /*pixels*/, const Palette& /*palette*/,
                                std::string& /*name*/, std::string& error) {
    error = std::string(stem) + "-NNN.png: this build writes no PNG files";
    return false;
}

}  // namespace foodweb
