// The real program in its window: keys typed with xdotool reach it, and the
// window shows, at 4:3, the very frames the headless run shows for the same
// keys (with integer scaling pixel for pixel, with sharp scaling in every
// pixel that does not straddle two source pixels); a recorded window session
// replays headless to the same screen; the exports of a window run are
// those of the headless run; a window session closed, killed or destroyed
// mid-run comes back with --resume to the screen it showed, keyboard and
// all.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BackgroundProgram.h"
#include "E2eHarness.h"
#include "XvfbSession.h"

namespace foodweb {
namespace {

using e2e::IndexedImage;
using e2e::ProgramRun;
using testing::BackgroundProgram;
using testing::RgbImage;
using testing::XvfbSession;
using namespace std::chrono_literals;

constexpr const char* kTitle = "The Thistlebrookery";
constexpr int kScale = 2;  // a 640x480 window

struct Rectangle {
    int x, y, width, height;
};
constexpr Rectangle kWholeWindow = {0, 0, 320 * kScale, 240 * kScale};

bool contains(const std::vector<std::string>& rows, const std::string& text) {
    for (const std::string& row : rows) {
        if (row.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The source pixels [first, last] that window pixel `offset` of a span of
// `length` window pixels showing `count` source pixels lies over.
std::pair<int, int> sourcesUnder(int offset, int length, int count) {
    return {offset * count / length, ((offset + 1) * count - 1) / length};
}

// Pixels of `frame` in the window that do not show the headless frame: a
// pixel lying wholly over one source pixel must show its colour exactly
// (with integer scaling every pixel does); one straddling source pixels a
// colour between theirs, channel by channel.
int pixelsNotShown(const RgbImage& window, Rectangle frame, const IndexedImage& source) {
    if (window.width < frame.x + frame.width || window.height < frame.y + frame.height || source.width != 320 ||
        source.height != 200 || source.palette.size() != 256) {
        return frame.width * frame.height;
    }
    int wrong = 0;
    for (int wy = 0; wy < frame.height; ++wy) {
        const auto [firstRow, lastRow] = sourcesUnder(wy, frame.height, source.height);
        for (int wx = 0; wx < frame.width; ++wx) {
            const auto [firstColumn, lastColumn] = sourcesUnder(wx, frame.width, source.width);
            const std::uint32_t shown = window.at(frame.x + wx, frame.y + wy);
            bool fits = true;
            for (int shift : {16, 8, 0}) {
                int low = 255;
                int high = 0;
                for (int y = firstRow; y <= lastRow; ++y) {
                    for (int x = firstColumn; x <= lastColumn; ++x) {
                        const auto& colour = source.palette[source.at(x, y)];
                        const int channel = shift == 16 ? colour.red : shift == 8 ? colour.green : colour.blue;
                        low = std::min(low, channel);
                        high = std::max(high, channel);
                    }
                }
                const int channel = static_cast<int>(shown >> shift & 0xFF);
                fits = fits && channel >= low && channel <= high;
            }
            wrong += !fits;
        }
    }
    return wrong;
}

class ProgramInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.running()) {
            GTEST_SKIP() << "no X server for the window tests: " << xvfb_.failure();
        }
        if (!windowRun_.copyBackGif() || !headlessRun_.copyBackGif()) {
            GTEST_SKIP() << "no assets/back.gif in the repository";
        }
        // The window's kept sessions go to the test's folder.
        ::setenv("XDG_STATE_HOME", stateHome().c_str(), 1);
    }

    std::filesystem::path stateHome() const { return windowRun_.file("state"); }

    // Starts the program at 640x480 with integer scaling, unless `options`
    // say otherwise.
    void start(std::vector<std::string> options = {}, const char* scaling = "integer") {
        std::vector<std::string> arguments = {FOODWEB_BINARY, "--scale", std::to_string(kScale), "--scaling",
                                              scaling};
        arguments.insert(arguments.end(), options.begin(), options.end());
        program_ = std::make_unique<BackgroundProgram>(arguments, windowRun_.directory());
        ASSERT_TRUE(program_->started());
        window_ = xvfb_.findWindow(kTitle);
        ASSERT_NE(window_, 0u) << "no window titled " << kTitle << programState();
        xvfb_.focus(window_);
    }

    void type(const std::vector<std::string>& xdotoolKeys) {
        std::vector<std::string> arguments = {"key", "--delay", "30"};
        arguments.insert(arguments.end(), xdotoolKeys.begin(), xdotoolKeys.end());
        ASSERT_TRUE(xvfb_.xdotool(arguments));
    }

    // Runs the same keys headless and waits for the window to show the
    // frame that run ends on; returns the headless run's text dump.
    std::vector<std::string> expectWindowShowsHeadlessFrame(const std::string& keyScript,
                                                            Rectangle frame = kWholeWindow) {
        headlessRun_.runKeys(keyScript);
        const IndexedImage expected = headlessRun_.screenshot();
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        int wrong = 0;
        do {
            std::this_thread::sleep_for(50ms);
            wrong = pixelsNotShown(xvfb_.capture(window_), frame, expected);
        } while (wrong != 0 && std::chrono::steady_clock::now() < deadline);
        EXPECT_EQ(wrong, 0) << "pixels of the headless frame the window does not show, keys: " << keyScript
                            << programState();
        return headlessRun_.textDump();
    }

    // Whether the program still runs, and what it wrote to standard error.
    std::string programState() {
        const std::optional<int> status = program_->waitForExit(0ms);
        return (status ? "\nthe program ended with status " + std::to_string(*status) : std::string()) +
               "\nits standard error: " + program_->standardError();
    }

    XvfbSession xvfb_;
    ProgramRun windowRun_;
    ProgramRun headlessRun_;
    std::unique_ptr<BackgroundProgram> program_;
    testing::WindowId window_ = 0;
};

TEST_F(ProgramInWindow, ShowsTheTitleThenTheMenuThenTheSimulation) {
    start();
    const auto title = expectWindowShowsHeadlessFrame("");
    EXPECT_FALSE(contains(title, "Make Your Choice")) << "the program did not open on a title screen";

    type({"space", "space"});
    const auto menu = expectWindowShowsHeadlessFrame("  ");
    EXPECT_TRUE(contains(menu, "Make Your Choice"));

    type({"1", "Return"});
    const auto simulation = expectWindowShowsHeadlessFrame("  1{Enter}");
    EXPECT_TRUE(contains(simulation, "SUN :"));

    xvfb_.requestClose(window_);
    EXPECT_EQ(program_->waitForExit(5s), 0) << "closing the window ends the program with status 0";
}

TEST_F(ProgramInWindow, WithSharpScalingShowsTheHeadlessFrameFillingAnyWindow) {
    start({}, "sharp");
    ASSERT_TRUE(xvfb_.xdotool({"windowmove", "--sync", std::to_string(window_), "0", "0"}));
    ASSERT_TRUE(xvfb_.xdotool({"windowsize", "--sync", std::to_string(window_), "1100", "700"}));
    // 700 rows high, 700 * 4 / 3 = 933 columns wide, centred: neither axis
    // a whole multiple.
    const auto title = expectWindowShowsHeadlessFrame("", {83, 0, 933, 700});
    EXPECT_FALSE(contains(title, "Make Your Choice"));
    xvfb_.requestClose(window_);
    EXPECT_EQ(program_->waitForExit(5s), 0);
}

TEST_F(ProgramInWindow, ARecordedSessionReplaysHeadlessToTheSameScreen) {
    // Typed ahead by the script, then from the keyboard: the title screens,
    // Basic Setup, generations, sunlight up, the rate editor and back.
    start({"--keys", "{wait} {wait} {wait}1{Enter}", "--record-keys", "recorded.txt"});
    type({"s", "s", "plus", "plus", "s", "b"});
    std::this_thread::sleep_for(300ms);
    type({"2", "Return", "b", "Return", "plus", "plus", "q", "s"});
    std::this_thread::sleep_for(500ms);
    type({"F12"});
    const std::filesystem::path shot = windowRun_.file("foodweb-001.png");
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         !std::filesystem::exists(shot) && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(20ms);
    }
    xvfb_.requestClose(window_);
    ASSERT_EQ(program_->waitForExit(5s), 0);
    EXPECT_NE(program_->standardOutput().find(std::filesystem::canonical(shot).string() + "\n"), std::string::npos)
        << "F12 prints the file's full path";
    const IndexedImage windowFrame = e2e::readIndexedPng(shot);

