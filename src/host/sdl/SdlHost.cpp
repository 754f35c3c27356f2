// The window back end, on SDL2.
//
// Supports:
//  - 320x200 frames in a resizable window titled "The Thistlebrookery",
//    shown at 4:3 (each pixel 1 wide, 1.2 high) or with square pixels, in
//    the largest rectangle of that shape that fits the drawable, centred,
//    black around it: sharp scaling by default, or nearest neighbour; or
//    the old whole multiples with borders (FrameLayout.h, FrameScaler.h).
//    The frame is scaled on the CPU and copied one to one, so every
//    renderer shows the same pixels.
//  - HiDPI: the layout is computed in drawable pixels, read at every
//    present, not in window points.
//  - Starting size: --scale N (N times the shape, at most the usable
//    screen), or the largest multiple up to 4 that fits 90 % of it.
//  - Full screen (--fullscreen, Alt+Enter, F11): desktop full screen through
//    the window manager; without one (a bare X server) the window itself
//    is laid over the display. The mouse pointer hides after 2 s without
//    motion in full screen. F12, F9, F5 and F11 or Alt+Enter are handed to
//    the session as the host commands SaveScreenshot, ToggleGifRecording,
//    ToggleAutoRun and ToggleFullScreen (which it answers with
//    toggleFullScreen). None of these keys reaches the program; no key of
//    ours uses Ctrl+Alt+F-keys, which the X server keeps for itself.
//  - Notices: the window title shows one for 3 s after the title.
//  - Keys as typed: characters from text input (any layout, the keypad
//    with Num Lock); Enter, Backspace, Esc, Tab as control characters;
//    arrows, F1-F4, F6-F8, F10, Home, End, PgUp, PgDn, Ins, Del (also the keypad
//    without Num Lock) as "\0" + PC scan code; Ctrl+C as "\x03";
//    Ctrl+Pause as a Break. Modifiers alone deliver nothing; key repeat
//    delivers repeats. Printable characters outside ASCII are not delivered.
//  - Closing the window is reported as InputKind::Quit, ahead of any keys
//    still queued. A lost display (the X server gone, the window's client
//    killed, the window destroyed by another client) is reported as
//    InputKind::DisplayLost with one line on standard error, where libX11
//    lets the back end take that end over (X11ConnectionWatch.h); the
//    window is then dropped without another call on it.
//  - Signals are left to the session: SDL installs no handlers.
//  - A frame is presented once the session says the program has settled,
//    so half-drawn screens never show; at most once per display refresh
//    and within one refresh of the change. A poll the session lets wait
//    (the program idle) sleeps on the event queue until the next event, or
//    until the window has something of its own to do: a pending frame's
//    present, the end of a notice, hiding the pointer. Nothing else wakes
//    the process, so an idle window costs no CPU. A brief wait (auto-run's)
//    ends after a few milliseconds; a signal ends any wait (interruptWait).
//    That is on X11; on other window systems an idle poll still wakes at
//    least every few milliseconds.
//  - Text mode (before and after the graphics screen): text to standard
//    output, keys from standard input. The window exists only while the
//    program is in graphics mode.
//  - No mouse input, sound or game controllers.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "host/Keys.h"
#include "host/TerminalText.h"
#include "host/WindowHost.h"
#include "host/sdl/FrameLayout.h"
#include "host/sdl/FrameScaler.h"
#include "host/sdl/WakePipe.h"
#include "host/sdl/WindowSystem.h"
#include "host/sdl/X11ConnectionWatch.h"

