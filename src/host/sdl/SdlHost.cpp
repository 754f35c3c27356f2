// The window back end, on SDL2.
//
// Supports:
//  - 320x200 frames in a resizable window titled "The Thistlebrookery",
//    shown at 4:3 (each pixel 1 wide, 1.2 high) in the largest whole
//    multiple of 320x240 that fits the drawable, black borders around it;
//    below 320x240 the largest 4:3 rectangle that fits. Nearest neighbour.
//  - HiDPI: the layout is computed in drawable pixels, not window points.
//  - --scale N (starting size 320N x 240N points), --fullscreen; Alt+Enter
//    toggles full screen; F12, F9 and F5 are handed to the layers around as
//    the host commands SaveScreenshot, ToggleGifRecording and ToggleAutoRun.
//    None of these keys reaches the program; no key of ours
//    uses Ctrl+Alt+F-keys, which the X server keeps for itself.
//  - Notices: the window title shows one for a few seconds after the title.
//  - Keys as typed: characters from text input (any layout, the keypad
//    with Num Lock); Enter, Backspace, Esc, Tab as control characters;
//    arrows, F1-F4, F6-F8, F10, F11, Home, End, PgUp, PgDn, Ins, Del (also the keypad
//    without Num Lock) as "\0" + PC scan code; Ctrl+C as "\x03";
//    Ctrl+Pause as a Break. Modifiers alone deliver nothing; key repeat
//    delivers repeats. Printable characters outside ASCII are not delivered.
//  - Closing the window is reported as InputKind::Quit, ahead of any keys
//    still queued. A lost display (the X server gone, the window's client
//    killed) is reported as InputKind::DisplayLost with one line on
//    standard error, where libX11 lets the back end take that end over
//    (X11ConnectionWatch.h); the window is then dropped without another
//    call to the dead connection.
//  - Signals are left to the layers around: SDL installs no handlers.
//  - A frame is presented once the program has settled (IdleWatch.h), so
//    half-drawn screens never show; at most once per display refresh and
//    within one refresh of the change. Once the program is idle, polls that
//    may wait sleep on the event queue for a few milliseconds, so it uses
//    next to no CPU, and wake at once for a key.
//  - Text mode (before and after the graphics screen): text to standard
//    output, keys from standard input. The window exists only while the
//    program is in graphics mode.
//  - No mouse, sound or game controllers.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "host/IdleWatch.h"
#include "host/Keys.h"
#include "host/TerminalText.h"
#include "host/WindowHost.h"
#include "X11ConnectionWatch.h"

