// Mutations of a picture file that keep its image data well formed, for the
// loader fuzz target's own mutator: byte-level mutations of files made with
// minimum code sizes of 2 to 8 and rows that stay on their side of the
// 16-bit wrap almost never give data with literal codes of 256 and more, or
// rows whose x wraps round to the screen's left edge.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace foodweb::fuzzing {

using FileBytes = std::vector<std::uint8_t>;

// Where a file's first image descriptor starts (its 0x2C), past the header,
// the global colour map and any extension blocks; none when the file ends
// or has another block first.
std::optional<std::size_t> imageDescriptorAt(const FileBytes& file);

// The same image data read at a larger minimum code size, `toMinCodeSize`
// (at most 11): every literal code keeps its low 8 bits, the pixel, and
// takes random bits above them; the control and table codes move up with
// the clear code, each at the width the decoder reads it with. The same
// picture, in wider codes. Where the wider table fills before the old one
// would, or the data stops being read as it was (a code beyond the next
// free one, data cut short), the codes end there with an end code. None
// when the file has no image to lift or `toMinCodeSize` is not larger.
std::optional<FileBytes> liftedToMinCodeSize(const FileBytes& file, int toMinCodeSize, std::minstd_rand& random);

// The image's width set so that its rows wrap round: `left` kept when it is
// on the screen and not 0 (else set to one that is), and `left + width`
// (16-bit) from 1 up to it, so that each row runs off the right edge and
// comes back from column 0 up to `right`. Such a row is more than 65216
// pixels long: only data of as many pixels reaches the wrap. None when the
// file has no image descriptor.
std::optional<FileBytes> withWrappedRows(const FileBytes& file, std::minstd_rand& random);

}  // namespace foodweb::fuzzing
