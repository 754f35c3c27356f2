// Screenshots: a frame as an 8-bit indexed PNG whose palette chunk holds
// all 256 entries (6-bit components scaled by expandComponent), so each
// pixel value is the frame's palette index.
#pragma once

#include <string>

#include "host/Screen.h"

namespace foodweb {

// The PNG file's bytes.
std::string screenshotPng(const ScreenMemory& pixels, const Palette& palette);

// Writes them as an output file (OutputFile.h): replaced whole or kept
// whole. Returns false and a one-line reason when that fails.
bool writeScreenshotPng(const std::string& path, const ScreenMemory& pixels, const Palette& palette,
                        std::string& error);

}  // namespace foodweb
