/*
 * Runs Xvfb and openbox as child processes and talks to the server over one Xlib connection, so
 * window tests need no real display. Construction goes in a fixed order: start the server, read
 * its display number from a pipe, connect, then export DISPLAY so that later children reach the
 * same server. The queries and requests then go over that connection and need it open, while
 * xdotool runs as a separate program that finds the server through DISPLAY. Teardown closes the
 * connection before the server is stopped.
 */
#include "XvfbSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <thread>

extern char** environ;

namespace foodweb::testing {
namespace {

// Also bounds the wait for the window manager to announce itself.
constexpr auto kServerStartTimeout = std::chrono::seconds(10);

// The result borrows the strings' storage, so `arguments` must outlive it unchanged. The closing
// null is the end mark that the exec and spawn calls require.
std::vector<char*> argumentVector(const std::vector<std::string>& arguments) {
    std::vector<char*> vector;
    for (const std::string& argument : arguments) {
        vector.push_back(const_cast<char*>(argument.c_str()));
    }
    vector.push_back(nullptr);
    return vector;
}

// Forks and runs a program with its output dropped; the child goes with
// the test, even when the test dies.
pid_t startQuietly(const std::vector<std::string>& arguments, int closeInChild = -1) {
    auto argv = argumentVector(arguments);
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        // The child drops its copy of the pipe end that only the parent reads.
        if (closeInChild >= 0) {
            ::close(closeInChild);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // A failed fork gives -1 here. A failed exec does not: it shows only as a child that soon
    // exits with 127, which startWindowManager() notices by polling.
    return child;
}

void stop(pid_t process) {
    // Ids of 0 and below are skipped because kill() reads them as process groups or, for -1, as
    // every process it may signal. The wait reaps the child, so no zombie remains.
    if (process > 0) {
        ::kill(process, SIGTERM);
        ::waitpid(process, nullptr, 0);
    }
}

// The window the property `name` of `owner` names, or 0.
::Window windowProperty(::Display* display, ::Window owner, const char* name) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    // Asks for one 32-bit item. Xlib hands such items back as longs, even where a long has 64
    // bits, so reading the data as a ::Window below is right. A property of another type yields a
    // count of 0.
    if (XGetWindowProperty(display, owner, XInternAtom(display, name, False), 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &remaining, &data) == Success &&
        data) {
        if (count == 1) {
            named = *reinterpret_cast<::Window*>(data);
        }
        XFree(data);
    }
    return named;
}

// The viewable window titled `title` at or below `window`: a window
// manager puts each top-level window into a frame of its own.
::Window findTitled(::Display* display, ::Window window, std::string_view title, int depth) {
    char* name = nullptr;
    bool match = false;
    if (XFetchName(display, window, &name) && name) {
        match = title == name;
        XFree(name);
    }
    XWindowAttributes attributes{};
    // A titled but unmapped window is not accepted; the search goes on among its children.
    if (match && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
        return window;
    }
    ::Window found = 0;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (depth > 0 && XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            found = findTitled(display, children[i], title, depth - 1);
        }
        XFree(children);
    }
    return found;
}

// Reads the display number Xvfb writes once it accepts connections.
std::string readDisplayNumber(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kServerStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        // Waiting in slices of 100 ms lets the loop check the deadline even when the server stays
        // silent.
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        // End of file lands here too: once the server has exited, no write end is open, so the
        // caller learns of it without waiting out the deadline.
        if (::read(fd, &c, 1) != 1) {
            return {};
        }
        if (c == '\n') {
            // Only a full line counts: "99\n" gives "99", while digits without a newline are
            // dropped at the deadline.
            return number;
        }
        number += c;
    }
    return {};
}

}  // namespace

