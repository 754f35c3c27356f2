#include <fstream>
#include <iterator>

#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

namespace fs = std::filesystem;

// The README's screenshots are goldens: the committed key script must still
// make them. After a deliberate change, docs/make-pictures.sh makes them
// again.
using ReadmeScreenshots = HeadlessRun;

TEST_F(ReadmeScreenshots, TheKeyScriptStillMakesThem) {
    const fs::path docs = fs::path(FOODWEB_SOURCE_DIR) / "docs";
    std::ifstream in(docs / "screenshots.keys");
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(script.empty());

    const RunResult result = program.run({"--headless", "--keys", script});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    for (const std::string shot : {"title.png", "credits.png", "simulation.png"}) {
        SCOPED_TRACE(shot);
        expectMatchesGolden(readIndexedPng(program.file(shot)), docs / shot);
    }
}

// The same for the recording: headless, its delays are fixed, so the same
// keys give the same bytes. After a deliberate change, docs/make-pictures.sh.
TEST_F(ReadmeScreenshots, TheKeyScriptStillMakesTheRecording) {
    const fs::path docs = fs::path(FOODWEB_SOURCE_DIR) / "docs";
    const RunResult result =
        program.run({"--headless", "--keys-file", (docs / "run.keys").string(), "--record-gif", "run.gif"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string recorded = bytesOf(program.file("run.gif"));
    EXPECT_FALSE(recorded.empty());
    EXPECT_TRUE(recorded == bytesOf(docs / "run.gif")) << "docs/run.gif is not what docs/run.keys makes now";
}

}  // namespace
}  // namespace foodweb::e2e