namespace foodweb {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kWindowTitle = "The Thistlebrookery";
// How long a brief wait (PollWait::Briefly) sleeps on the event queue at most.
constexpr int kBriefWaitMilliseconds = 10;
// A wait without an end of its own: until the next event.
constexpr int kUntilNextEvent = -1;
constexpr int kFallbackRefreshHz = 60;
constexpr int kFailurePauseMilliseconds = 500;
constexpr auto kNoticeDuration = std::chrono::seconds(3);
constexpr auto kPointerHidesAfter = std::chrono::seconds(2);

InputEvent keyEvent(KeyText text) { return {InputKind::Key, text}; }

// The keys handed to the session as host commands.
std::optional<HostCommand> hostCommandFor(const SDL_Keysym& key) {
    const bool enter = key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER;
    if (enter && (key.mod & KMOD_ALT) != 0) {
        return HostCommand::ToggleFullScreen;
    }
    switch (key.scancode) {
        case SDL_SCANCODE_F5: return HostCommand::ToggleAutoRun;
        case SDL_SCANCODE_F9: return HostCommand::ToggleGifRecording;
        case SDL_SCANCODE_F11: return HostCommand::ToggleFullScreen;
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
        case SDLK_KP_ENTER: return keyEvent(KeyText(keys::kEnter));
        case SDLK_BACKSPACE: return keyEvent(KeyText(keys::kBackspace));
        case SDLK_ESCAPE: return keyEvent(KeyText(keys::kEscape));
        case SDLK_TAB: return keyEvent(KeyText(keys::kTab));
        case SDLK_PAUSE:
            if (ctrl) {
                return InputEvent{InputKind::Break, {}};
            }
            return std::nullopt;
        case SDLK_c:
            if (ctrl && !alt) {
                return keyEvent(KeyText(keys::kCtrlC));
            }
            return std::nullopt;
        default: break;
    }
    if (const auto code = scanCodeFor(key.scancode)) {
        return keyEvent(keys::extendedKey(*code));
    }
    return std::nullopt;
}

class SdlHost final : public BackEnd {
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
        shownPixels_ = &pixels;
        shownPalette_ = &palette;
        scaler_.noteChange(change);
        markFramePending();
    }

    void writeText(std::string_view text) override { terminal_.write(text); }

    void writeDiagnostic(std::string_view text) override { terminal_.writeDiagnostic(text); }

    InputEvent pollInput(const PollState& state) override {
        settled_ = state.settled;
        return nextInput(state.wait);
    }

    void discardTypedAhead() override {
        pumpEvents(0);
        typed_.clear();
    }

    void pauseBeforeFailureWait() override {
        settled_ = true;
        const auto end = Clock::now() + std::chrono::milliseconds(kFailurePauseMilliseconds);
        if (!window_) {
            std::this_thread::sleep_until(end);
        }
        // The window keeps answering (redraws, closing) while it pauses.
        while (window_ && Clock::now() < end) {
            pumpEvents(millisecondsUntil(earliest(nextOwnDeadline(), end), kFailurePauseMilliseconds));
        }
    }

    void showNotice(std::string_view notice) override {
        notice_ = std::string(kWindowTitle) + " \u2014 " + std::string(notice);
        noticeUntil_ = Clock::now() + kNoticeDuration;
        if (window_) {
            setWindowTitle(window_, notice_);
        }
    }

    bool toggleFullScreen() override {
        setFullScreen(fullScreen_ == FullScreen::Off);
        return fullScreen_ != FullScreen::Off;
    }

    void endSession(int) override { closeWindow(); }

    void interruptWait() noexcept override { wake_.wake(); }

    // Starts the video subsystem on the desktop displays named in the
    // environment; false when there is none to use.
    bool connect(const std::string& videoDrivers, std::string& error) {
        // Never a console framebuffer or an off-screen driver, and no
        // attempt (with its own complaints) at a display that is not
        // configured. The user's SDL_VIDEODRIVER still wins.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDrivers.c_str());
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // The frame arrives scaled and is copied one to one.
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
        // Only a program that waits for a key is put to sleep (the session
        // lets no other poll wait): one still drawing gets its answer at
        // once and goes on at full speed.
        if (typed_.empty() && wait != PollWait::NoWait) {
            const int longest = wait == PollWait::Briefly ? kBriefWaitMilliseconds : kUntilNextEvent;
            pumpEvents(millisecondsUntil(nextOwnDeadline(), longest));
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
        const PixelSize size = startingSize();
        // Hidden until the renderer is in place: making one may replace the
        // window with another of a different visual.
        const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
        window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                   size.height, flags);
        if (!window_) {
            return false;
        }
        const PixelSize shape = frameShape(options_.aspect);
        SDL_SetWindowMinimumSize(window_, shape.width, shape.height);
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) {
            closeWindow();
            return false;
        }
        if (!notice_.empty()) {
            setWindowTitle(window_, notice_);
        }
        if (options_.fullscreen) {
            setFullScreen(true);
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
        if (!displayLost_ && x11DisplayLost()) {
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
        fullScreen_ = FullScreen::Off;
        showPointer();
        typed_.clear();
    }

    // The window's starting size, fitted to the usable area of the first
    // display; says so on standard error when --scale had to give way.
    PixelSize startingSize() {
        SDL_Rect usable{};
        std::optional<PixelSize> usableSize;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            usableSize = PixelSize{usable.w, usable.h};
        }
        const StartingSize start = startingWindowSize(options_.scale, options_.aspect, usableSize);
        if (!start.clampedNotice.empty() && !clampNoticeGiven_) {
            terminal_.writeDiagnostic(start.clampedNotice + "\n");
            clampNoticeGiven_ = true;
        }
        return start.size;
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

    // A texture of the size the frame is shown at, the scaler set to fill
    // it; false when there is none (a window of no size).
    bool fitTextureTo(PixelSize size) {
        if (texture_ && scaler_.outputSize() == size) {
            return true;
        }
        if (texture_) {
            SDL_DestroyTexture(texture_);
            texture_ = nullptr;
        }
        if (size.width <= 0 || size.height <= 0) {
            return false;
        }
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, size.width,
                                     size.height);
        if (!texture_) {
            return false;
        }
        scaler_.configure(size, options_.scaling);
        return true;
    }

