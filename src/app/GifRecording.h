// One animated GIF recording, written as it goes: the GIF89a header and the
// first frame in full, then for every frame only the rectangle that changed
// since the one before, its unchanged pixels transparent. Memory stays the
// same however long it runs: the frame last written, and the frame shown
// since, held until the next one says how long it stayed.
//
// The file is a whole GIF after every frame written (the trailer follows
// each: OutputStream::setTail), so a run killed outright leaves one that
// plays up to the frame before the last.
//
// Delays: the real time between frames (a frame that stayed longer counts
// as kLongestDelay), or a fixed 1/30 s a frame for runs without a clock of
// their own (headless), in centiseconds that add up to the total time. No
// frame is written with less than kShortestDelayCentiseconds, which many
// players would stretch to a tenth of a second: a frame that comes sooner
// takes the held frame's place, starting when it started, so the frames
// written still add up to the time the run took (the last one, which may
// have stood less, gets the shortest delay).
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
    static constexpr int kShortestDelayCentiseconds = 2;
    static constexpr int kFixedFramesPerSecond = 30;

    // Starts with the frame on the screen `now`, written into `file` as the
    // recording goes.
    GifRecording(std::unique_ptr<OutputStream> file, Timing timing, const ScreenMemory& pixels,
                 const Palette& palette, Clock::time_point now = Clock::now());

    // The next frame, shown `now`; `change` says which bands may differ.
    void addFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change,
                  Clock::time_point now = Clock::now());

    // Writes the last frame (shown until `now`) and puts the file in place.
    // False, with the reason in `error`, when a write failed; a numbered
    // recording (F9's) then keeps the frames written whole before the
    // failure, if any, a GIF that plays up to there. Later calls do
    // nothing and return true.
    bool finish(std::string& error, Clock::time_point now = Clock::now());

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
    // How long the held frame has stood by `now`, in centiseconds, and the
    // delay it would be written with then.
    double heldFor(Clock::time_point now) const;
    int heldCentiseconds(Clock::time_point now) const;
    void writeHeld(Clock::time_point now);
    void encodeHeld();

    std::unique_ptr<OutputStream> file_;
    Timing timing_;
    gifencoder::LzwCompressor compressor_;
    std::array<std::uint8_t, 3 * 256> globalMap_{};
    std::array<std::uint8_t, 3 * 256> frameMap_{};
    // The frame last written, which the next one is encoded against.
    ScreenMemory written_{};
    Palette writtenPalette_{};
    bool firstWritten_ = false;
    // The frame shown since, not yet written: how long it stays is not
    // known until the next one comes.
    ScreenMemory held_{};
    Palette heldPalette_{};
    FrameChange heldChange_{};  // the bands that may differ from written_
    Clock::time_point heldSince_{};
    std::vector<std::uint8_t> encoded_;    // the held frame's bytes, while it is written
    std::vector<std::uint8_t> rectangle_;  // the pixels of the frame being encoded
    double elapsedCentiseconds_ = 0;  // up to the held frame
    long long writtenCentiseconds_ = 0;
    bool finished_ = false;
    bool frameWritten_ = false;  // a frame was written whole
};

}  // namespace foodweb
