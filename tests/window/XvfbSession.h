// A private X server for the window tests: Xvfb on a display number it
// picks itself, with what a test needs to drive a window in it: find the
// window by title, read its pixels, type with xdotool, ask it to close.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Kept free of Xlib's header, whose macros (None, Window) clash with the
// program's names.
struct _XDisplay;

namespace foodweb::testing {

using WindowId = unsigned long;  // an X window id

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

class XvfbSession {
public:
    // Starts the server and sets DISPLAY for this process and its children.
    // When it cannot start, running() is false and failure() says why.
    XvfbSession(int screenWidth = 1280, int screenHeight = 1024);
    ~XvfbSession();
    XvfbSession(const XvfbSession&) = delete;
    XvfbSession& operator=(const XvfbSession&) = delete;

    bool running() const { return display_ != nullptr; }
    const std::string& failure() const { return failure_; }
    const std::string& displayName() const { return displayName_; }

    // The top-level window with this title, once it is mapped; 0 when none
    // appears in time.
    WindowId findWindow(std::string_view title,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The window's current size and pixels.
    RgbImage capture(WindowId window);

    // Runs xdotool with these arguments; true when it exits with status 0.
    bool xdotool(const std::vector<std::string>& arguments);

    // Gives the window the keyboard focus, as a window manager would.
    void focus(WindowId window);

    // The next full-screen request the window sent to the window manager
    // (_NET_WM_STATE): true to enter full screen, false to leave it;
    // nullopt when none came in time. Xvfb has no window manager, so the
    // request is what shows.
    std::optional<bool> nextFullScreenRequest(WindowId window,
                                              std::chrono::milliseconds timeout = std::chrono::seconds(2));

    // Asks the window to close, as a window manager's close button does.
    void requestClose(WindowId window);

    // Kills the server outright, as a crash would: every client loses its
    // connection. The session's own connection is closed first.
    void killServer();

private:
    pid_t server_ = -1;
    ::_XDisplay* display_ = nullptr;
    std::string displayName_;
    std::string failure_;
};

// Runs a program to its end; returns its exit status, or -1 when it could
// not be started or was killed.
int runProgram(const std::vector<std::string>& arguments);

}  // namespace foodweb::testing