    // Scales the rows that changed since the last present into the texture.
    void uploadFrame() {
        const FrameScaler::RowSpan rows = scaler_.update(*shownPixels_, *shownPalette_);
        if (rows.empty()) {
            return;
        }
        const int width = scaler_.outputSize().width;
        const SDL_Rect area = {0, rows.first, width, rows.end - rows.first};
        SDL_UpdateTexture(texture_, &area, scaler_.row(rows.first), width * static_cast<int>(sizeof(Uint32)));
    }

    void markFramePending() {
        if (!framePending_) {
            pendingSince_ = Clock::now();
        }
        framePending_ = true;
    }

    // The first moment the window has something of its own to do while the
    // program waits: present the pending frame (the program having
    // settled, it is due once a refresh has passed since the last), give
    // the title back after a notice, hide the still pointer in full screen.
    // None: only an event gives it something to do.
    std::optional<Clock::time_point> nextOwnDeadline() const {
        std::optional<Clock::time_point> next;
        if (framePending_) {
            next = earliest(next, lastPresent_ + refreshInterval_);
        }
        if (!notice_.empty()) {
            next = earliest(next, noticeUntil_);
        }
        if (pointerHidePending()) {
            next = earliest(next, lastPointerMotion_ + kPointerHidesAfter);
        }
        return next;
    }

    static std::optional<Clock::time_point> earliest(std::optional<Clock::time_point> a, Clock::time_point b) {
        return a && *a < b ? *a : b;
    }

    // The wait on the event queue until `deadline`, in whole milliseconds
    // rounded up (a wait that ended early would only wait again), and at
    // most `longest` (kUntilNextEvent: no limit).
    static int millisecondsUntil(std::optional<Clock::time_point> deadline, int longest) {
        if (!deadline) {
            return longest;
        }
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        const long long limit = longest == kUntilNextEvent ? std::numeric_limits<int>::max() : longest;
        return static_cast<int>(std::clamp<long long>(milliseconds, 0, limit));
    }

    // Presents the pending frame once the screen has settled (a frame the
    // program keeps changing, after one refresh), at most once a refresh.
    void presentIfDue() {
        const auto now = Clock::now();
        if (!framePending_ || !renderer_ || now < lastPresent_ + refreshInterval_ ||
            (!settled_ && now < pendingSince_ + refreshInterval_)) {
            return;
        }
        // The size of the drawable now, not the one asked for: a full-screen
        // change may still be on its way.
        int width = 0;
        int height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        const PixelRectangle frame = frameRectangle({width, height}, options_.scaling, options_.aspect);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        if (fitTextureTo({frame.width, frame.height})) {
            uploadFrame();
            const SDL_Rect target = {frame.x, frame.y, frame.width, frame.height};
            SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        }
        SDL_RenderPresent(renderer_);
        lastPresent_ = Clock::now();
        framePending_ = false;
    }