XvfbSession::XvfbSession(int screenWidth, int screenHeight) {
    int ready[2];
    if (::pipe(ready) != 0) {
        failure_ = "no pipe for Xvfb";
        return;
    }
    const std::vector<std::string> arguments = {
        "Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
        std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24", "-nolisten", "tcp"};
    server_ = startQuietly(arguments, ready[0]);
    ::close(ready[1]);
    if (server_ < 0) {
        ::close(ready[0]);
        failure_ = "cannot start Xvfb";
        return;
    }
    const std::string number = readDisplayNumber(ready[0]);
    ::close(ready[0]);
    if (number.empty()) {
        // The child may still be alive here; server_ keeps its id so that the destructor stops it.
        failure_ = "Xvfb did not start (is it installed?)";
        return;
    }
    displayName_ = ":" + number;
    display_ = XOpenDisplay(displayName_.c_str());
    if (!display_) {
        failure_ = "cannot connect to Xvfb on " + displayName_;
        return;
    }
    // A request on a window that went away fails the test, not the process.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    ::setenv("DISPLAY", displayName_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
}

XvfbSession::~XvfbSession() {
    stop(windowManager_);
    // Closed while the server still runs, because Xlib by default ends the whole process when a
    // connection breaks.
    if (display_) {
        XCloseDisplay(display_);
    }
    stop(server_);
}

bool XvfbSession::startWindowManager() {
    windowManager_ = startQuietly({"openbox"});
    const auto deadline = std::chrono::steady_clock::now() + kServerStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(windowManager_, nullptr, WNOHANG) == windowManager_) {
            // The child has been reaped, so its id must not be signalled later by the destructor.
            windowManager_ = -1;
            return false;  // not installed, or it gave up
        }
        const ::Window check = windowProperty(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK");
        // The announced window must carry the same property naming itself, which rules out a stale
        // value left on the root window.
        if (check != 0 && windowProperty(display_, check, "_NET_SUPPORTING_WM_CHECK") == check) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

void XvfbSession::killServer() {
    if (display_) {
        XCloseDisplay(display_);
        // Makes running() false and keeps the destructor from closing the connection twice.
        display_ = nullptr;
    }
    if (server_ > 0) {
        ::kill(server_, SIGKILL);
        ::waitpid(server_, nullptr, 0);
        server_ = -1;
    }
}

WindowId XvfbSession::findWindow(std::string_view title, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        // Depth 2 covers the root, its children and their children: a bare window is found at the
        // second level, one inside a frame at the third. The body runs before the time check, so a
        // zero timeout still looks once.
        const ::Window found = findTitled(display_, DefaultRootWindow(display_), title, 2);
        if (found) {
            return found;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

RgbImage XvfbSession::capture(WindowId window) {
    XWindowAttributes attributes{};
    RgbImage image;
    // A window that is gone gives a 0 by 0 image, as does a failed grab below.
    if (!XGetWindowAttributes(display_, window, &attributes)) {
        return image;
    }
    auto destroy = [](XImage* grab) { XDestroyImage(grab); };
    std::unique_ptr<XImage, decltype(destroy)> grabbed(
        XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap),
        destroy);
    if (!grabbed) {
        return image;
    }
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // The mask keeps the 24 colour bits. With a width of 640, the pixel at x 5, y 2 goes
            // to index 1285.
            image.pixels[static_cast<std::size_t>(y * image.width + x)] =
                static_cast<std::uint32_t>(XGetPixel(grabbed.get(), x, y) & 0xFFFFFF);
        }
    }
    return image;
}

WindowPlace XvfbSession::place(WindowId window) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) {
        return {};
    }
    int x = 0;
    int y = 0;
    ::Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own corner is translated to root coordinates. A client at (1, 20) in a borderless frame at
    // (100, 80) yields (101, 100).
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

std::string XvfbSession::title(WindowId window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string text;
    // Reads at most 1024 units of 32 bits, that is 4096 bytes. A window without this property
    // gives an empty string, even if findWindow() matched its older WM_NAME.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(display_, "UTF8_STRING", False), &type, &format, &count, &remaining,
                           &data) == Success &&
        data) {
        text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

bool XvfbSession::pointerVisible() {
    auto release = [](XFixesCursorImage* image) { XFree(image); };
    std::unique_ptr<XFixesCursorImage, decltype(release)> cursor(XFixesGetCursorImage(display_), release);
    if (!cursor) {
        return true;
    }
    const std::size_t count = static_cast<std::size_t>(cursor->width) * cursor->height;
    for (std::size_t i = 0; i < count; ++i) {
        // The top byte of each pixel is its alpha: 0x80FFFFFF gives 0x80, so it counts as visible.
        // One such pixel is enough.
        if ((cursor->pixels[i] >> 24 & 0xFF) != 0) {
            return true;
        }
    }
    return false;
}

bool XvfbSession::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command) == 0;
}

void XvfbSession::focus(WindowId window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    // Waits until the server has handled the request, so input sent afterwards meets the new
    // focus.
    XSync(display_, False);
}

void XvfbSession::requestClose(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window. That client decides what to do, so the window may still exist on return.
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

int runProgram(const std::vector<std::string>& arguments) {
    auto argv = argumentVector(arguments);
    pid_t child = -1;
    // Searches PATH and, unlike startQuietly(), leaves the program's output connected to the
    // test's own.
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

}  // namespace foodweb::testing
