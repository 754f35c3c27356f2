/*
 * Turns palette indexes into ARGB output in two passes joined by a cached middle image. configure
 * works out which source pixels each output column and row draws on and with what weight; update
 * then widens the changed source rows into widenedRows_ and mixes those into outputPixels_. The
 * cache lets an output row that straddles a changed and an unchanged band be rebuilt without
 * widening the unchanged one again. Until configure has set a size, update returns an empty span.
 */
#include "host/sdl/FrameScaler.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace foodweb {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// The weighted sum of ARGB colours, each channel rounded to the nearest.
std::uint32_t blendColours(const FrameScaler::Tap* taps, const FrameScaler::Tap* end, auto colourOf) {
    // Starting each sum at half of kWeightOne makes the final shift round to the nearest. With
    // weights adding up to 65536 a sum peaks at 255 * 65536 + 32768, which fits 32 bits.
    std::uint32_t red = FrameScaler::kWeightOne / 2;
    std::uint32_t green = red;
    std::uint32_t blue = red;
    for (; taps != end; ++taps) {
        const std::uint32_t colour = colourOf(taps->source);
        red += (colour >> 16 & 0xFFu) * taps->weight;
        green += (colour >> 8 & 0xFFu) * taps->weight;
        blue += (colour & 0xFFu) * taps->weight;
    }
    return kOpaque | (red >> 16) << 16 | (green >> 16) << 8 | blue >> 16;
}

struct TapRange {
    const FrameScaler::Tap* first;
    const FrameScaler::Tap* end;
    bool single() const { return end - first == 1; }
};

TapRange tapsOf(const FrameScaler::AxisTaps& axis, int outputPixel) {
    const auto i = static_cast<std::size_t>(outputPixel);
    return {axis.taps.data() + axis.offsets[i], axis.taps.data() + axis.offsets[i + 1]};
}

}  // namespace

FrameScaler::AxisTaps FrameScaler::coverageTaps(int sourceCount, int outputCount) {
    AxisTaps axis;
    axis.offsets.reserve(static_cast<std::size_t>(outputCount) + 1);
    // In units of 1/outputCount source pixel, output pixel i spans
    // [i * sourceCount, (i + 1) * sourceCount) and source pixel j spans
    // [j * outputCount, (j + 1) * outputCount).
    for (int i = 0; i < outputCount; ++i) {
        axis.offsets.push_back(static_cast<int>(axis.taps.size()));
        const long long start = static_cast<long long>(i) * sourceCount;
        const long long end = start + sourceCount;
        std::uint32_t given = 0;
        // Scaling 200 rows to 1080, output row 5 spans [1000, 1200) and source row 0 ends at 1080,
        // so the overlaps are 80 and 120. Truncated, the weights are 26214 and 39321; the one unit
        // missing from 65536 makes the second 39322.
        for (long long j = start / outputCount; j * outputCount < end; ++j) {
            const long long overlap = std::min(end, (j + 1) * outputCount) - std::max(start, j * outputCount);
            const auto weight = static_cast<std::uint32_t>(overlap * kWeightOne / sourceCount);
            axis.taps.push_back({static_cast<int>(j), weight});
            given += weight;
        }
        // The rounding left over goes to the last source pixel.
        axis.taps.back().weight += kWeightOne - given;
    }
    axis.offsets.push_back(static_cast<int>(axis.taps.size()));
    return axis;
}

FrameScaler::AxisTaps FrameScaler::nearestTaps(int sourceCount, int outputCount) {
    AxisTaps axis;
    for (int i = 0; i < outputCount; ++i) {
        axis.offsets.push_back(i);
        // Counting in half output pixels keeps the centre a whole number: from 320 to 640, output
        // pixel 3 gives 7 * 320 / 1280, truncated to source pixel 1.
        const long long centre = (2LL * i + 1) * sourceCount / (2LL * outputCount);
        axis.taps.push_back({static_cast<int>(centre), kWeightOne});
    }
    axis.offsets.push_back(outputCount);
    return axis;
}

