/*
 * Feeds key scripts to a headless run of the program and checks what is left on screen at each
 * stop: first title, second title, then the menu. Each runKeys call starts again at the first
 * title, and textDump and screenshot read the state its run left behind. Exit status 3 marks a run
 * still waiting for a key when its script was used up.
 */
#include "E2eHarness.h"

namespace foodweb::e2e {
namespace {

// Row and column count from 1, so {10, 11} is screen[9] from offset 10.
struct PlacedText {
    int row;
    int column;
    std::string text;
};

void expectTexts(const std::vector<std::string>& screen, const std::vector<PlacedText>& lines) {
    for (const PlacedText& line : lines) {
        // Only the cells under the text are compared; the rest of the row may hold anything.
        EXPECT_EQ(screen[static_cast<std::size_t>(line.row - 1)].substr(static_cast<std::size_t>(line.column - 1),
                                                                         line.text.size()),
                  line.text)
            << "row " << line.row;
    }
}

// The palette a screenshot shows starts with the picture's colour map.
void expectPictureColours(const IndexedImage& shot) {
    const std::vector<Rgb8> colours = screenshotColoursOfGif(repositoryBackGif());
    ASSERT_FALSE(colours.empty()) << "back.gif has a global colour map";
    ASSERT_GE(shot.palette.size(), colours.size());
    // Only the leading entries are compared; those past the file's map are left unchecked.
    EXPECT_EQ(std::vector<Rgb8>(shot.palette.begin(), shot.palette.begin() + static_cast<long>(colours.size())), colours);
}

const std::vector<PlacedText> kFirstScreen = {
    {10, 11, "The Thistlebrookery"},
    {12, 9, "Produced By KIV Studios"},
    {14, 4, "A Tribute to the Kestrelmachinette"},
    {16, 8, "Inspired by Tam-o-ru-veld"},
};

using TitleScreensRun = HeadlessRun;

TEST_F(TitleScreensRun, FirstScreenWaitsWithTheTitleOverThePicture) {
    const RunResult result = program.runKeys("");
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardOutput, "");
    expectTexts(program.textDump(), kFirstScreen);
    expectPictureColours(program.screenshot());

    // Ctrl-Break is swallowed by the key poll and ends no wait.
    EXPECT_EQ(program.runKeys("{Ctrl-Break}").exitStatus, 3);
    expectTexts(program.textDump(), kFirstScreen);
}

TEST_F(TitleScreensRun, SecondScreenAfterAnyKey) {
    // Function keys and a blank must count as a key just like a letter does.
    for (const std::string key : {"x", "{Enter}", "{F1}", "{Esc}", " "}) {
        EXPECT_EQ(program.runKeys(key).exitStatus, 3);
        expectTexts(program.textDump(), {
                                            {10, 12, "The Thistlebrookery"},
                                            {12, 8, "Programmed by Quendrilloch"},
                                            {14, 9, "Graphics by Marrowbanket"},
                                            {16, 10, "Music by Tindrelvaroux"},
                                        });
    }
}

TEST_F(TitleScreensRun, TwoKeysTypedAheadPassBothScreensAndNoneReachesTheMenu) {
    EXPECT_EQ(program.runKeys("ab").exitStatus, 3);
    const std::vector<std::string> screen = program.textDump();
    EXPECT_EQ(screen[0], "+======================+                ");
    // The blanks after the prompt show that neither key was echoed as a choice.
    EXPECT_EQ(screen[7], "Make Your Choice:                       ");
    expectPictureColours(program.screenshot());  // still in force on the menu
}

}  // namespace
}  // namespace foodweb::e2e
