// The window back end in a real X server, with and without a window
// manager, driven through a session as the program drives it: what the
// window shows at which size, which keys it delivers, and its own keys
// (F12, F9, F5, Alt+Enter and F11, closing) and notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "XvfbSession.h"
#include "app/Session.h"
#include "host/Keys.h"
#include "host/WindowHost.h"

namespace foodweb {
namespace {

using testing::RgbImage;
using testing::WindowPlace;
using testing::XvfbSession;
using namespace std::chrono_literals;

using Clock = std::chrono::steady_clock;

constexpr const char* kTitle = "The Thistlebrookery";

// Calls the back end's interruptWait at `end`, as the session's signal
// handler would, unless this object is gone by then.
class InterruptWaitAt {
public:
    InterruptWaitAt(BackEnd& backEnd, Clock::time_point end)
        : thread_([this, &backEnd, end] {
              std::unique_lock lock(mutex_);
              if (!gone_.wait_until(lock, end, [this] { return cancelled_; })) {
                  backEnd.interruptWait();
              }
          }) {}
    ~InterruptWaitAt() {
        {
            const std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        gone_.notify_one();
        thread_.join();
    }
    InterruptWaitAt(const InterruptWaitAt&) = delete;
    InterruptWaitAt& operator=(const InterruptWaitAt&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable gone_;
    bool cancelled_ = false;
    std::thread thread_;  // last: it uses the members above
};

// The back end straight from its entry, as the program gets it from the
// loaded module.
std::unique_ptr<BackEnd> openWindowHost(const WindowOptions& options, std::string& error) {
    return std::unique_ptr<BackEnd>(foodwebOpenWindowHost(options, error));
}

// Neighbouring pixels always differ, and all 256 palette entries are
// distinct colours, so a pixel out of place or blended shows.
ScreenMemory testPattern() {
    ScreenMemory pixels{};
    for (int y = 0; y < kScreenHeight; ++y) {
        for (int x = 0; x < kScreenWidth; ++x) {
            pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>(x + 3 * y);
        }
    }
    return pixels;
}

Palette testPalette() {
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i & 63),
                                                static_cast<std::uint8_t>((i >> 6) * 21),
                                                static_cast<std::uint8_t>((i * 5) & 63)};
    }
    return palette;
}

std::uint32_t rgbOf(const Palette& palette, std::uint8_t index) {
    const Rgb6& entry = palette[index];
    return std::uint32_t{expandComponent(entry.red)} << 16 | std::uint32_t{expandComponent(entry.green)} << 8 |
           expandComponent(entry.blue);
}

struct Rectangle {
    int x, y, width, height;
};

std::uint32_t sourceColour(const ScreenMemory& pixels, const Palette& palette, int x, int y) {
    x = std::clamp(x, 0, kScreenWidth - 1);
    y = std::clamp(y, 0, kScreenHeight - 1);
    return rgbOf(palette, pixels[static_cast<std::size_t>(y * kScreenWidth + x)]);
}

// How far an image is from the frame scaled into `frame` with black
// around it.
struct FrameMismatch {
    int centres = 0;  // source pixels whose centre does not show their colour
    int blended = 0;  // pixels of no source colour near where they map from
    int border = 0;   // border pixels that are not black
    bool none() const { return centres == 0 && blended == 0 && border == 0; }
};

// Scaled up, each source pixel's centre must show its colour exactly;
// scaled up or down, every pixel must show the colour of a source pixel
// next to where it maps from: nearest neighbour, no blur.
FrameMismatch compareFrame(const RgbImage& image, Rectangle frame, const ScreenMemory& pixels,
                           const Palette& palette) {
    FrameMismatch mismatch;
    if (image.width < frame.x + frame.width || image.height < frame.y + frame.height) {
        mismatch.centres = kScreenBytes;
        return mismatch;
    }
    if (frame.width >= kScreenWidth && frame.height >= kScreenHeight) {
        for (int y = 0; y < kScreenHeight; ++y) {
            for (int x = 0; x < kScreenWidth; ++x) {
                const int cx = frame.x + (2 * x + 1) * frame.width / (2 * kScreenWidth);
                const int cy = frame.y + (2 * y + 1) * frame.height / (2 * kScreenHeight);
                mismatch.centres += image.at(cx, cy) != sourceColour(pixels, palette, x, y);
            }
        }
    }
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool inside = x >= frame.x && x < frame.x + frame.width && y >= frame.y &&
                                y < frame.y + frame.height;
            if (!inside) {
                mismatch.border += image.at(x, y) != 0;
                continue;
            }
            const int sx = (x - frame.x) * kScreenWidth / frame.width;
            const int sy = (y - frame.y) * kScreenHeight / frame.height;
            bool neighbour = false;
            for (int dy = -1; dy <= 1 && !neighbour; ++dy) {
                for (int dx = -1; dx <= 1 && !neighbour; ++dx) {
                    neighbour = image.at(x, y) == sourceColour(pixels, palette, sx + dx, sy + dy);
                }
            }
            mismatch.blended += !neighbour;
        }
    }
    return mismatch;
}

