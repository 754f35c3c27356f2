/*
 * Encodes timed frames as an animated GIF, always one frame behind: a frame's delay is known only
 * when the next one arrives or the recording ends. addFrame keeps the newest frame in held_, and
 * writeHeld fixes the delay of the held one and writes it. encodeHeld stores only what differs
 * from written_, the picture a viewer has after the images so far. The frames therefore have to
 * come in order, with changes that cover everything altered since the previous call.
 */
#include "app/GifRecording.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace foodweb {
namespace {

std::array<std::uint8_t, 3 * 256> colourMapOf(const Palette& palette) {
    std::array<std::uint8_t, 3 * 256> map{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        map[3 * i] = expandComponent(palette[i].red);
        map[3 * i + 1] = expandComponent(palette[i].green);
        map[3 * i + 2] = expandComponent(palette[i].blue);
    }
    return map;
}

constexpr int kAnimationCodeSize = 8;

std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// Writes only the header with the first palette as global map; the first picture is held, not yet
// encoded.
GifRecording::GifRecording(std::unique_ptr<OutputStream> file, Timing timing, const ScreenMemory& pixels,
                           const Palette& palette, Clock::time_point now)
    : file_(std::move(file)), timing_(timing), compressor_(kAnimationCodeSize), globalMap_(colourMapOf(palette)),
      held_(pixels), heldPalette_(palette), heldSince_(now) {
    file_->write(asText(gifencoder::animationHeader(kScreenWidth, kScreenHeight, globalMap_)));
    const char trailer = static_cast<char>(gifencoder::kGifTrailer);
    // The byte that ends a GIF is given to the stream once, as its tail, so addFrame never has to
    // write it.
    file_->setTail(std::string_view(&trailer, 1));
}

void GifRecording::addFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change,
                            Clock::time_point now) {
    if (finished_ || file_->failed()) {
        return;
    }
    // Writing must come before held_ and heldChange_ are replaced below, since it encodes the old
    // frame from them.
    if (heldCentiseconds(now) >= kShortestDelayCentiseconds) {
        writeHeld(now);
        heldSince_ = now;
        heldChange_ = change;
    } else {
        // Too soon after the held frame: this one takes its place and its
        // start, and the bands either changed may differ.
        heldChange_.bands |= change.bands;
        heldChange_.palette = heldChange_.palette || change.palette;
    }
    // Copies the marked bands only; the others already match, because held_ is the frame before
    // this one.
    copyChangedBands(pixels, change, held_);
    heldPalette_ = palette;
}

bool GifRecording::finish(std::string& error, Clock::time_point now) {
    if (finished_) {
        // A repeated call reports success and leaves error untouched, whatever the first call
        // returned.
        return true;
    }
    finished_ = true;
    writeHeld(now);
    // A recording cut short keeps its whole frames, if it has any.
    return frameWritten_ ? file_->finishKeepingWholePart(error) : file_->finish(error);
}

// Time in hundredths of a second, kept as a fraction. With a fixed rate the clock is ignored;
// otherwise a long pause counts as kLongestDelay at most.
double GifRecording::heldFor(Clock::time_point now) const {
    if (timing_ == Timing::FixedFrameRate) {
        return 100.0 / kFixedFramesPerSecond;
    }
    return 100 * std::chrono::duration<double>(std::min<Clock::duration>(now - heldSince_, kLongestDelay)).count();
}

// Rounds the running total, not the single delay, so rounding errors do not build up. Frames of
// 3.33 each bring the total to 3.33, 6.67 and 10, which gives delays of 3, 4 and 3.
int GifRecording::heldCentiseconds(Clock::time_point now) const {
    return static_cast<int>(std::llround(elapsedCentiseconds_ + heldFor(now)) - writtenCentiseconds_);
}

void GifRecording::writeHeld(Clock::time_point now) {
    // The last frame may have stood less than the shortest delay; it gets
    // that much, the only time a recording runs longer than the run.
    const int delay = std::max(heldCentiseconds(now), kShortestDelayCentiseconds);
    // Added only after the delay is taken, because heldCentiseconds adds heldFor itself and would
    // count this frame twice.
    elapsedCentiseconds_ += heldFor(now);
    writtenCentiseconds_ += delay;
    encodeHeld();
    gifencoder::setAnimationImageDelay(encoded_, delay);
    file_->write(asText(encoded_));
    // Once an image has gone out without failure this stays true, which lets finish keep that part
    // of the file even if a later write fails.
    frameWritten_ = frameWritten_ || !file_->failed();
}

