// Key-to-frame latency of the program's window, measured from outside as a
// user sees it: a key is pressed through the XTEST extension, then the
// window's pixels are read back from the X server until they change.
//
//   foodweb_key_latency [SAMPLES [KEY UNDO]]
//
// Runs against the window titled "The Thistlebrookery" on $DISPLAY. The
// samples press KEY and UNDO in turn (X key names; by default "1" and
// "BackSpace", for a line-input prompt; "KP_Add" and "KP_Subtract" on the
// simulation screen), so every key changes the frame. The figure for a
// sample is from the key press to the end of the first read-back that shows
// the change. To keep read-backs short, a first key (not counted) finds the
// rows the typing changes, and the samples read only those rows; the time
// one read-back takes is printed as the resolution.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kWindowTitle = "The Thistlebrookery";
constexpr auto kGiveUpAfter = std::chrono::seconds(1);
constexpr auto kPauseBetweenSamples = std::chrono::milliseconds(100);

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

Window findWindow(Display* display) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) && name) {
                if (std::strcmp(name, kWindowTitle) == 0) {
                    found = children[i];
                }
                XFree(name);
            }
        }
        XFree(children);
    }
    return found;
}

class WindowPixels {
public:
    WindowPixels(Display* display, Window window) : display_(display), window_(window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, window, &attributes);
        width_ = static_cast<unsigned>(attributes.width);
        height_ = static_cast<unsigned>(attributes.height);
    }

    unsigned height() const { return height_; }

    // Rows [firstRow, firstRow + rows), each row's bytes after the other.
    std::vector<std::vector<char>> read(unsigned firstRow, unsigned rows) const {
        XImage* image = XGetImage(display_, window_, 0, static_cast<int>(firstRow), width_, rows, AllPlanes, ZPixmap);
        if (!image) {
            return {};
        }
        std::vector<std::vector<char>> bytes;
        for (unsigned row = 0; row < rows; ++row) {
            const char* start = image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line;
            bytes.emplace_back(start, start + image->bytes_per_line);
        }
        XDestroyImage(image);
        return bytes;
    }

private:
    Display* display_;
    Window window_;
    unsigned width_ = 0;
    unsigned height_ = 0;
};

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

}  // namespace

int main(int argc, char** argv) {
    const int samples = argc > 1 ? std::atoi(argv[1]) : 40;
    const char* keyName = argc > 3 ? argv[2] : "1";
    const char* undoName = argc > 3 ? argv[3] : "BackSpace";
    Display* display = XOpenDisplay(nullptr);
    const KeySym keySym = XStringToKeysym(keyName);
    const KeySym undoSym = XStringToKeysym(undoName);
    if (!display || samples < 1 || keySym == NoSymbol || undoSym == NoSymbol) {
        std::fprintf(stderr, "usage: DISPLAY=... %s [SAMPLES [KEY UNDO]]\n", argv[0]);
        return 2;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    const Window window = findWindow(display);
    if (!window || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "no window titled \"%s\" or no XTEST extension\n", kWindowTitle);
        return 1;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    const WindowPixels pixels(display, window);
    const KeyCode keys[2] = {XKeysymToKeycode(display, keySym), XKeysymToKeycode(display, undoSym)};

    auto press = [&](KeyCode key) {
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
    };

    // The rows that typing changes, from one key press read back whole.
    unsigned firstRow = 0;
    unsigned rows = pixels.height();
    {
        const auto before = pixels.read(0, rows);
        press(keys[0]);
        std::this_thread::sleep_for(kPauseBetweenSamples);
        const auto after = pixels.read(0, rows);
        press(keys[1]);
        unsigned lastRow = 0;
        firstRow = rows;
        for (unsigned row = 0; row < std::min(before.size(), after.size()); ++row) {
            if (before[row] != after[row]) {
                firstRow = std::min(firstRow, row);
                lastRow = row;
            }
        }
        if (firstRow == rows) {
            std::fprintf(stderr, "typing at the window changed nothing\n");
            return 1;
        }
        rows = lastRow - firstRow + 1;
    }

    std::vector<double> latencies;
    std::vector<double> readTimes;
    for (int sample = 0; sample < samples; ++sample) {
        std::this_thread::sleep_for(kPauseBetweenSamples);
        const auto before = pixels.read(firstRow, rows);
        const KeyCode key = keys[sample % 2];
        const Clock::time_point pressed = Clock::now();
        press(key);
        bool changed = false;
        while (!changed && Clock::now() - pressed < kGiveUpAfter) {
            const Clock::time_point readStart = Clock::now();
            changed = pixels.read(firstRow, rows) != before;
            readTimes.push_back(milliseconds(Clock::now() - readStart));
        }
        if (!changed) {
            std::fprintf(stderr, "sample %d: the frame did not change within a second\n", sample);
            return 1;
        }
        latencies.push_back(milliseconds(Clock::now() - pressed));
    }
    std::printf("key-to-frame latency over %d keys (%s, %s): median %.1f ms, 95th percentile %.1f ms, max %.1f ms "
                "(one read-back of %u rows takes %.2f ms)\n",
                samples, keyName, undoName, percentile(latencies, 0.5), percentile(latencies, 0.95), percentile(latencies, 1.0),
                rows, percentile(readTimes, 0.5));
    XCloseDisplay(display);
    return 0;
}