namespace foodweb {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kWindowTitle = "The Thistlebrookery";
// The frame as a 4:3 monitor shows it: 320x200 pixels each 1.2 times as
// high as wide fill 320x240.
constexpr int kAspectWidth = 320;
constexpr int kAspectHeight = 240;
// How long a poll with nothing queued sleeps on the event queue.
constexpr int kIdleWaitMilliseconds = 10;
constexpr int kFallbackRefreshHz = 60;
constexpr int kFailurePauseMilliseconds = 500;
// The default window takes at most this share of the usable desktop.
constexpr double kDefaultDesktopShare = 0.8;
constexpr auto kNoticeDuration = std::chrono::seconds(3);

// Where the frame goes in a drawable of the given size: centred, the
// largest whole multiple of 320x240 that fits, or when none does the
// largest 4:3 rectangle.
SDL_Rect frameRectangle(int drawableWidth, int drawableHeight) {
    const int wholeScale = std::min(drawableWidth / kAspectWidth, drawableHeight / kAspectHeight);
    int width = 0;
    int height = 0;
    if (wholeScale >= 1) {
        width = kAspectWidth * wholeScale;
        height = kAspectHeight * wholeScale;
    } else if (drawableWidth * kAspectHeight <= drawableHeight * kAspectWidth) {
        width = drawableWidth;
        height = drawableWidth * kAspectHeight / kAspectWidth;
    } else {
        height = drawableHeight;
        width = drawableHeight * kAspectWidth / kAspectHeight;
    }
    return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}

InputEvent keyEvent(std::string text) { return {InputKind::Key, std::move(text)}; }

// The keys handed to the layers around as host commands.
std::optional<HostCommand> hostCommandFor(SDL_Scancode position) {
    switch (position) {
        case SDL_SCANCODE_F5: return HostCommand::ToggleAutoRun;
        case SDL_SCANCODE_F9: return HostCommand::ToggleGifRecording;
        case SDL_SCANCODE_F12: return HostCommand::SaveScreenshot;
        default: return std::nullopt;
    }
}

// PC scan codes of the keys that have no character, by their position.
std::optional<keys::ScanCode> scanCodeFor(SDL_Scancode position) {
    switch (position) {
        case SDL_SCANCODE_F1: return keys::kF1;
        case SDL_SCANCODE_F2: return keys::kF2;
        case SDL_SCANCODE_F3: return keys::kF3;
        case SDL_SCANCODE_F4: return keys::kF4;
        case SDL_SCANCODE_F6: return keys::kF6;
        case SDL_SCANCODE_F7: return keys::kF7;
        case SDL_SCANCODE_F8: return keys::kF8;
        case SDL_SCANCODE_F10: return keys::kF10;
        case SDL_SCANCODE_F11: return keys::kF11;
        case SDL_SCANCODE_UP: return keys::kUp;
        case SDL_SCANCODE_DOWN: return keys::kDown;
        case SDL_SCANCODE_LEFT: return keys::kLeft;
        case SDL_SCANCODE_RIGHT: return keys::kRight;
        case SDL_SCANCODE_HOME: return keys::kHome;
        case SDL_SCANCODE_END: return keys::kEnd;
        case SDL_SCANCODE_PAGEUP: return keys::kPageUp;
        case SDL_SCANCODE_PAGEDOWN: return keys::kPageDown;
        case SDL_SCANCODE_INSERT: return keys::kInsert;
        case SDL_SCANCODE_DELETE: return keys::kDelete;
        default: return std::nullopt;
    }
}

// The keys of the keypad's navigation block. Whether one types a digit
// (Num Lock, Shift) shows only in whether text input follows its press.
std::optional<keys::ScanCode> keypadScanCodeFor(SDL_Scancode position) {
    switch (position) {
        case SDL_SCANCODE_KP_8: return keys::kUp;
        case SDL_SCANCODE_KP_2: return keys::kDown;
        case SDL_SCANCODE_KP_4: return keys::kLeft;
        case SDL_SCANCODE_KP_6: return keys::kRight;
        case SDL_SCANCODE_KP_7: return keys::kHome;
        case SDL_SCANCODE_KP_1: return keys::kEnd;
        case SDL_SCANCODE_KP_9: return keys::kPageUp;
        case SDL_SCANCODE_KP_3: return keys::kPageDown;
        case SDL_SCANCODE_KP_0: return keys::kInsert;
        case SDL_SCANCODE_KP_PERIOD: return keys::kDelete;
        default: return std::nullopt;
    }
}

// The key a key press delivers when it has no text of its own; keys with
// text arrive as text input instead.
std::optional<InputEvent> translateKeyPress(const SDL_Keysym& key) {
    const bool ctrl = (key.mod & KMOD_CTRL) != 0;
    const bool alt = (key.mod & KMOD_ALT) != 0;
    switch (key.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return keyEvent(std::string(1, keys::kEnter));
        case SDLK_BACKSPACE: return keyEvent(std::string(1, keys::kBackspace));
        case SDLK_ESCAPE: return keyEvent(std::string(1, keys::kEscape));
        case SDLK_TAB: return keyEvent(std::string(1, keys::kTab));
        case SDLK_PAUSE:
            if (ctrl) {
                return InputEvent{InputKind::Break, {}};
            }
            return std::nullopt;
        case SDLK_c:
            if (ctrl && !alt) {
                return keyEvent(std::string(1, keys::kCtrlC));
            }
            return std::nullopt;
        default: break;
    }
    if (const auto code = scanCodeFor(key.scancode)) {
        return keyEvent(keys::extendedKey(*code));
    }
    return std::nullopt;
}

class SdlHost final : public Host {
public:
    explicit SdlHost(const WindowOptions& options) : options_(options) {}

