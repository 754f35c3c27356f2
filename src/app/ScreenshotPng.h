// Screenshots: a frame as an 8-bit indexed PNG whose palette chunk holds
// all 256 entries (6-bit components scaled by expandComponent), so each
// pixel value is the frame's palette index.
#pragma once

#include <string>
#include <string_view>

#include "host/Screen.h"

namespace foodweb {

// The PNG file's bytes.
std::string screenshotPng(const ScreenMemory& pixels, const Palette& palette);

// Writes them as an output file (OutputFile.h): replaced whole or kept
// whole. Returns false and a one-line reason when that fails.
bool writeScreenshotPng(const std::string& path, const ScreenMemory& pixels, const Palette& palette,
                        std::string& error);

// Writes them under the next free name STEM-NNN.png (OutputFile.h's
// numbered files); `name` gets the name taken.
bool writeNumberedScreenshotPng(std::string_view stem, const ScreenMemory& pixels, const Palette& palette,
                                std::string& name, std::string& error);

}  // namespace foodweb
