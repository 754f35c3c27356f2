// One animated GIF recording, written as it goes: the GIF89a header and the
// first frame in full, then for every frame shown only the rectangle that
// changed since the one before, its unchanged pixels transparent. Memory
// stays the same however long it runs: the frame before, and the bytes of
// the last frame, held until the next one says how long it stayed.
//
// Delays: the real time between frames (a frame that stayed longer counts
// as kLongestDelay), or a fixed 1/30 s a frame for runs without a clock of
// their own (headless), in centiseconds that add up to the total time.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/OutputFile.h"
#include "gif/GifEncoder.h"
#include "host/Screen.h"

namespace foodweb {

class GifRecording {
public:
    enum class Timing { RealTime, FixedFrameRate };
    using Clock = std::chrono::steady_clock;
    static constexpr auto kLongestDelay = std::chrono::seconds(2);
    static constexpr int kFixedFramesPerSecond = 30;

    // Starts with the frame on the screen now, written into `file` as the
    // recording goes.
    GifRecording(std::unique_ptr<OutputStream> file, Timing timing, const ScreenMemory& pixels,
                 const Palette& palette);

    // The next frame shown; `change` says which bands may differ.
    void addFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change);

    // Writes the last frame and the trailer and puts the file in place.
    // False, with the reason in `error`, when a write failed. Later calls
    // do nothing and return true.
    bool finish(std::string& error);

    const std::string& path() const { return file_->name(); }
    // Whether a write failed (finish() then says why).
    bool failed() const { return file_->failed(); }

private:
    struct Rectangle {
        int left = 0;
        int top = 0;
        int right = -1;  // inclusive; right < left when nothing differs
        int bottom = -1;
    };

    Rectangle changedRectangle(const ScreenMemory& pixels, const FrameChange& change) const;
    void encodeFrame(const ScreenMemory& pixels, const Palette& palette, bool whole, Rectangle changed);
    void writePending(Clock::time_point now);

    std::unique_ptr<OutputStream> file_;
    Timing timing_;
    gifencoder::LzwCompressor compressor_;
    std::array<std::uint8_t, 3 * 256> globalMap_{};
    std::array<std::uint8_t, 3 * 256> frameMap_{};
    ScreenMemory previous_{};
    Palette previousPalette_{};
    std::vector<std::uint8_t> pending_;    // the last frame's bytes, its delay not yet set
    std::vector<std::uint8_t> rectangle_;  // the pixels of the frame being encoded
    Clock::time_point pendingSince_{};
    double elapsedCentiseconds_ = 0;  // up to the last frame written
    long long writtenCentiseconds_ = 0;
    bool finished_ = false;
};

}  // namespace foodweb