void expectFrameShown(const RgbImage& image, Rectangle frame, const ScreenMemory& pixels, const Palette& palette) {
    const FrameMismatch mismatch = compareFrame(image, frame, pixels, palette);
    EXPECT_EQ(mismatch.centres, 0) << "source pixels not shown at their place";
    EXPECT_EQ(mismatch.blended, 0) << "pixels of no neighbouring source colour";
    EXPECT_EQ(mismatch.border, 0) << "border pixels that are not black";
}

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.running()) {
            GTEST_SKIP() << "no X server for the window tests: " << xvfb_.failure();
        }
    }

    // Opens a window in graphics mode showing the test pattern, with a
    // session around it as `sessionOptions` ask, and waits for the window
    // to appear; 960x720 unless the options say else.
    void openWindow(WindowOptions options = {.scale = 3}, HostOptions sessionOptions = {}) {
        std::string error;
        std::unique_ptr<BackEnd> window = openWindowHost(options, error);
        ASSERT_TRUE(window) << error;
        backEnd_ = window.get();
        host_ = Session::start(std::move(window), std::move(sessionOptions), error);
        ASSERT_TRUE(host_) << error;
        ASSERT_TRUE(host_->enterGraphicsMode());
        host_->showFrame(pixels_, palette_, FrameChange{});
        window_ = xvfb_.findWindow(kTitle);
        ASSERT_NE(window_, 0u) << "no window titled " << kTitle;
        xvfb_.focus(window_);
        eventsWhileOpening_ = settle();
    }

    // Polls as a program waiting for a key does until `wanted` events
    // arrived or `end` came, and returns them. A wait with nothing due
    // lasts until the next event, so the wait in progress at `end` is ended
    // there the way a signal's handler ends it.
    std::vector<InputEvent> pollUntil(Clock::time_point end, std::size_t wanted = SIZE_MAX) {
        std::vector<InputEvent> events;
        const InterruptWaitAt interrupt(*backEnd_, end);
        while (events.size() < wanted && Clock::now() < end) {
            InputEvent event = host_->pollInput();
            if (event.kind != InputKind::None) {
                events.push_back(std::move(event));
            }
        }
        return events;
    }

    // Polls for a while, as a program waiting for a key does, and returns
    // what arrived.
    std::vector<InputEvent> settle(std::chrono::milliseconds duration = 300ms) {
        return pollUntil(Clock::now() + duration);
    }

    // Polls, as a waiting program does, until the window's capture
    // satisfies `shows` (or three seconds passed); returns the last capture.
    RgbImage awaitCapture(const std::function<bool(const RgbImage&)>& shows) {
        RgbImage image;
        const auto end = std::chrono::steady_clock::now() + 3s;
        do {
            settle(50ms);
            image = xvfb_.capture(window_);
        } while (!shows(image) && std::chrono::steady_clock::now() < end);
        return image;
    }

    // Polls, as a waiting program does, until the window shows the frame
    // in `frame` (or three seconds passed); returns the last capture.
    RgbImage awaitFrame(Rectangle frame, const ScreenMemory& pixels, const Palette& palette) {
        return awaitCapture(
            [&](const RgbImage& image) { return compareFrame(image, frame, pixels, palette).none(); });
    }

    // Polls until the window is at `expected` (or three seconds passed);
    // returns where it is.
    WindowPlace awaitPlace(WindowPlace expected) {
        WindowPlace place;
        const auto end = std::chrono::steady_clock::now() + 3s;
        do {
            settle(50ms);
            place = xvfb_.place(window_);
        } while (place != expected && std::chrono::steady_clock::now() < end);
        return place;
    }

    void resizeWindow(int width, int height) {
        // The whole window stays on the screen, where its pixels can be read.
        ASSERT_TRUE(xvfb_.xdotool({"windowmove", "--sync", std::to_string(window_), "0", "0"}));
        ASSERT_TRUE(xvfb_.xdotool({"windowsize", "--sync", std::to_string(window_), std::to_string(width),
                                   std::to_string(height)}));
    }

    // Polls until `count` events arrived (or two seconds passed), then a
    // little longer to catch any that should not come.
    std::vector<InputEvent> collect(std::size_t count) {
        std::vector<InputEvent> events = pollUntil(Clock::now() + 2s, count);
        for (InputEvent& late : settle(150ms)) {
            events.push_back(std::move(late));
        }
        return events;
    }

    XvfbSession xvfb_;
    BackEnd* backEnd_ = nullptr;
    std::unique_ptr<Session> host_;
    testing::WindowId window_ = 0;
    std::vector<InputEvent> eventsWhileOpening_;
    const ScreenMemory pixels_ = testPattern();
    const Palette palette_ = testPalette();
};

