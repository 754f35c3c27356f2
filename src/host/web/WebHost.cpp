#include "host/web/WebHost.h"

#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "host/Keys.h"
#include "host/web/PageSeries.h"

namespace foodweb {
namespace {

// The page's side of each call lives in page.js as Module.page.
EM_JS(void, pageStart, (const char* facts), { Module.page.start(JSON.parse(UTF8ToString(facts))); });
EM_JS(void, pageEnterGraphics, (), { Module.page.enterGraphics(); });
EM_JS(void, pageLeaveGraphics, (), { Module.page.leaveGraphics(); });
EM_JS(void, pagePresent, (const std::uint32_t* rgba, int firstRow, int rowCount),
      { Module.page.present(rgba, firstRow, rowCount); });
// Text and diagnostics share the page's text area, which outlives the canvas.
EM_JS(void, pageWriteText, (const char* text, int length), { Module.page.writeText(UTF8ToString(text, length)); });
EM_JS(int, pageTakeKey, (), { return Module.page.takeKey(); });
EM_JS(void, pageShareKeyCount, (std::int32_t* count), { Module.page.shareKeyCount(count); });
EM_JS(void, pageDiscardKeys, (), { Module.page.discardKeys(); });
EM_JS(void, pageShowNotice, (const char* text, int length), { Module.page.showNotice(UTF8ToString(text, length)); });
EM_JS(void, pageEnded, (int exitStatus), { Module.page.ended(exitStatus); });
EM_JS(double, pageRefreshInterval, (), { return Module.page.refreshInterval(); });
EM_JS(void, pageNoteWait, (int kind), { Module.page.noteWait(kind); });
EM_JS(void, pageScreenText, (const char* text, int length), { Module.page.screenText(UTF8ToString(text, length)); });
EM_JS(void, pagePalette, (const std::uint32_t* rgba), { Module.page.palette(HEAPU32.slice(rgba >> 2, (rgba >> 2) + 256)); });
EM_JS(void, pageGraphSeries, (const std::uint8_t* indexes, int count),
      { Module.page.graphSeries(Array.from(HEAPU8.subarray(indexes, indexes + count))); });
// The page reads the file's bytes out of the program's in-memory file
// system and downloads them under the file's own name.
EM_JS(void, pageOfferFile, (const char* path), { Module.page.offerFile(UTF8ToString(path)); });
// The program is suspended until the promise settles.
EM_ASYNC_JS(void, pageWaitForKey, (), { await Module.page.waitForKey(); });
EM_ASYNC_JS(void, pageWaitForKeyAtMost, (int milliseconds), { await Module.page.waitForKeyAtMost(milliseconds); });
EM_ASYNC_JS(void, pageYield, (), { await Module.page.yieldToPage(); });
EM_ASYNC_JS(void, pagePause, (int milliseconds), { await Module.page.pause(milliseconds); });

// pageTakeKey's answer: the kind in the bits above the low byte, the
// character or scan code in the low byte.
constexpr int kNoKey = 0;
constexpr int kCharacterKey = 1;
constexpr int kExtendedKey = 2;
constexpr int kBreakKey = 3;
constexpr int kHostCommandKey = 4;  // the code says which: kAutoRunCommand, kGifCommand
constexpr int kAutoRunCommand = 1;
constexpr int kGifCommand = 2;

// What pageNoteWait says the program's polls wait for: a WaitKind, or the
// failure end's key wait, which the page names apart from the other waits.
constexpr int kFailureWait = 3;
static_assert(static_cast<int>(WaitKind::Other) == 0 && static_cast<int>(WaitKind::CommandPoll) == 1 &&
              static_cast<int>(WaitKind::LineInput) == 2);

// A brief wait (PollWait::Briefly), as long as the window's longest.
constexpr int kBriefWaitMilliseconds = 10;

constexpr int kFailurePauseMilliseconds = 500;

// The page's clock costs more than a poll of a busy program (a call out to
// performance.now(), some 0.3 us), so the clock is read on every 32nd poll
// and after every wait: a busy program's frames and yields come at most
// that many polls late (a tenth of a millisecond of generations), and a
// frame due before a wait is shown before it anyway.
constexpr int kPollsPerClockRead = 32;

InputEvent hostCommand(int code) {
    switch (code) {
        case kAutoRunCommand: return {InputKind::HostCommand, {}, HostCommand::ToggleAutoRun};
        case kGifCommand: return {InputKind::HostCommand, {}, HostCommand::ToggleGifRecording};
        default: return {};
    }
}

InputEvent takeKey() {
    const int answer = pageTakeKey();
    const int code = answer & 0xFF;
    switch (answer >> 8) {
        case kCharacterKey: return {InputKind::Key, KeyText(static_cast<char>(code))};
        case kExtendedKey: return {InputKind::Key, keys::extendedKey(static_cast<keys::ScanCode>(code))};
        case kBreakKey: return {InputKind::Break, {}};
        case kHostCommandKey: return hostCommand(code);
        case kNoKey:
        default: return {};
    }
}

constexpr int encodedKey(int kind, int code) { return kind << 8 | code; }

// Everything the page must know of the screen and of this protocol, as
// JSON: the frame's size; the answer pageTakeKey gives for each key name
// of Keys.h (the key-script spellings without braces) and the base a
// printable character is added to; the host commands; the names of the
// waits pageNoteWait reports, by their codes.
std::string pageFacts() {
    std::string json = "{\"width\":" + std::to_string(kScreenWidth) + ",\"height\":" + std::to_string(kScreenHeight) +
                       ",\"character\":" + std::to_string(encodedKey(kCharacterKey, 0)) + ",\"keys\":{";
    for (const keys::NamedKey& key : keys::kNamedKeys) {
        const int answer = key.character != '\0' ? encodedKey(kCharacterKey, key.character)
                                                  : encodedKey(kExtendedKey, key.scanCode);
        json += "\"" + std::string(key.name) + "\":" + std::to_string(answer) + ",";
    }
    json += "\"" + std::string(keys::kBreakName) + "\":" + std::to_string(encodedKey(kBreakKey, 0)) + "}";
    json += ",\"commands\":{\"autoRun\":" + std::to_string(encodedKey(kHostCommandKey, kAutoRunCommand)) +
            ",\"gif\":" + std::to_string(encodedKey(kHostCommandKey, kGifCommand)) + "}";
    json += ",\"waits\":[\"other\",\"commandPoll\",\"lineInput\",\"failure\"]}";
    return json;
}

// One palette entry as the canvas's RGBA bytes, in memory order.
std::uint32_t rgbaOf(const Rgb6& entry) {
    return std::uint32_t{expandComponent(entry.red)} | std::uint32_t{expandComponent(entry.green)} << 8 |
           std::uint32_t{expandComponent(entry.blue)} << 16 | 0xFF000000u;
}

// The --csv series' rows, kept here for the page's panel (page.js).
PageSeries pageSeries;

// page.js reads PageSeries::Shown as nine 32-bit words.
static_assert(sizeof(PageSeries::Shown) == 9 * 4 && offsetof(PageSeries::Shown, latest) == 5 * 4 &&
              offsetof(PageSeries::Shown, headerLength) == 8 * 4);

}  // namespace

// Where the page reads what its panel shows.
extern "C" EMSCRIPTEN_KEEPALIVE const PageSeries::Shown* foodwebSeriesShown() { return &pageSeries.shown(); }

void describeGraphSeries(std::span<const std::uint8_t> paletteIndexes) {
    pageGraphSeries(paletteIndexes.data(), static_cast<int>(paletteIndexes.size()));
}

WebHost::WebHost(ScreenReader readScreen, HandOver handOver)
    : readScreen_(readScreen), handOver_(handOver), refreshInterval_(pageRefreshInterval()) {
    pageStart(pageFacts().c_str());
    pageShareKeyCount(&keysTyped_);
    readClock();
}

bool WebHost::enterGraphicsMode() {
    graphicsMode_ = true;
    pageEnterGraphics();
    return true;
}

void WebHost::leaveGraphicsMode() {
    // The last frame stays on the page, behind the end of the session.
    if (pendingBands_ != 0) {
        present(emscripten_get_now());
    }
    passScreenText();
    graphicsMode_ = false;
    pageLeaveGraphics();
}

void WebHost::showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) {
    // Only noted here: the program may hand over many frames per refresh,
    // and only the one presented is converted to colours, from the
    // program's copy of the frame.
    if (pendingBands_ == 0) {
        pendingSince_ = emscripten_get_now();
    }
    shownPixels_ = &pixels;
    shownPalette_ = &palette;
    pendingBands_ |= change.bandsToRedraw();
    textUnread_ = true;
    paletteChanged_ = paletteChanged_ || change.palette;
}