GifRecording::Rectangle GifRecording::changedRectangle(const ScreenMemory& pixels, const FrameChange& change) const {
    // Starts inside out, so the first difference sets all four edges. Differences at x 10, y 5 and
    // x 40, y 7 give left 10, top 5, right 40, bottom 7; with none, right stays below left, which
    // encodeHeld tests for.
    Rectangle changed{kScreenWidth, kScreenHeight, -1, -1};
    for (int band = 0; band < kBandCount; ++band) {
        if (!change.bandChanged(band)) {
            continue;
        }
        for (int y = band * kBandHeight; y < (band + 1) * kBandHeight; ++y) {
            const std::uint8_t* before = &written_[static_cast<std::size_t>(y * kScreenWidth)];
            const std::uint8_t* now = &pixels[static_cast<std::size_t>(y * kScreenWidth)];
            if (std::memcmp(before, now, kScreenWidth) == 0) {
                continue;
            }
            // Neither scan needs a bounds check: memcmp has shown that the row differs somewhere,
            // so both stop inside it.
            int left = 0;
            while (before[left] == now[left]) {
                ++left;
            }
            int right = kScreenWidth - 1;
            while (before[right] == now[right]) {
                --right;
            }
            changed.left = std::min(changed.left, left);
            changed.right = std::max(changed.right, right);
            changed.top = std::min(changed.top, y);
            changed.bottom = std::max(changed.bottom, y);
        }
    }
    return changed;
}

void GifRecording::encodeHeld() {
    // A new palette forces a full image even where indices are equal, because pixels already
    // painted keep the colours of the old one.
    const bool whole = !firstWritten_ || heldPalette_ != writtenPalette_;
    Rectangle changed = whole ? Rectangle{} : changedRectangle(held_, heldChange_);
    if (whole) {
        changed = {0, 0, kScreenWidth - 1, kScreenHeight - 1};
    } else if (changed.right < changed.left) {
        changed = {0, 0, 0, 0};  // nothing differs: one pixel as it was keeps the frame
    }
    // Both edges belong to the rectangle, hence the 1: columns 10 to 40 are 31 wide.
    const int width = changed.right - changed.left + 1;
    const int height = changed.bottom - changed.top + 1;
    rectangle_.resize(static_cast<std::size_t>(width * height));

    // Pixels that did not change take an index that no changed pixel uses,
    // marked transparent, so the runs of them compress to almost nothing.
    std::array<bool, 256> used{};
    for (int y = changed.top; y <= changed.bottom; ++y) {
        for (int x = changed.left; x <= changed.right; ++x) {
            const auto at = static_cast<std::size_t>(y * kScreenWidth + x);
            if (whole || held_[at] != written_[at]) {
                used[held_[at]] = true;
            }
        }
    }
    std::optional<std::uint8_t> transparent;
    if (!whole) {
        // Takes the lowest free index: if the changed pixels use 0, 1 and 3, it is 2. If nothing
        // changed, it is 0, and the single pixel is transparent. With all 256 in use there is
        // none, and unchanged pixels are written with their own values.
        const auto unused = std::find(used.begin(), used.end(), false);
        if (unused != used.end()) {
            transparent = static_cast<std::uint8_t>(unused - used.begin());
        }
    }
    std::uint8_t* out = rectangle_.data();
    for (int y = changed.top; y <= changed.bottom; ++y) {
        for (int x = changed.left; x <= changed.right; ++x) {
            const auto at = static_cast<std::size_t>(y * kScreenWidth + x);
            *out++ = transparent && held_[at] == written_[at] ? *transparent : held_[at];
        }
        // Follows the comparison of this row, which needs the old contents. Outside the rectangle
        // the two pictures already agree, so written_ equals held_ after the last row.
        std::memcpy(&written_[static_cast<std::size_t>(y * kScreenWidth + changed.left)],
                    &held_[static_cast<std::size_t>(y * kScreenWidth + changed.left)], static_cast<std::size_t>(width));
    }
    writtenPalette_ = heldPalette_;
    firstWritten_ = true;

    frameMap_ = colourMapOf(heldPalette_);
    // Compared with the header's map, not with the previous image's: a frame that returns to the
    // first palette needs no map of its own and passes an empty span.
    const bool ownMap = frameMap_ != globalMap_;
    encoded_.clear();
    gifencoder::appendAnimationImage(encoded_,
                                     {changed.left, changed.top, width, height, rectangle_, 0, transparent,
                                      ownMap ? std::span<const std::uint8_t>(frameMap_) : std::span<const std::uint8_t>()},
                                     compressor_);
}


}  // namespace foodweb