TEST_F(WindowHostTest, IntegerScalingShowsWholeMultiplesAtFourToThreeWithBlackBorders) {
    openWindow({.scale = 3, .scaling = WindowScaling::Integer});
    struct Case {
        int windowWidth, windowHeight;
        Rectangle frame;
    };
    const Case cases[] = {
        {960, 720, {0, 0, 960, 720}},     // --scale 3: pixels 3 wide, 3.6 high
        {1000, 800, {20, 40, 960, 720}},  // a little room to spare
        {700, 600, {30, 60, 640, 480}},   // too small for 3, borders for 2
        {400, 250, {40, 5, 320, 240}},    // only 1 fits
        {1280, 1024, {0, 32, 1280, 960}}, // a full 5:4 screen
        // Below the minimum size (a window manager may not keep to it):
        // the largest 4:3 rectangle, its pixels no longer whole.
        {300, 200, {17, 0, 266, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight));
        if (c.windowWidth != 960) {
            resizeWindow(c.windowWidth, c.windowHeight);
        }
        const RgbImage image = awaitFrame(c.frame, pixels_, palette_);
        ASSERT_EQ(image.width, c.windowWidth);
        ASSERT_EQ(image.height, c.windowHeight);
        expectFrameShown(image, c.frame, pixels_, palette_);
    }
}

TEST_F(WindowHostTest, NearestScalingFillsTheLargestFourToThreeRectangleWithoutBlending) {
    openWindow({.scale = 3, .scaling = WindowScaling::Nearest});
    resizeWindow(1100, 700);
    // 700 rows high, 700 * 4 / 3 = 933 columns wide, centred.
    const Rectangle frame = {83, 0, 933, 700};
    expectFrameShown(awaitFrame(frame, pixels_, palette_), frame, pixels_, palette_);
}

TEST_F(WindowHostTest, ShowsTheLatestFrameWhenFramesComeFasterThanTheDisplay) {
    openWindow();
    ScreenMemory pixels = pixels_;
    for (int frame = 0; frame < 50; ++frame) {
        pixels.fill(static_cast<std::uint8_t>(frame));
        host_->showFrame(pixels, palette_, FrameChange{});
        host_->pollInput();
    }
    const Rectangle whole = {0, 0, 960, 720};
    expectFrameShown(awaitFrame(whole, pixels, palette_), whole, pixels, palette_);
}

