// A private X server for the window tests: Xvfb on a display number it
// picks itself, with what a test needs to drive a window in it: start a
// window manager, find the window by title, read its pixels, place and
// title, see whether the pointer shows, type with xdotool, ask it to close.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Kept free of Xlib's header, whose macros (None, Window) clash with the
// program's names.
struct _XDisplay;

namespace foodweb::testing {

using WindowId = unsigned long;  // an X window id

// A window's place on the screen, in pixels.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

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

    // Starts a window manager (openbox) on the server and waits until it
    // has announced itself; false when it is not installed or did not.
    bool startWindowManager();
    const std::string& failure() const { return failure_; }
    const std::string& displayName() const { return displayName_; }

    // The top-level window with this title, once it is mapped; 0 when none
    // appears in time.
    WindowId findWindow(std::string_view title,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The window's current size and pixels.
    RgbImage capture(WindowId window);

    // Where the window is on the screen now.
    WindowPlace place(WindowId window);

    // The window's title as it is now (UTF-8).
    std::string title(WindowId window);

    // Whether the mouse pointer shows: false when the cursor over the
    // window is one without a visible pixel.
    bool pointerVisible();

    // Runs xdotool with these arguments; true when it exits with status 0.
    bool xdotool(const std::vector<std::string>& arguments);

    // Gives the window the keyboard focus, as a window manager would.
    void focus(WindowId window);

    // Asks the window to close, as a window manager's close button does.
    void requestClose(WindowId window);

    // Kills the server outright, as a crash would: every client loses its
    // connection. The session's own connection is closed first.
    void killServer();

private:
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    ::_XDisplay* display_ = nullptr;
    std::string displayName_;
    std::string failure_;
};

// Runs a program to its end; returns its exit status, or -1 when it could
// not be started or was killed.
int runProgram(const std::vector<std::string>& arguments);

}  // namespace foodweb::testing