    const std::filesystem::path recording = windowRun_.file("recorded.txt");
    std::ifstream recorded(recording);
    std::stringstream script;
    script << recorded.rdbuf();
    EXPECT_EQ(headlessRun_.runKeys(script.str()).exitStatus, 3) << script.str();
    const IndexedImage replayed = headlessRun_.screenshot();
    EXPECT_EQ(replayed.indexes, windowFrame.indexes) << "recorded keys: " << script.str();
    EXPECT_EQ(replayed.palette, windowFrame.palette);
}

TEST_F(ProgramInWindow, WritesTheExportsOfTheHeadlessRunOfTheSameKeys) {
    const std::string script = "{wait} {wait} {wait}1{Enter}{wait}ss{shot mid.png}s+{wait}";
    start({"--keys", script, "--screenshot", "shot.png", "--text-dump", "dump.txt"});
    const auto headlessDump = expectWindowShowsHeadlessFrame(script);
    xvfb_.requestClose(window_);
    ASSERT_EQ(program_->waitForExit(5s), 0) << programState();

    EXPECT_EQ(windowRun_.textDump(), headlessDump);
    for (const char* name : {"shot.png", "mid.png"}) {
        SCOPED_TRACE(name);
        const IndexedImage fromWindow = e2e::readIndexedPng(windowRun_.file(name));
        const IndexedImage fromHeadless = e2e::readIndexedPng(headlessRun_.file(name));
        EXPECT_EQ(fromWindow.indexes, fromHeadless.indexes);
        EXPECT_EQ(fromWindow.palette, fromHeadless.palette);
    }
}

TEST_F(ProgramInWindow, F9RecordsInRealTimeToTheNextFreeNumberedGifWithoutFollowingALink) {
    std::filesystem::create_symlink("elsewhere.gif", windowRun_.file("foodweb-001.gif"));
    start({"--keys", "{wait} {wait} {wait}1{Enter}"});
    expectWindowShowsHeadlessFrame("  1{Enter}");
    type({"F9"});
    std::this_thread::sleep_for(2500ms);  // the first frame stands longer than a delay may say
    type({"s", "s", "plus"});
    std::this_thread::sleep_for(300ms);
    type({"F9"});
    const std::filesystem::path recording = windowRun_.file("foodweb-002.gif");
    for (auto deadline = std::chrono::steady_clock::now() + 5s;
         program_->standardOutput().find("foodweb-002.gif\n") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(20ms);
    }
    xvfb_.requestClose(window_);
    ASSERT_EQ(program_->waitForExit(5s), 0) << programState();
    EXPECT_NE(program_->standardOutput().find(std::filesystem::canonical(recording).string() + "\n"),
              std::string::npos)
        << "the finished recording is named on standard output";
    EXPECT_FALSE(std::filesystem::exists(windowRun_.file("elsewhere.gif"))) << "written through the link";
    std::ifstream in(recording, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 800u);
    EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
    EXPECT_EQ(bytes.back(), '\x3B') << "finished with the trailer";
    // The header (13 bytes, the 768-byte map, the 19-byte looping
    // extension), then the first image's control extension with its delay.
    constexpr std::size_t kFirstDelayAt = 13 + 768 + 19 + 4;
    ASSERT_EQ(bytes.substr(kFirstDelayAt - 4, 3), "\x21\xF9\x04");
    const int firstDelay = static_cast<unsigned char>(bytes[kFirstDelayAt]) |
                           static_cast<unsigned char>(bytes[kFirstDelayAt + 1]) << 8;
    EXPECT_EQ(firstDelay, 200) << "2.5 s idle counts as 2 s, in centiseconds";
    // One image per frame: the screen at F9, two steps, the sunlight.
    std::size_t images = 0;
    for (std::size_t at = bytes.find("\x21\xF9\x04"); at != std::string::npos; at = bytes.find("\x21\xF9\x04", at + 1)) {
        ++images;
    }
    EXPECT_GE(images, 4u);
}

// The generation the panel's header shows (row 3).
int shownGeneration(const std::vector<std::string>& rows) {
    const std::size_t bar = rows.at(2).rfind('|');
    return bar == std::string::npos ? -1 : std::atoi(rows[2].c_str() + bar + 1);
}

TEST_F(ProgramInWindow, AutoRunStepsAtItsRateOnlyAtTheSimulationScreensCommandPoll) {
    constexpr int kRate = 50;
    start({"--keys", "{wait} {wait} {wait}", "--run-rate", std::to_string(kRate), "--text-dump", "dump.txt"});
    type({"F5"});  // at the menu's line input: on, but nothing typed
    std::this_thread::sleep_for(300ms);
    expectWindowShowsHeadlessFrame("  ");
    type({"1", "Return"});  // a key stops it and is delivered as usual
    std::this_thread::sleep_for(300ms);
    expectWindowShowsHeadlessFrame("  1{Enter}");

    using Clock = std::chrono::steady_clock;
    const auto onFrom = Clock::now();
    type({"F5"});
    const auto onTo = Clock::now();
    std::this_thread::sleep_for(2s);
    const auto offFrom = Clock::now();
    type({"F5"});
    const auto offTo = Clock::now();
    std::this_thread::sleep_for(300ms);
    xvfb_.requestClose(window_);
    ASSERT_EQ(program_->waitForExit(5s), 0) << programState();

    // Between the middles of the two key presses, measured, not assumed.
    const double seconds = std::chrono::duration<double>((offFrom + (offTo - offFrom) / 2) -
                                                         (onFrom + (onTo - onFrom) / 2)).count();
    const double expected = kRate * seconds;
    const int generations = shownGeneration(windowRun_.textDump());
    EXPECT_NEAR(generations, expected, 0.1 * expected) << "over " << seconds << " s at " << kRate << "/s";
}

// The sessions kept in the test's state folder, the newest (the one that
// took a key last) first.
std::vector<std::filesystem::path> keptSessions(const std::filesystem::path& stateHome) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(stateHome / "foodweb", error)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return std::filesystem::last_write_time(a) > std::filesystem::last_write_time(b);
    });
    return files;
}