TEST_F(WindowHostTest, AScreenThatKeepsChangingIsStillShown) {
    openWindow();
    // A new frame before every poll: the screen never settles, yet frames
    // must reach the window.
    ScreenMemory pixels{};
    const auto end = std::chrono::steady_clock::now() + 300ms;
    for (int frame = 1; std::chrono::steady_clock::now() < end; ++frame) {
        pixels.fill(static_cast<std::uint8_t>(1 + frame % 200));
        host_->showFrame(pixels, palette_, FrameChange{});
        host_->pollInput();
    }
    const RgbImage image = xvfb_.capture(window_);
    ASSERT_EQ(image.width, 960);
    // The test pattern has index 204 there, outside the colours handed over.
    const std::uint32_t shown = image.at(480, 360);
    bool handedOver = false;
    for (int index = 1; index <= 200; ++index) {
        handedOver = handedOver || shown == rgbOf(palette_, static_cast<std::uint8_t>(index));
    }
    EXPECT_TRUE(handedOver) << "the window does not show one of the frames handed over";
}

InputEvent key(std::string text) { return {InputKind::Key, std::move(text)}; }
InputEvent key(keys::ScanCode code) { return {InputKind::Key, keys::extendedKey(code)}; }

TEST_F(WindowHostTest, DeliversKeysAsTyped) {
    openWindow();
    using namespace keys;
    struct Case {
        std::vector<std::string> xdotool;
        std::vector<InputEvent> expected;
    };
    const std::vector<Case> cases = {
        {{"type", "+-7a"}, {key("+"), key("-"), key("7"), key("a")}},
        {{"key", "shift+a", "shift+equal"}, {key("A"), key("+")}},
        {{"key", "KP_Add", "KP_Subtract", "KP_Enter"}, {key("+"), key("-"), key("\r")}},
        {{"key", "Return", "BackSpace", "Escape", "Tab"}, {key("\r"), key("\b"), key("\x1b"), key("\t")}},
        {{"key", "Up", "Down", "Left", "Right", "Home", "End", "Prior", "Next", "Insert", "Delete"},
         {key(kUp), key(kDown), key(kLeft), key(kRight), key(kHome), key(kEnd), key(kPageUp), key(kPageDown),
          key(kInsert), key(kDelete)}},
        {{"key", "F1", "F4", "F6", "F10"}, {key(kF1), key(kF4), key(kF6), key(kF10)}},
        // Num Lock off: the keypad moves the cursor; on: it types digits.
        {{"key", "KP_Home", "KP_Up", "KP_Next", "KP_Insert", "KP_Delete"},
         {key(kHome), key(kUp), key(kPageDown), key(kInsert), key(kDelete)}},
        {{"key", "Num_Lock", "KP_7", "KP_0", "KP_Decimal", "Num_Lock"}, {key("7"), key("0"), key(".")}},
        {{"key", "ctrl+c"}, {key("\x03")}},
        {{"key", "ctrl+Pause"}, {{InputKind::Break, {}}}},
        {{"key", "shift", "ctrl", "alt", "super", "Caps_Lock", "Caps_Lock"}, {}},
    };
    for (const Case& c : cases) {
        std::string typed;
        for (const std::string& argument : c.xdotool) {
            typed += argument + " ";
        }
        SCOPED_TRACE(typed);
        ASSERT_TRUE(xvfb_.xdotool(c.xdotool));
        const std::vector<InputEvent> events = collect(c.expected.size());
        ASSERT_EQ(events.size(), c.expected.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].kind, c.expected[i].kind) << "event " << i;
            EXPECT_EQ(events[i].text, c.expected[i].text) << "event " << i;
        }
    }
}

