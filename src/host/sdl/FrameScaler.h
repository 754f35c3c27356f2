// Scales the 320x200 frame of palette indexes to the rectangle the window
// shows it in, on the CPU, into ARGB8888 pixels that the renderer copies
// one to one. Every renderer SDL may pick (the software one included) and
// every drawable (HiDPI included) thus shows the same pixels.
//
// Sharp scaling weighs each window pixel by how much of it each source
// pixel covers: every source row and column gets the same share of the
// window, edges stay crisp, and between two source rows (or columns) at
// most one window row (column) blends them. It is what an integer
// nearest-neighbour prescale followed by linear filtering approaches,
// without that filter's uneven weights (up to 4 % between rows at 720
// rows). Nearest and integer scaling take each window pixel from the one
// source pixel under its centre.
//
// Only the output rows that depend on changed bands are redrawn.
#pragma once

#include <cstdint>
#include <vector>

#include "host/Screen.h"
#include "host/WindowHost.h"
#include "host/sdl/FrameLayout.h"

namespace foodweb {

class FrameScaler {
public:
    // The output rows redrawn by an update: [first, end).
    struct RowSpan {
        int first = 0;
        int end = 0;
        bool empty() const { return end <= first; }
    };

    // Sets the output size and filter; the next update redraws everything.
    void configure(PixelSize output, WindowScaling scaling);
    PixelSize outputSize() const { return output_; }

    // Notes what changed in the frame since the last update.
    void noteChange(const FrameChange& change);

    // Brings the output up to date with the frame and returns the rows
    // redrawn.
    RowSpan update(const ScreenMemory& pixels, const Palette& palette);

    // The output, row by row, `outputSize().width` pixels a row.
    const std::uint32_t* row(int y) const {
        return &outputPixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(output_.width)];
    }

    // One output pixel's share of a source pixel along one axis.
    struct Tap {
        int source = 0;
        std::uint32_t weight = 0;  // out of kWeightOne; a pixel's taps add up to it
    };
    static constexpr std::uint32_t kWeightOne = 1u << 16;

    // The taps of each of `outputCount` pixels taking `sourceCount` pixels:
    // taps[offsets[i]] to taps[offsets[i + 1]] for output pixel i.
    struct AxisTaps {
        std::vector<int> offsets;
        std::vector<Tap> taps;
    };
    static AxisTaps coverageTaps(int sourceCount, int outputCount);
    static AxisTaps nearestTaps(int sourceCount, int outputCount);

private:
    void scaleSourceRow(int y, const ScreenMemory& pixels, const std::uint32_t* colours);
    void blendOutputRow(int y);

    PixelSize output_;
    AxisTaps columns_;
    AxisTaps rows_;
    std::uint32_t changedBands_ = FrameChange::kAllBands;
    // Each source row scaled to the output width, then the output.
    std::vector<std::uint32_t> widenedRows_;
    std::vector<std::uint32_t> outputPixels_;
};

}  // namespace foodweb
