// The title picture, a sunny landscape for the food web (sky, sun, hills,
// a tree, a meadow of grass and flowers), drawn as a 320x200 picture of
// palette indexes with its colour map, ready for the GIF encoder.
//
// Its colour map is the palette of the whole run. Index 0 stays black and
// 15 white for the menu and panel text; the indexes the graph draws in
// (sim/GraphColours.h) get distinct colours that read well on black. The picture is drawn from ramps of shades taken
// from the remaining indexes, with ordered dithering between neighbours.
// Everything is computed, so the same build draws the same picture.
#pragma once

#include "gif/GifEncoder.h"

foodweb::gifencoder::GifPicture drawBackdrop();