TEST_F(WindowHostTest, AHeldKeyRepeats) {
    openWindow();
    ASSERT_TRUE(xvfb_.xdotool({"keydown", "s", "sleep", "1", "keyup", "s"}));
    const std::vector<InputEvent> events = settle();
    EXPECT_GE(events.size(), 3u);
    for (const InputEvent& event : events) {
        EXPECT_EQ(event.text, "s");
    }
}

TEST_F(WindowHostTest, TypesTheScriptAheadOfTheKeyboard) {
    HostOptions withScript;
    std::string error;
    withScript.keys = parseKeyScript("a{wait}b", error).value();
    openWindow({}, std::move(withScript));
    ASSERT_EQ(eventsWhileOpening_.size(), 2u);
    EXPECT_EQ(eventsWhileOpening_[0].text, "a");
    EXPECT_EQ(eventsWhileOpening_[1].text, "b");
    ASSERT_TRUE(xvfb_.xdotool({"type", "x"}));
    const std::vector<InputEvent> typed = collect(1);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(typed[0].text, "x");
}

TEST_F(WindowHostTest, TheHostKeysAreHandedToTheSessionAsCommands) {
    openWindow();
    ASSERT_TRUE(xvfb_.xdotool({"key", "F12", "F9", "F5", "F11", "F11", "alt+Return", "alt+Return"}));
    // Polled straight from the back end, as the session polls it.
    std::vector<InputEvent> events;
    const auto end = Clock::now() + 2s;
    const InterruptWaitAt interrupt(*backEnd_, end);
    while (events.size() < 7 && Clock::now() < end) {
        InputEvent event = backEnd_->pollInput({true, PollWait::MayWait});
        if (event.kind != InputKind::None) {
            events.push_back(std::move(event));
        }
    }
    ASSERT_EQ(events.size(), 7u);
    using enum HostCommand;
    const HostCommand expected[] = {SaveScreenshot, ToggleGifRecording, ToggleAutoRun, ToggleFullScreen,
                                    ToggleFullScreen, ToggleFullScreen, ToggleFullScreen};
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].kind, InputKind::HostCommand) << "event " << i;
        EXPECT_EQ(events[i].command, expected[i]) << "event " << i;
    }
}