void WebHost::writeText(std::string_view text) {
    pageWriteText(text.data(), static_cast<int>(text.size()));
}

void WebHost::writeDiagnostic(std::string_view text) {
    pageWriteText(text.data(), static_cast<int>(text.size()));
}

InputEvent WebHost::pollInput(const PollState& state) {
    const double now = clockOfPoll();
    presentIfDue(now, state.settled);
    if (state.wait != PollWait::NoWait && keysTyped_ == 0) {
        // The frame is complete: show it, then sleep until a key comes (or,
        // for a brief wait, a few milliseconds at most).
        if (pendingBands_ != 0) {
            present(now);
        }
        letPageRun();
        if (state.wait == PollWait::MayWait) {
            passScreenText();
            pageWaitForKey();
        } else {
            pageWaitForKeyAtMost(kBriefWaitMilliseconds);
        }
        lastYield_ = readClock();
    }
    InputEvent event = keysTyped_ != 0 ? takeKey() : InputEvent{};
    if (event.kind != InputKind::None) {
        return event;
    }
    yieldIfBusyTooLong(now);
    return {};
}

void WebHost::noteWait(WaitKind kind) { pageNoteWait(static_cast<int>(kind)); }

void WebHost::discardTypedAhead() { pageDiscardKeys(); }

