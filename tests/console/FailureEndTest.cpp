/*
 * Checks how a run-time failure is worded and how the program ends after one. A failure number
 * becomes a one-line report, printRuntimeFailureReport puts it on the console, and failureEnd then
 * prompts, waits for a key and leaves by throwing ProgramEnd with the exit status. The print call
 * has to come first, since failureEnd shows the prompt but no report. A FakeHost supplies the keys
 * and records what reached the display and the diagnostics.
 */
#include <gtest/gtest.h>

#include "console/FailureEnd.h"
#include "console/ProgramEnd.h"
#include "support/FakeHost.h"
#include "support/ScreenText.h"

namespace foodweb {
namespace {

using testing::FakeHost;
using testing::rowText;

TEST(RuntimeFailureReport, HasTheFixedShape) {
    const std::string report = runtimeFailureReport(RuntimeFailure(FailureNumber::Overflow));
    // A wrong length must stop the test here, because substr(39) below throws on a report shorter
    // than 39 characters. The expected 48 are 39 up to the end of "at address " plus 9 for the
    // address.
    ASSERT_EQ(report.size(), std::string("Overflow in module ZORV     at address 1234:ABCD").size());
    EXPECT_EQ(report.substr(0, 32), "Overflow in module ZORV     at a");
    EXPECT_EQ(report.substr(28, 11), "at address ");
    const std::string address = report.substr(39);
    ASSERT_EQ(address.size(), 9u);
    EXPECT_EQ(address[4], ':');
    // Index 4 is the colon, so it is left out. The cast is needed because isdigit is undefined for
    // a negative char.
    for (const int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(address[i])) || (address[i] >= 'A' && address[i] <= 'F'))
            << address;
    }
}

TEST(FailureText, NamesEveryListedFailure) {
    const std::pair<int, const char*> cases[] = {
        {5, "Illegal function call"}, {6, "Overflow"},          {7, "Out of memory"},
        {14, "Out of string space"},  {57, "Device I/O error"}, {67, "Too many files"},
        {70, "Permission denied"},    {75, "Path/File access error"}, {76, "Path not found"},
        {1, "Unprintable error"},     {99, "Unprintable error"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(failureText(number), text) << number;
        // With start position 0, rfind can match only at the front, so this is a prefix test that
        // leaves the address open.
        EXPECT_EQ(runtimeFailureReport(RuntimeFailure(number)).rfind(std::string(text) + " in module ZORV     at address ", 0), 0u);
    }
}

TEST(FailureEnd, InTextModeReportThenKeyWaitThenEnd) {
    FakeHost host;
    host.typeKeys("xyz");  // typed ahead: dropped before the wait
    Console console(host);
    try {
        printRuntimeFailureReport(console, RuntimeFailure(FailureNumber::PathNotFound));
        failureEnd(console, kExitFailure);
        FAIL() << "failureEnd returned";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.exitStatus, kExitFailure);
    }
    const std::string report = runtimeFailureReport(RuntimeFailure(FailureNumber::PathNotFound));
    EXPECT_EQ(host.textOutput, "\n" + report + "\n\nHit any key to return to system\n");
    // Diagnostics get the report alone, without the leading line break or the key prompt.
    EXPECT_EQ(host.diagnostics, report + "\n");
    EXPECT_EQ(host.pauses, 1);
    // All of "xyz" is gone before the wait, so the pause meets an empty queue, which counts as the
    // key.
    EXPECT_EQ(host.discardedKeys, 3);
}

TEST(FailureEnd, InGraphicsModePrintsAtTheCursorAndLeavesTheMode) {
    FakeHost host;
    Console console(host);
    console.setGraphicsMode();
    console.locate(5, 1);
    try {
        printRuntimeFailureReport(console, RuntimeFailure(FailureNumber::Overflow));
        failureEnd(console, kExitFailure);
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.exitStatus, kExitFailure);
    }
    // Row 5 left blank, the 48-character report wraps onto rows 6 and 7, a
    // blank row, then the key prompt on row 9.
    const std::string report = runtimeFailureReport(RuntimeFailure(FailureNumber::Overflow));
    EXPECT_EQ(rowText(host.lastPixels, 5), std::string(40, ' '));
    EXPECT_EQ(rowText(host.lastPixels, 6), report.substr(0, 40));
    EXPECT_EQ(rowText(host.lastPixels, 7).substr(0, 8), report.substr(40));
    EXPECT_EQ(rowText(host.lastPixels, 8), std::string(40, ' '));
    EXPECT_EQ(rowText(host.lastPixels, 9).substr(0, 31), "Hit any key to return to system");
    // The message is on the display during the pause, not only after it.
    EXPECT_EQ(rowText(host.pixelsShownAtPause, 9).substr(0, 31), "Hit any key to return to system");
    EXPECT_EQ(host.graphicsModeExits, 1);
}

TEST(FailureEnd, EndOfAKeyScriptCountsAsTheKey) {
    FakeHost host;  // empty queue: end of input
    Console console(host);
    EXPECT_THROW(
        {
            try {
                failureEnd(console, kExitBreak);
            } catch (const ProgramEnd& end) {
                EXPECT_EQ(end.exitStatus, kExitBreak);
                // Rethrown so that EXPECT_THROW still sees the exception once its status has been
                // checked.
                throw;
            }
        },
        ProgramEnd);
}

}  // namespace
}  // namespace foodweb