TEST_F(WindowHostTest, F12SavesTheFrameAndPrintsItsName) {
    const auto folder = std::filesystem::temp_directory_path() / ("foodweb-f12-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    openWindow();
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(xvfb_.xdotool({"key", "F12", "F12"}));
    const std::vector<InputEvent> events = settle();
    const std::string printed = ::testing::internal::GetCapturedStdout();
    std::filesystem::current_path(previous);
    EXPECT_TRUE(events.empty()) << "F12 reached the program";
    const std::string first = (std::filesystem::canonical(folder) / "foodweb-001.png").string();
    const std::string second = (std::filesystem::canonical(folder) / "foodweb-002.png").string();
    EXPECT_EQ(printed, first + "\n" + second + "\n") << "each saved file by its full path";
    EXPECT_EQ(xvfb_.title(window_), std::string(kTitle) + " \u2014 saved " + second);
    EXPECT_GT(std::filesystem::file_size(folder / "foodweb-001.png"), 0u);
    EXPECT_GT(std::filesystem::file_size(folder / "foodweb-002.png"), 0u);
    std::filesystem::remove_all(folder);
}

// The window opens centred on the 1280x1024 screen; full screen covers it.
constexpr WindowPlace kWindowed = {160, 152, 960, 720};
constexpr WindowPlace kWholeScreen = {0, 0, 1280, 1024};

TEST_F(WindowHostTest, AltEnterAndF11ToggleFullScreenWithoutAWindowManager) {
    openWindow();
    for (const char* press : {"alt+Return", "alt+KP_Enter", "F11", "F11"}) {
        SCOPED_TRACE(press);
        const bool toFullScreen = xvfb_.place(window_) == kWindowed;
        ASSERT_TRUE(xvfb_.xdotool({"key", press}));
        EXPECT_EQ(awaitPlace(toFullScreen ? kWholeScreen : kWindowed), toFullScreen ? kWholeScreen : kWindowed);
        EXPECT_TRUE(settle(100ms).empty()) << "the key reached the program";
        EXPECT_EQ(xvfb_.title(window_),
                  std::string(kTitle) + " \u2014 full screen " + (toFullScreen ? "on" : "off"));
    }
}

TEST_F(WindowHostTest, FullscreenOptionStartsFullScreen) {
    openWindow({.scale = 3, .fullscreen = true});
    EXPECT_EQ(awaitPlace(kWholeScreen), kWholeScreen);
    ASSERT_TRUE(xvfb_.xdotool({"key", "alt+Return"}));
    EXPECT_EQ(awaitPlace(kWindowed), kWindowed);
}

TEST_F(WindowHostTest, AScaleThatDoesNotFitIsClampedToTheScreenAndSaysSo) {
    ::testing::internal::CaptureStderr();
    openWindow({.scale = 5});
    const std::string said = ::testing::internal::GetCapturedStderr();
    // 1600x1200 does not fit 1280x1024; 4 times 320x240 does, centred.
    EXPECT_EQ(xvfb_.place(window_), (WindowPlace{0, 32, 1280, 960}));
    EXPECT_NE(said.find("--scale 5"), std::string::npos) << said;
    EXPECT_NE(said.find("1280x960"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(WindowHostTest, InFullScreenThePointerHidesOnceTheMouseIsStill) {
    openWindow({.scale = 3, .fullscreen = true});
    ASSERT_EQ(awaitPlace(kWholeScreen), kWholeScreen);
    ASSERT_TRUE(xvfb_.xdotool({"mousemove", "640", "512"}));
    EXPECT_TRUE(xvfb_.pointerVisible()) << "hidden while the mouse moves";
    settle(2500ms);
    EXPECT_FALSE(xvfb_.pointerVisible()) << "still shown after 2.5 s without motion";
    ASSERT_TRUE(xvfb_.xdotool({"mousemove", "700", "500"}));
    settle(100ms);
    EXPECT_TRUE(xvfb_.pointerVisible()) << "not back when the mouse moved";
}

TEST_F(WindowHostTest, ANoticeShowsInTheTitleForAFewSeconds) {
    openWindow();
    backEnd_->showNotice("saved foodweb-003.png");
    settle(100ms);
    EXPECT_EQ(xvfb_.title(window_), std::string(kTitle) + " \u2014 saved foodweb-003.png");
    settle(1s);
    EXPECT_NE(xvfb_.title(window_), kTitle) << "gone after one second";
    const auto end = std::chrono::steady_clock::now() + 4s;
    while (xvfb_.title(window_) != kTitle && std::chrono::steady_clock::now() < end) {
        settle(100ms);
    }
    EXPECT_EQ(xvfb_.title(window_), kTitle);
}

// With nothing queued, an idle program's poll sleeps until an event or
// until the window has something of its own to do. Hiding the pointer and
// ending a notice come due without any event, so the polls must wake for
// them by themselves, long before the guard's interruptWait.
TEST_F(WindowHostTest, AnIdlePollWakesByItselfForWhatTheWindowHasDue) {
    openWindow({.scale = 3, .fullscreen = true});
    ASSERT_EQ(awaitPlace(kWholeScreen), kWholeScreen);
    ASSERT_TRUE(xvfb_.xdotool({"mousemove", "640", "512"}));
    settle(100ms);
    backEnd_->showNotice("saved foodweb-003.png");
    const auto guard = Clock::now() + 8s;
    const InterruptWaitAt interrupt(*backEnd_, guard);
    const auto done = [&] { return !xvfb_.pointerVisible() && xvfb_.title(window_) == kTitle; };
    while (!done() && Clock::now() < guard) {
        host_->pollInput();
    }
    EXPECT_FALSE(xvfb_.pointerVisible());
    EXPECT_EQ(xvfb_.title(window_), kTitle);
    EXPECT_LT(Clock::now(), guard) << "the polls slept until the guard ended them";
}

TEST_F(WindowHostTest, ClosingTheWindowQuits) {
    openWindow();
    xvfb_.requestClose(window_);
    const std::vector<InputEvent> events = collect(1);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].kind, InputKind::Quit);
}

// White where both coordinates are even: the source rows alternate between
// 160 white pixels and none, the columns between 100 and none.
ScreenMemory dotGrid() {
    ScreenMemory pixels{};
    for (int y = 0; y < kScreenHeight; y += 2) {
        for (int x = 0; x < kScreenWidth; x += 2) {
            pixels[static_cast<std::size_t>(y * kScreenWidth + x)] = 1;
        }
    }
    return pixels;
}

ScreenMemory allWhite() {
    ScreenMemory pixels{};
    pixels.fill(1);
    return pixels;
}

Palette blackAndWhite() {
    Palette palette{};
    palette[1] = {63, 63, 63};
    return palette;
}

int brightness(std::uint32_t rgb) { return int(rgb >> 16 & 0xFF) + int(rgb >> 8 & 0xFF) + int(rgb & 0xFF); }

// The worst deviation, as a fraction, of what the window shows of one lit
// source row (or column) of the dot grid from what it weighs: its lit
// pixels, each covering (frame width / 320) x (frame height / 200) window
// pixels at full white. Each lit row is measured from the middle of the
// dark row above it to the middle of the dark row below, so whatever
// blends into its dark neighbours is counted with it.
double worstBandDeviation(const RgbImage& image, Rectangle frame, bool rows) {
    const int sourceCount = rows ? kScreenHeight : kScreenWidth;
    const double windowPerSource = rows ? frame.height / double(kScreenHeight) : frame.width / double(kScreenWidth);
    const int litPerLine = rows ? kScreenWidth / 2 : kScreenHeight / 2;
    const double expected = litPerLine * 765.0 * frame.width / kScreenWidth * frame.height / kScreenHeight;
    const int lineCount = rows ? image.height : image.width;
    const int acrossCount = rows ? image.width : image.height;
    std::vector<double> lineBrightness(static_cast<std::size_t>(lineCount), 0.0);
    for (int line = 0; line < lineCount; ++line) {
        for (int across = 0; across < acrossCount; ++across) {
            lineBrightness[static_cast<std::size_t>(line)] +=
                brightness(rows ? image.at(across, line) : image.at(line, across));
        }
    }
    const int origin = rows ? frame.y : frame.x;
    double worst = 0;
    for (int source = 2; source < sourceCount; source += 2) {
        const double start = origin + (source - 0.5) * windowPerSource;
        const double end = origin + (source + 1.5) * windowPerSource;
        double total = 0;
        for (int line = int(std::floor(start)); line < int(std::ceil(end)) && line < lineCount; ++line) {
            const double overlap = std::min(end, line + 1.0) - std::max(start, double(line));
            total += overlap * lineBrightness[static_cast<std::size_t>(line)];
        }
        worst = std::max(worst, std::abs(total - expected) / expected);
    }
    return worst;
}

// How much of `frame` the all-white frame lights, and how many pixels it
// lights outside it.
struct Coverage {
    double inside = 0;
    int outside = 0;
};

Coverage coverageOf(const RgbImage& image, Rectangle frame) {
    long long lit = 0;
    Coverage coverage;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool inside = x >= frame.x && x < frame.x + frame.width && y >= frame.y &&
                                y < frame.y + frame.height;
            const bool on = image.at(x, y) != 0;
            lit += inside && on;
            coverage.outside += !inside && on;
        }
    }
    coverage.inside = double(lit) / (double(frame.width) * frame.height);
    return coverage;
}