    ~SdlHost() override {
        closeWindow();
        if (!displayLost_) {
            SDL_Quit();
        }
    }

    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    bool enterGraphicsMode() override { return openWindow(); }

    void leaveGraphicsMode() override { closeWindow(); }

    void showFrame(const ScreenMemory& pixels, const Palette& palette, const FrameChange& change) override {
        copyChangedBands(pixels, change, shownPixels_);
        shownPalette_ = palette;
        idleWatch_.noteScreenChange();
        markFramePending();
    }

    void writeText(std::string_view text) override {
        idleWatch_.noteScreenChange();
        terminal_.write(text);
    }

    void writeDiagnostic(std::string_view text) override { terminal_.writeDiagnostic(text); }

    InputEvent pollInput(PollWait wait) override {
        idleWatch_.notePoll();
        return nextInput(wait);
    }

    void discardTypedAhead() override {
        pumpEvents(0);
        typed_.clear();
    }

    void pauseBeforeFailureWait() override {
        idleWatch_.noteWaiting();
        const auto end = Clock::now() + std::chrono::milliseconds(kFailurePauseMilliseconds);
        if (!window_) {
            std::this_thread::sleep_until(end);
        }
        // The window keeps answering (redraws, closing) while it pauses.
        while (window_ && Clock::now() < end) {
            pumpEvents(millisecondsUntilPresent());
        }
    }

    void showNotice(std::string_view notice) override {
        notice_ = std::string(kWindowTitle) + " \u2014 " + std::string(notice);
        noticeUntil_ = Clock::now() + kNoticeDuration;
        if (window_) {
            SDL_SetWindowTitle(window_, notice_.c_str());
        }
    }

    void endSession(int) override { closeWindow(); }

    // Starts the video subsystem on the desktop displays named in the
    // environment; false when there is none to use.
    bool connect(const std::string& videoDrivers, std::string& error) {
        // Never a console framebuffer or an off-screen driver, and no
        // attempt (with its own complaints) at a display that is not
        // configured. The user's SDL_VIDEODRIVER still wins.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDrivers.c_str());
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error = std::string("foodweb: no display found (") + SDL_GetError() +
                    "); --headless runs without one";
            return false;
        }
        return true;
    }

private:
    InputEvent nextInput(PollWait wait) {
        pumpEvents(0);
        if (noticeDisplayLost()) {
            return {InputKind::DisplayLost, {}};
        }
        if (quitRequested_) {
            return {InputKind::Quit, {}};
        }
        if (!window_) {
            return terminal_.pollKey(wait);
        }
        // Only a program that waits for a key is put to sleep: one still
        // drawing gets its answer at once and goes on at full speed.
        if (typed_.empty() && idleWatch_.idle() && wait == PollWait::MayWait) {
            pumpEvents(millisecondsUntilPresent());
        }
        if (noticeDisplayLost()) {
            return {InputKind::DisplayLost, {}};
        }
        if (quitRequested_) {
            return {InputKind::Quit, {}};
        }
        if (typed_.empty()) {
            return {};
        }
        InputEvent event = std::move(typed_.front());
        typed_.pop_front();
        return event;
    }

