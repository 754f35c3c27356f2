#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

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
    EXPECT_EQ(result.standardError, "Not a GIF87a file.\n") << "the refusal survives a window closing";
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

// The picture is read only from a regular file: anything else is refused
// at once, never waited on (a pipe without a writer, a device without an
// end), also when reached through a link, and left as it was.
TEST(PictureFailure, APictureThatIsNoRegularFileIsAnAccessErrorAtOnce) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"a pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
        {"a link to a pipe",
         [](const fs::path& at) {
             ASSERT_EQ(::mkfifo((at.string() + ".fifo").c_str(), 0644), 0);
             fs::create_symlink(at.filename().string() + ".fifo", at);
         }},
        {"a socket",
         [](const fs::path& at) {
             const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(at.string().size(), sizeof address.sun_path);
             std::strcpy(address.sun_path, at.c_str());
             ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(listener);
         }},
        {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
        {"a link to /dev/null", [](const fs::path& at) { fs::create_symlink("/dev/null", at); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun program;
        c.make(program.file("back.gif"));
        const fs::file_type typeBefore = fs::status(program.file("back.gif")).type();
        // A hang guard only: the refusal comes before any read.
        const RunResult result = program.run({"--headless"}, std::chrono::seconds(10));
        ASSERT_FALSE(result.timedOut);
        expectFailureReport(result, "Path/File access error");
        EXPECT_EQ(fs::status(program.file("back.gif")).type(), typeBefore);
    }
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