struct SharpCase {
    const char* name;
    bool windowManager;
    const char* renderer;  // SDL_RENDER_DRIVER, or empty for the one SDL picks
    friend void PrintTo(const SharpCase& c, std::ostream* out) { *out << c.name; }
};

class SharpScalingTest : public WindowHostTest, public ::testing::WithParamInterface<SharpCase> {
protected:
    void SetUp() override {
        WindowHostTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (GetParam().windowManager && !xvfb_.startWindowManager()) {
            GTEST_SKIP() << "no window manager (openbox) to test with";
        }
        if (*GetParam().renderer != '\0') {
            ::setenv("SDL_RENDER_DRIVER", GetParam().renderer, 1);
        }
    }
    void TearDown() override { ::unsetenv("SDL_RENDER_DRIVER"); }

    // The window at `size` fills `frame`: the all-white frame lights at
    // least 99 % of it and nothing around it, and every lit row and column
    // of the dot grid carries its weight within 2 %.
    void expectSharpFrame(int width, int height, Rectangle frame) {
        const std::string where = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(where);
        const ScreenMemory white = allWhite();
        host_->showFrame(white, blackAndWhite_, FrameChange{});
        const auto sized = [&](const RgbImage& image) { return image.width == width && image.height == height; };
        RgbImage image = awaitCapture([&](const RgbImage& shown) {
            return sized(shown) && shown.at(frame.x + frame.width / 2, frame.y + frame.height / 2) == 0xFFFFFF;
        });
        ASSERT_TRUE(sized(image)) << "the window is " << image.width << "x" << image.height;
        const Coverage coverage = coverageOf(image, frame);
        EXPECT_GE(coverage.inside, 0.99);
        EXPECT_EQ(coverage.outside, 0) << "pixels lit outside the frame's rectangle";

        const ScreenMemory grid = dotGrid();
        host_->showFrame(grid, blackAndWhite_, FrameChange{});
        image = awaitCapture([&](const RgbImage& shown) {
            return sized(shown) && worstBandDeviation(shown, frame, true) <= 0.02;
        });
        const double rows = worstBandDeviation(image, frame, true);
        const double columns = worstBandDeviation(image, frame, false);
        EXPECT_LE(rows, 0.02);
        EXPECT_LE(columns, 0.02);
        std::cout << GetParam().name << " " << where << ": coverage " << 100 * coverage.inside
                  << " %, worst row band " << 100 * rows << " %, worst column band " << 100 * columns << " %\n";
    }