    bool openWindow() {
        if (window_) {
            return true;
        }
        const int scale = options_.scale > 0 ? options_.scale : defaultScale();
        // Hidden until the renderer is in place: making one may replace the
        // window with another of a different visual.
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
        if (options_.fullscreen) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
        window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kAspectWidth * scale, kAspectHeight * scale, flags);
        if (!window_) {
            return false;
        }
        SDL_SetWindowMinimumSize(window_, kAspectWidth, kAspectHeight);
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_) {
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         kScreenWidth, kScreenHeight);
        }
        if (!texture_) {
            closeWindow();
            return false;
        }
        if (!notice_.empty()) {
            SDL_SetWindowTitle(window_, notice_.c_str());
        }
        watchX11Connection(window_);
        SDL_ShowWindow(window_);
        refreshInterval_ = displayRefreshInterval();
        lastPresent_ = Clock::now() - refreshInterval_;
        SDL_StartTextInput();
        return true;
    }

    // Whether the display was lost; the first time, says so and lets go of
    // the window, whose connection takes no more calls.
    bool noticeDisplayLost() {
        if (!displayLost_ && x11ConnectionLost()) {
            displayLost_ = true;
            terminal_.writeDiagnostic("foodweb: the display was lost\n");
            texture_ = nullptr;
            renderer_ = nullptr;
            window_ = nullptr;
            framePending_ = false;
        }
        return displayLost_;
    }

    void closeWindow() {
        if (texture_) {
            SDL_DestroyTexture(texture_);
        }
        if (renderer_) {
            SDL_DestroyRenderer(renderer_);
        }
        if (window_) {
            SDL_DestroyWindow(window_);
        }
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        framePending_ = false;
        typed_.clear();
    }

    // The largest whole scale whose window fits the desktop's share.
    static int defaultScale() {
        SDL_Rect usable{};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
            return 2;
        }
        const int fit = static_cast<int>(std::min(usable.w * kDefaultDesktopShare / kAspectWidth,
                                                  usable.h * kDefaultDesktopShare / kAspectHeight));
        return std::max(fit, 1);
    }

    // The refresh interval of the display the window is on.
    Clock::duration displayRefreshInterval() const {
        SDL_DisplayMode mode{};
        int hz = kFallbackRefreshHz;
        const int display = SDL_GetWindowDisplayIndex(window_);
        if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
            hz = mode.refresh_rate;
        }
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
    }

    void uploadFrame() {
        std::array<Uint32, 256> colours{};
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const Rgb6& entry = shownPalette_[i];
            colours[i] = 0xFF000000u | Uint32{expandComponent(entry.red)} << 16 |
                         Uint32{expandComponent(entry.green)} << 8 | Uint32{expandComponent(entry.blue)};
        }
        void* target = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, nullptr, &target, &pitch) != 0) {
            return;
        }
        for (int y = 0; y < kScreenHeight; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target) + y * pitch);
            const std::uint8_t* source = &shownPixels_[static_cast<std::size_t>(y * kScreenWidth)];
            for (int x = 0; x < kScreenWidth; ++x) {
                row[x] = colours[source[x]];
            }
        }
        SDL_UnlockTexture(texture_);
    }

    void markFramePending() {
        if (!framePending_) {
            pendingSince_ = Clock::now();
        }
        framePending_ = true;
    }

    // How long an idle poll may sleep: a few milliseconds, less when a
    // pending frame comes due sooner.
    int millisecondsUntilPresent() const {
        if (!framePending_) {
            return kIdleWaitMilliseconds;
        }
        const auto due = lastPresent_ + refreshInterval_ - Clock::now();
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(due).count();
        return static_cast<int>(std::clamp<long long>(milliseconds, 0, kIdleWaitMilliseconds));
    }

    // Presents the pending frame once the screen has settled (a frame the
    // program keeps changing, after one refresh), at most once a refresh.
    void presentIfDue() {
        const auto now = Clock::now();
        if (!framePending_ || !renderer_ || now < lastPresent_ + refreshInterval_ ||
            (!idleWatch_.settled() && now < pendingSince_ + refreshInterval_)) {
            return;
        }
        uploadFrame();
        int width = 0;
        int height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        const SDL_Rect target = frameRectangle(width, height);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        SDL_RenderPresent(renderer_);
        lastPresent_ = Clock::now();
        framePending_ = false;
    }

    // Takes in what the event queue holds, waiting up to `waitMilliseconds`
    // for the first event; presents a frame that came due meanwhile.
    void pumpEvents(int waitMilliseconds) {
        if (!window_) {
            return;
        }
        SDL_Event event;
        bool have = waitMilliseconds > 0 ? SDL_WaitEventTimeout(&event, waitMilliseconds) != 0
                                         : SDL_PollEvent(&event) != 0;
        while (have) {
            handle(event);
            have = SDL_PollEvent(&event) != 0;
        }
        deliverKeypadKey();
        presentIfDue();
        endNoticeIfDue();
    }

    // The title goes back to the program's own once a notice has been up
    // for its time.
    void endNoticeIfDue() {
        if (!notice_.empty() && Clock::now() >= noticeUntil_) {
            notice_.clear();
            SDL_SetWindowTitle(window_, kWindowTitle);
        }
    }

    void handle(const SDL_Event& event) {
        if (event.type == SDL_TEXTINPUT) {
            keypadKey_.reset();  // the keypad key typed a character
        }
        deliverKeypadKey();
        switch (event.type) {
            case SDL_QUIT: quitRequested_ = true; break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    markFramePending();
                } else if (event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
                    refreshInterval_ = displayRefreshInterval();
                }
                break;
            case SDL_TEXTINPUT:
                for (const char* c = event.text.text; *c != '\0'; ++c) {
                    if (*c >= ' ' && *c <= '~') {
                        typed_.push_back(keyEvent(std::string(1, *c)));
                    }
                }
                break;
            case SDL_KEYDOWN: handleKeyPress(event.key); break;
            default: break;
        }
    }

    void handleKeyPress(const SDL_KeyboardEvent& press) {
        const SDL_Keysym& key = press.keysym;
        const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
        if (enter && (key.mod & KMOD_ALT) != 0) {
            if (!press.repeat) {
                toggleFullscreen();
            }
            return;
        }
        if (const auto command = hostCommandFor(key.scancode)) {
            if (!press.repeat) {
                typed_.push_back({InputKind::HostCommand, {}, *command});
            }
            return;
        }
        if (const auto code = keypadScanCodeFor(key.scancode)) {
            keypadKey_ = keyEvent(keys::extendedKey(*code));
        } else if (auto translated = translateKeyPress(key)) {
            typed_.push_back(std::move(*translated));
        }
    }

    // A keypad key's press is held back until the next event shows whether
    // it typed a character, then delivered only if it did not.
    void deliverKeypadKey() {
        if (keypadKey_) {
            typed_.push_back(std::move(*keypadKey_));
            keypadKey_.reset();
        }
    }

    void toggleFullscreen() {
        const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        markFramePending();
    }

    WindowOptions options_;
    TerminalText terminal_;
    IdleWatch idleWatch_;
    std::deque<InputEvent> typed_;
    std::optional<InputEvent> keypadKey_;
    // Closing the window overtakes the keys still queued.
    bool quitRequested_ = false;
    bool displayLost_ = false;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    ScreenMemory shownPixels_{};
    Palette shownPalette_{};
    bool framePending_ = false;
    Clock::time_point pendingSince_{};
    std::string notice_;  // the title while a notice shows, else empty
    Clock::time_point noticeUntil_{};
    Clock::duration refreshInterval_{};
    Clock::time_point lastPresent_{};
};

bool environmentNames(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// The SDL video drivers for the displays the environment names, X first.
std::string configuredVideoDrivers() {
    std::string drivers;
    if (environmentNames("DISPLAY")) {
        drivers = "x11";
    }
    if (environmentNames("WAYLAND_DISPLAY")) {
        drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    return drivers;
}

}  // namespace
}  // namespace foodweb

// The module is linked with everything but this entry hidden.
extern "C" __attribute__((visibility("default"))) foodweb::Host* foodwebOpenWindowHost(
    const foodweb::WindowOptions& options, std::string& error) {
    using namespace foodweb;
    const std::string drivers = configuredVideoDrivers();
    if (drivers.empty()) {
        error = "foodweb: no display found (DISPLAY and WAYLAND_DISPLAY are unset); --headless runs without one";
        return nullptr;
    }
    auto host = std::make_unique<SdlHost>(options);
    if (!host->connect(drivers, error)) {
        return nullptr;
    }
    return host.release();
}
