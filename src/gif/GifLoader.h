// The image loader: puts the first image of a GIF87a file on the 320x200
// screen and loads the file's global colour map into the palette.
#pragma once

#include <string>

#include "console/Console.h"

namespace foodweb {

// Loads the picture file `name` (asking for a name when it is empty, adding
// ".gif" when it has no ".", and taking the program's own copy when the
// working directory has nothing of that name: PictureLocation.h), switches to the graphics screen, loads the
// palette, fills the screen with the background colour and decodes the
// image into screen memory. `name` is the loader's read buffer once the
// file is open: on return it holds the last data sub-block read, not the
// file name.
//
// The loader's refusals print their line and end the program with status 1;
// opening, reading and data failures raise a RuntimeFailure. An empty answer
// at the name prompt ends the program normally.
void loadGifImage(Console& console, std::string& name);

}  // namespace foodweb
