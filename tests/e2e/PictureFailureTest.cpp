#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

namespace fs = std::filesystem;

// A logical screen descriptor and an image that would be fine after a
// GIF87a signature.
const std::string kRestOfAPicture = std::string("\x40\x01\xc8\x00\x00\x00\x00", 7) +
                                    std::string("\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 16);

// The run-time failure report's first line and the failure end, in text
// mode on standard output, with the report copied to standard error.
void expectFailureReport(const RunResult& result, const std::string& failure) {
    EXPECT_EQ(result.exitStatus, 1);
    const std::string reportStart = failure + " in module ZORV     at address ";
    EXPECT_EQ(result.standardOutput.rfind("\n" + reportStart, 0), 0u) << result.standardOutput;
    EXPECT_NE(result.standardOutput.find("\n\nHit any key to return to system\n"), std::string::npos)
        << result.standardOutput;
    EXPECT_EQ(result.standardError.rfind(reportStart, 0), 0u) << result.standardError;
}

TEST(PictureFailure, AMissingPictureIsCreatedEmptyAndRefused) {
    const LoneProgram lone;
    ProgramRun program;
    const RunResult result = program.runProgram(lone.path(), {"--headless", "--keys", "1{Enter}"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "Not a GIF87a file.\n") << "printed before the display switch, nothing after";
    EXPECT_EQ(result.standardError, "");
    ASSERT_TRUE(fs::is_regular_file(program.file("back.gif")));
    EXPECT_EQ(fs::file_size(program.file("back.gif")), 0u);
}

TEST(PictureFailure, OnlyTheGif87aSignatureIsAccepted) {
    for (const std::string signature : {"GIF89a", "gif87a", "GIF87", "PNG\r\n\x1a"}) {
        ProgramRun program;
        program.writeFile("back.gif", signature + kRestOfAPicture);
        const RunResult result = program.run({"--headless"});
        EXPECT_EQ(result.exitStatus, 1) << signature;
        EXPECT_EQ(result.standardOutput, "Not a GIF87a file.\n") << signature;
    }
}

TEST(PictureFailure, ADirectoryNamedLikeThePictureIsAnAccessError) {
    ProgramRun program;
    fs::create_directory(program.file("back.gif"));
    expectFailureReport(program.run({"--headless"}), "Path/File access error");
}

TEST(PictureFailure, AnUnreadablePictureIsRefusedPermission) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "running as root: file permissions do not stop the program from reading";
    }
    ProgramRun program;
    program.writeFile("back.gif", "GIF87a" + kRestOfAPicture);
    fs::permissions(program.file("back.gif"), fs::perms::none);
    expectFailureReport(program.run({"--headless"}), "Permission denied");
}

}  // namespace
}  // namespace foodweb::e2e