    const Palette blackAndWhite_ = blackAndWhite();
};

TEST_P(SharpScalingTest, FillsTheLargestFourToThreeRectangleGivingEverySourceRowAndColumnTheSameWeight) {
    openWindow();
    expectSharpFrame(960, 720, {0, 0, 960, 720});
    resizeWindow(1100, 700);
    // 700 rows high, 700 * 4 / 3 = 933 columns wide, centred.
    expectSharpFrame(1100, 700, {83, 0, 933, 700});
    ASSERT_TRUE(xvfb_.xdotool({"key", "F11"}));
    // 1280 columns wide, 1280 * 3 / 4 = 960 rows high, centred.
    expectSharpFrame(1280, 1024, {0, 32, 1280, 960});
    ASSERT_TRUE(xvfb_.xdotool({"key", "F11"}));
    expectSharpFrame(1100, 700, {83, 0, 933, 700});
}

INSTANTIATE_TEST_SUITE_P(
    Window, SharpScalingTest,
    ::testing::Values(SharpCase{"NoWindowManager", false, ""}, SharpCase{"SoftwareRenderer", false, "software"},
                      SharpCase{"Openbox", true, ""}),
    [](const ::testing::TestParamInfo<SharpCase>& info) { return std::string(info.param.name); });

TEST(WindowHostWithoutDisplay, RefusesInOneLineThatPointsToHeadless) {
    for (const char* display : {"", ":65000"}) {
        SCOPED_TRACE(std::string("DISPLAY=") + display);
        ::setenv("DISPLAY", display, 1);
        ::unsetenv("WAYLAND_DISPLAY");
        std::string error;
        EXPECT_EQ(openWindowHost({}, error), nullptr);
        EXPECT_NE(error.find("no display"), std::string::npos) << error;
        EXPECT_NE(error.find("--headless"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace foodweb