void WebHost::pauseBeforeFailureWait() {
    if (pendingBands_ != 0) {
        present(emscripten_get_now());
    }
    pageNoteWait(kFailureWait);
    passScreenText();
    letPageRun();
    pagePause(kFailurePauseMilliseconds);
    lastYield_ = readClock();
}

void WebHost::offerFile(const std::string& path) { pageOfferFile(path.c_str()); }

SeriesDisplay* WebHost::seriesDisplay() { return &pageSeries; }

void WebHost::showNotice(std::string_view notice) { pageShowNotice(notice.data(), static_cast<int>(notice.size())); }

void WebHost::endSession(int exitStatus) {
    if (pendingBands_ != 0) {
        present(emscripten_get_now());
    }
    passScreenText();
    letPageRun();
    pageEnded(exitStatus);
}

double WebHost::clockOfPoll() {
    if (++pollsSinceClockRead_ >= kPollsPerClockRead) {
        readClock();
    }
    return clock_;
}

double WebHost::readClock() {
    clock_ = emscripten_get_now();
    pollsSinceClockRead_ = 0;
    return clock_;
}

void WebHost::presentIfDue(double now, bool settled) {
    if (pendingBands_ == 0 || !graphicsMode_) {
        return;
    }
    const bool due = settled || now - pendingSince_ >= refreshInterval_;
    if (due && now - lastPresent_ >= refreshInterval_) {
        present(now);
    }
}

void WebHost::passScreenText() {
    if (!textUnread_ || !graphicsMode_) {
        return;
    }
    const std::string text = readScreen_(*shownPixels_);
    pageScreenText(text.data(), static_cast<int>(text.size()));
    textUnread_ = false;
}

void WebHost::present(double now) {
    const ScreenMemory& pixels = *shownPixels_;
    if (paletteChanged_) {
        const Palette& palette = *shownPalette_;
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            colours_[i] = rgbaOf(palette[i]);
        }
        pagePalette(colours_.data());
        paletteChanged_ = false;
    }
    int first = kBandCount;
    int last = -1;
    for (int band = 0; band < kBandCount; ++band) {
        if ((pendingBands_ >> band & 1u) == 0) {
            continue;
        }
        const std::size_t start = static_cast<std::size_t>(band) * kBandBytes;
        for (std::size_t i = start; i < start + kBandBytes; ++i) {
            rgba_[i] = colours_[pixels[i]];
        }
        first = std::min(first, band);
        last = band;
    }
    // One upload of the rows from the first changed band to the last.
    pagePresent(rgba_.data(), first * kBandHeight, (last - first + 1) * kBandHeight);
    pendingBands_ = 0;
    lastPresent_ = now;
}

void WebHost::yieldIfBusyTooLong(double now) {
    // The page paints and takes its events only between tasks.
    if (now - lastYield_ >= refreshInterval_) {
        letPageRun();
        pageYield();
        lastYield_ = readClock();
    }
}

}  // namespace foodweb