// Waits until the newest kept session ends in `keys` (the program took
// them) and returns what it holds.
std::string keptKeysOnceTaken(const std::filesystem::path& stateHome, const std::string& keys) {
    std::string kept;
    for (const auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(20ms)) {
        const std::vector<std::filesystem::path> files = keptSessions(stateHome);
        kept = files.empty() ? "" : e2e::readAll(files.front());
        if (kept.ends_with(keys)) {
            break;
        }
    }
    return kept;
}

// How a window session stops before the program ends it.
enum class Stop { CloseTheWindow, KillTheProgram, DestroyTheWindow };

const char* nameOf(Stop stop) {
    switch (stop) {
        case Stop::CloseTheWindow: return "WindowClosed";
        case Stop::KillTheProgram: return "ProgramKilled";
        case Stop::DestroyTheWindow: return "WindowDestroyed";
    }
    return "?";
}

void PrintTo(Stop stop, std::ostream* out) { *out << nameOf(stop); }

class ResumedWindow : public ProgramInWindow, public ::testing::WithParamInterface<Stop> {};

// Keys typed, the session stopped mid-run, then --resume: the new window
// comes back to the very pixels the old one showed, and what is typed next
// goes on from there.
TEST_P(ResumedWindow, ShowsTheScreenOfTheStopThenTakesTheKeyboard) {
    start();
    // The title screens, Basic Setup, steps and sunlight, then the rate
    // editor's line input and back to the simulation screen.
    type({"space"});
    std::this_thread::sleep_for(300ms);
    type({"space"});
    std::this_thread::sleep_for(300ms);
    type({"1", "Return"});
    std::this_thread::sleep_for(300ms);
    type({"s", "s", "plus", "plus", "s", "b"});
    std::this_thread::sleep_for(300ms);
    type({"2", "Return", "b", "Return", "plus", "plus", "q", "s", "s"});
    const std::string kept = keptKeysOnceTaken(stateHome(), "{wait}s{wait}s");
    const int generation = shownGeneration(expectWindowShowsHeadlessFrame(kept));
    EXPECT_EQ(generation, 5) << "kept: " << kept;
    const RgbImage beforeTheStop = xvfb_.capture(window_);

    switch (GetParam()) {
        case Stop::CloseTheWindow:
            xvfb_.requestClose(window_);
            ASSERT_EQ(program_->waitForExit(5s), 0) << programState();
            break;
        case Stop::KillTheProgram:
            program_->sendSignal(SIGKILL);
            ASSERT_EQ(program_->waitForExit(5s), -1);
            break;
        case Stop::DestroyTheWindow:  // by another client: the display is lost
            ASSERT_TRUE(xvfb_.xdotool({"windowkill", std::to_string(window_)}));
            ASSERT_EQ(program_->waitForExit(10s), 2) << programState();
            break;
    }
    ASSERT_EQ(keptSessions(stateHome()).size(), 1u);
    EXPECT_EQ(e2e::readAll(keptSessions(stateHome()).front()), kept) << "the session as it stood at the stop";

    start({"--resume"});
    RgbImage resumed;
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
        resumed = xvfb_.capture(window_);
        if (resumed.pixels == beforeTheStop.pixels) {
            break;
        }
    }
    EXPECT_EQ(resumed.width, beforeTheStop.width);
    EXPECT_EQ(resumed.height, beforeTheStop.height);
    EXPECT_TRUE(resumed.pixels == beforeTheStop.pixels) << "the resumed window does not show the screen of the stop"
                                                        << programState();

    type({"s"});
    const std::string keptOnResume = keptKeysOnceTaken(stateHome(), kept + "{wait}s");
    EXPECT_EQ(keptOnResume, kept + "{wait}s") << "the resumed session keeps the replayed keys, then the new one";
    EXPECT_EQ(shownGeneration(expectWindowShowsHeadlessFrame(keptOnResume)), generation + 1);
    xvfb_.requestClose(window_);
    EXPECT_EQ(program_->waitForExit(5s), 0) << programState();
    EXPECT_EQ(keptSessions(stateHome()).size(), 2u) << "the resumed session and the new one";
}