void FrameScaler::configure(PixelSize output, WindowScaling scaling) {
    output_ = output;
    const bool sharp = scaling == WindowScaling::Sharp;
    columns_ = sharp ? coverageTaps(kScreenWidth, output.width) : nearestTaps(kScreenWidth, output.width);
    rows_ = sharp ? coverageTaps(kScreenHeight, output.height) : nearestTaps(kScreenHeight, output.height);
    const std::size_t width = static_cast<std::size_t>(std::max(output.width, 0));
    widenedRows_.assign(width * kScreenHeight, 0);
    outputPixels_.assign(width * static_cast<std::size_t>(std::max(output.height, 0)), 0);
    // The buffers have just been zeroed, so nothing drawn earlier can be reused.
    changedBands_ = FrameChange::kAllBands;
}

// Bands add up over several frames, so one update after many frames still covers what each of them
// touched.
void FrameScaler::noteChange(const FrameChange& change) {
    changedBands_ |= change.bandsToRedraw();
}

FrameScaler::RowSpan FrameScaler::update(const ScreenMemory& pixels, const Palette& palette) {
    RowSpan redrawn{output_.height, 0};
    if (changedBands_ == 0 || output_.width <= 0 || output_.height <= 0) {
        return {};
    }
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb6& entry = palette[i];
        colours[i] = kOpaque | std::uint32_t{expandComponent(entry.red)} << 16 |
                     std::uint32_t{expandComponent(entry.green)} << 8 | expandComponent(entry.blue);
    }
    const auto bandChanged = [this](int sourceRow) { return (changedBands_ >> (sourceRow / kBandHeight) & 1u) != 0; };
    for (int y = 0; y < kScreenHeight; ++y) {
        if (bandChanged(y)) {
            scaleSourceRow(y, pixels, colours.data());
        }
    }
    for (int y = 0; y < output_.height; ++y) {
        const TapRange taps = tapsOf(rows_, y);
        if (std::any_of(taps.first, taps.end, [&](const Tap& tap) { return bandChanged(tap.source); })) {
            blendOutputRow(y);
            redrawn.first = std::min(redrawn.first, y);
            // Rows inside the span that were not redrawn still hold their pixels from earlier
            // updates, so the caller can copy the span as one block.
            redrawn.end = y + 1;
        }
    }
    changedBands_ = 0;
    return redrawn;
}

void FrameScaler::scaleSourceRow(int y, const ScreenMemory& pixels, const std::uint32_t* colours) {
    const std::uint8_t* source = &pixels[static_cast<std::size_t>(y * kScreenWidth)];
    std::uint32_t* widened = &widenedRows_[static_cast<std::size_t>(y) * static_cast<std::size_t>(output_.width)];
    // Colours are looked up before blending, since the mean of two palette indexes would name an
    // unrelated colour.
    const auto colourOf = [&](int x) { return colours[source[x]]; };
    for (int x = 0; x < output_.width; ++x) {
        const TapRange taps = tapsOf(columns_, x);
        widened[x] = taps.single() ? colourOf(taps.first->source) : blendColours(taps.first, taps.end, colourOf);
    }
}

void FrameScaler::blendOutputRow(int y) {
    const auto width = static_cast<std::size_t>(output_.width);
    std::uint32_t* target = &outputPixels_[static_cast<std::size_t>(y) * width];
    const TapRange taps = tapsOf(rows_, y);
    const auto widenedRow = [&](int sourceRow) { return &widenedRows_[static_cast<std::size_t>(sourceRow) * width]; };
    // A lone tap carries the full weight, so a plain copy gives the same pixels as blending would.
    if (taps.single()) {
        std::memcpy(target, widenedRow(taps.first->source), width * sizeof(std::uint32_t));
        return;
    }
    for (std::size_t x = 0; x < width; ++x) {
        target[x] = blendColours(taps.first, taps.end, [&](int sourceRow) { return widenedRow(sourceRow)[x]; });
    }
}

}  // namespace foodweb