    // Takes in what the event queue holds, waiting up to `waitMilliseconds`
    // (kUntilNextEvent: however long it takes) for the first event; presents
    // a frame that came due meanwhile.
    void pumpEvents(int waitMilliseconds) {
        if (!window_) {
            return;
        }
        if (waitMilliseconds != 0 && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            waitForInput(waitMilliseconds);
        }
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            handle(event);
        }
        deliverKeypadKey();
        presentIfDue();
        endNoticeIfDue();
        hidePointerIfStill();
    }

    // Sleeps until the window system has input for the window, interruptWait
    // is called, or `milliseconds` pass (kUntilNextEvent: no limit).
    void waitForInput(int milliseconds) {
        if (!waitForX11Input(window_, wake_.descriptor(), milliseconds)) {
            // SDL's own wait goes on after a signal: woken by the next event
            // or the brief wait's end, whichever comes first.
            const int bounded = milliseconds == kUntilNextEvent ? kBriefWaitMilliseconds
                                                                : std::min(milliseconds, kBriefWaitMilliseconds);
            SDL_WaitEventTimeout(nullptr, bounded);
        }
        wake_.drain();
    }

    // The title goes back to the program's own once a notice has been up
    // for its time.
    void endNoticeIfDue() {
        if (!notice_.empty() && Clock::now() >= noticeUntil_) {
            notice_.clear();
            setWindowTitle(window_, kWindowTitle);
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
                        typed_.push_back(keyEvent(KeyText(*c)));
                    }
                }
                break;
            case SDL_KEYDOWN: handleKeyPress(event.key); break;
            case SDL_MOUSEMOTION: showPointer(); break;
            default: break;
        }
    }

    void handleKeyPress(const SDL_KeyboardEvent& press) {
        const SDL_Keysym& key = press.keysym;
        if (const auto command = hostCommandFor(key)) {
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

    // Desktop full screen through the window manager. Without one, a
    // full-screen request goes unanswered: SDL waits 100 ms for an answer,
    // then takes the window for display-sized while it keeps its size.
    // There the window is laid over the display instead, which a bare X
    // server does at once.
    void setFullScreen(bool on) {
        if (on == (fullScreen_ != FullScreen::Off)) {
            return;
        }
        if (on) {
            if (windowManagerTakesFullScreen(window_)) {
                SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
                fullScreen_ = FullScreen::ByWindowManager;
            } else {
                layOverDisplay();
                fullScreen_ = FullScreen::ByPlacement;
            }
            lastPointerMotion_ = Clock::now();
        } else {
            if (fullScreen_ == FullScreen::ByWindowManager) {
                SDL_SetWindowFullscreen(window_, 0);
            } else {
                SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
                SDL_SetWindowSize(window_, windowedPlace_.w, windowedPlace_.h);
            }
            fullScreen_ = FullScreen::Off;
            showPointer();
        }
        markFramePending();
    }

    // Keeps the window's place and covers the display it is on.
    void layOverDisplay() {
        SDL_GetWindowPosition(window_, &windowedPlace_.x, &windowedPlace_.y);
        SDL_GetWindowSize(window_, &windowedPlace_.w, &windowedPlace_.h);
        SDL_Rect display{};
        const int index = std::max(SDL_GetWindowDisplayIndex(window_), 0);
        if (SDL_GetDisplayBounds(index, &display) != 0) {
            return;
        }
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
    }

    void showPointer() {
        lastPointerMotion_ = Clock::now();
        if (pointerHidden_) {
            SDL_ShowCursor(SDL_ENABLE);
            pointerHidden_ = false;
        }
    }

    // In full screen the pointer goes once the mouse has been still a while.
    bool pointerHidePending() const { return fullScreen_ != FullScreen::Off && !pointerHidden_; }

    void hidePointerIfStill() {
        if (pointerHidePending() && Clock::now() >= lastPointerMotion_ + kPointerHidesAfter) {
            SDL_ShowCursor(SDL_DISABLE);
            pointerHidden_ = true;
        }
    }

    WindowOptions options_;
    WakePipe wake_;  // interruptWait's
    TerminalText terminal_;
    bool settled_ = false;  // as the session said at the last poll
    std::deque<InputEvent> typed_;
    std::optional<InputEvent> keypadKey_;
    // Closing the window overtakes the keys still queued.
    bool quitRequested_ = false;
    bool displayLost_ = false;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;  // the frame at the size it is shown
    FrameScaler scaler_;
    // The last frame handed over, the program's copy, which holds until
    // the next (BackEnd.h); a black one before the first.
    static constexpr ScreenMemory kNoPixels{};
    static constexpr Palette kNoPalette{};
    const ScreenMemory* shownPixels_ = &kNoPixels;
    const Palette* shownPalette_ = &kNoPalette;
    bool framePending_ = false;
    Clock::time_point pendingSince_{};
    std::string notice_;  // the title while a notice shows, else empty
    Clock::time_point noticeUntil_{};
    Clock::duration refreshInterval_{};
    Clock::time_point lastPresent_{};
    bool clampNoticeGiven_ = false;

    enum class FullScreen { Off, ByWindowManager, ByPlacement };
    FullScreen fullScreen_ = FullScreen::Off;
    SDL_Rect windowedPlace_{};  // where a window laid over the display goes back to
    bool pointerHidden_ = false;
    Clock::time_point lastPointerMotion_{};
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
extern "C" __attribute__((visibility("default"))) foodweb::BackEnd* foodwebOpenWindowHost(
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