INSTANTIATE_TEST_SUITE_P(Stops, ResumedWindow,
                         ::testing::Values(Stop::CloseTheWindow, Stop::KillTheProgram, Stop::DestroyTheWindow),
                         [](const ::testing::TestParamInfo<Stop>& stop) { return std::string(nameOf(stop.param)); });

TEST(ProgramWithoutDisplay, SaysSoInOneLineAndExitsWithStatus2) {
    // No display configured, and one configured that is not there.
    for (const char* display : {"", ":65000"}) {
        SCOPED_TRACE(std::string("DISPLAY=") + display);
        ProgramRun program;
        program.copyBackGif();
        ::setenv("XDG_STATE_HOME", program.file("state").c_str(), 1);
        ::setenv("DISPLAY", display, 1);
        ::unsetenv("WAYLAND_DISPLAY");
        const e2e::RunResult result = program.run({}, 10s);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_EQ(result.standardOutput, "") << "printed before giving up";
        EXPECT_NE(result.standardError.find("no display"), std::string::npos) << result.standardError;
        EXPECT_NE(result.standardError.find("--headless"), std::string::npos) << result.standardError;
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1)
            << result.standardError;
        EXPECT_FALSE(std::filesystem::exists(program.file("state"))) << "a run that never started keeps no session";
    }
}

}  // namespace
}  // namespace foodweb
