#include "XvfbSession.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

constexpr auto kServerStartTimeout = std::chrono::seconds(10);

std::vector<char*> argumentVector(const std::vector<std::string>& arguments) {
    std::vector<char*> vector;
    for (const std::string& argument : arguments) {
        vector.push_back(const_cast<char*>(argument.c_str()));
    }
    vector.push_back(nullptr);
    return vector;
}

// Reads the display number Xvfb writes once it accepts connections.
std::string readDisplayNumber(int fd) {
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kServerStartTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char c = 0;
        if (::read(fd, &c, 1) != 1) {
            return {};
        }
        if (c == '\n') {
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
    auto argv = argumentVector(arguments);
    server_ = ::fork();
    if (server_ == 0) {
        // The server goes with the test, even when the test dies.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int quiet = ::open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
        }
        ::close(ready[0]);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    if (server_ < 0) {
        ::close(ready[0]);
        failure_ = "cannot start Xvfb";
        return;
    }
    const std::string number = readDisplayNumber(ready[0]);
    ::close(ready[0]);
    if (number.empty()) {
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
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    ::setenv("DISPLAY", displayName_.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
}

XvfbSession::~XvfbSession() {
    if (display_) {
        XCloseDisplay(display_);
    }
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
    }
}

void XvfbSession::killServer() {
    if (display_) {
        XCloseDisplay(display_);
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
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                char* name = nullptr;
                XWindowAttributes attributes{};
                if (XFetchName(display_, children[i], &name) && name) {
                    if (title == name && XGetWindowAttributes(display_, children[i], &attributes) &&
                        attributes.map_state == IsViewable) {
                        found = children[i];
                    }
                    XFree(name);
                }
            }
            XFree(children);
        }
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
            image.pixels[static_cast<std::size_t>(y * image.width + x)] =
                static_cast<std::uint32_t>(XGetPixel(grabbed.get(), x, y) & 0xFFFFFF);
        }
    }
    return image;
}

bool XvfbSession::xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runProgram(command) == 0;
}

void XvfbSession::focus(WindowId window) {
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

std::optional<bool> XvfbSession::nextFullScreenRequest(WindowId window, std::chrono::milliseconds timeout) {
    const Atom state = XInternAtom(display_, "_NET_WM_STATE", False);
    const Atom fullScreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!XPending(display_)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        XEvent event{};
        XNextEvent(display_, &event);
        const XClientMessageEvent& message = event.xclient;
        if (event.type == ClientMessage && message.window == window && message.message_type == state &&
            static_cast<Atom>(message.data.l[1]) == fullScreen) {
            constexpr long kAdd = 1;
            return message.data.l[0] == kAdd;
        }
    }
    return std::nullopt;
}

void XvfbSession::requestClose(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

int runProgram(const std::vector<std::string>& arguments) {
    auto argv = argumentVector(arguments);
    pid_t child = -1;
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
