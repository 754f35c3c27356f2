/*
 * Drives one long headless session and compares what the program draws with a model that the test
 * advances itself. Each Session call appends keys to a script and applies their effect to the
 * model at once, so the order of calls is the order of play. Steps taken before graph-only mode
 * call the model's own check, while later ones are recorded and turned into an expected image. The
 * script runs in a single play call at the end, and the two screenshots it takes are then compared
 * with the expected graph and a saved copy of the model.
 */
#include <algorithm>
#include <cmath>

#include "E2eHarness.h"
#include "WebModel.h"
#include "support/ScreenText.h"

namespace foodweb::e2e {
namespace {

// The keys of a session, and what they should do, played on the test's own
// model of the web and of the graph.
class Session {
public:
    Session() : script_("1{Enter}") {}
    const WebModel& web() const { return web_; }
    const std::string& script() const { return script_; }

    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            script_ += "s";
            web_.step();
            if (graphOnly_) {
                drawnGenerations_.push_back({web_.generation, web_.sunlight, web_.population});
            } else {
                web_.checkPopulations();
            }
        }
    }
    // The count is key presses, so -40 appends forty '-' keys and passes -40 to the model; zero
    // appends nothing.
    void sunlight(int tens) {
        script_ += std::string(static_cast<std::size_t>(std::abs(tens)), tens < 0 ? '-' : '+');
        web_.changeSunlight(tens);
    }
    // The typed number is also the index into birthRate, so both count from 0. The amount must not
    // be negative, because it becomes the length of the run of '+' keys.
    void raiseBirthRate(int species, int by) {
        script_ += "b" + std::to_string(species) + "{Enter}b{Enter}" + std::string(static_cast<std::size_t>(by), '+') + "q";
        web_.birthRate[static_cast<std::size_t>(species)] += by;
        if (!graphOnly_) {
            web_.checkPopulations();
        }
    }
    void graphOnly() {
        script_ += "g";
        graphOnly_ = true;
    }
    // Adds keys without touching the model, so it suits only keys that leave the web as it is,
    // such as screenshots and the final quit.
    void then(const std::string& keys) { script_ += keys; }

    // What the screen holds after the "g" clear: the axes and one segment per
    // series for every generation drawn since, in drawing order. Pixels per
    // generation and per individual are 0.32 and 0.02 at single precision;
    // a colour number shows as its low 8 bits.
    std::vector<std::uint8_t> expectedGraph() const {
        std::vector<std::uint8_t> screen(320 * 200, 0);
        // Clips to the screen, so the axis asked for up to x = 320 ends at 319 and a value too
        // high for the graph leaves no pixel. Later calls overwrite earlier ones.
        auto plot = [&](int x1, int x2, int y, int colour) {
            for (int x = std::max(x1, 0); x <= std::min(x2, 319); ++x) {
                if (y >= 0 && y <= 199) {
                    screen[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(colour & 0xFF);
                }
            }
        };
        // The single-precision error is kept on purpose, since it decides ties: 3075 * 0.02 gives
        // row 128.5, which rounds to the even 128, but 0.02f is slightly smaller and gives row
        // 129.
        const double xScale = static_cast<double>(0.32f);
        const double yScale = static_cast<double>(0.02f);
        for (const Drawing& drawing : drawnGenerations_) {
            plot(1, 320, 191, 100);
            for (int y = 1; y <= 191; ++y) {
                plot(1, 1, y, 100);
            }
            // Generation 61 gives 18.52 and 19.52, so its segment covers columns 19 and 20.
            // Neighbouring generations share columns, and the later one wins.
            const int x1 = static_cast<int>(std::nearbyint(drawing.generation * xScale - 1));
            const int x2 = static_cast<int>(std::nearbyint(drawing.generation * xScale));
            plot(x1, x2, static_cast<int>(std::nearbyint(190 - drawing.sunlight * yScale)), 50);
            // Order matters where series meet: 4 individuals of species 2 and none of species 3
            // both round to row 190, where colour 400, stored as 144, replaces 300, stored as 44.
            for (std::size_t species = 0; species < drawing.populations.size(); ++species) {
                plot(x1, x2, static_cast<int>(std::nearbyint(190 - drawing.populations[species] * yScale)),
                     100 * static_cast<int>(species) + 100);
            }
        }
        return screen;
    }

private:
    struct Drawing {
        int generation;
        int sunlight;
        std::array<int, 4> populations;
    };

    WebModel web_;
    std::string script_;
    bool graphOnly_ = false;
    std::vector<Drawing> drawnGenerations_;
};

// Pins the model to fixed numbers, because the full run below measures the program against it.
TEST(WebModel, FollowsTheWorkedGenerationsFromTheSetup) {
    WebModel web;
    const std::array<int, 4> expected[] = {{3093, 344, 4, 0}, {3208, 316, 4, 0}, {3343, 292, 4, 0}};
    for (const std::array<int, 4>& populations : expected) {
        web.step();
        EXPECT_EQ(web.population, populations) << "generation " << web.generation;
    }
}

using FullRun = HeadlessRun;

TEST_F(FullRun, AHundredGenerationsWithChangesDrawTheModelsGraph) {
    Session session;
    session.steps(20);
    session.sunlight(+15);
    session.steps(20);
    session.raiseBirthRate(1, 6);
    session.steps(10);
    session.sunlight(-40);
    session.steps(10);
    session.then("{shot panel.png}");
    // A copy is needed: web() returns a reference, and the model moves on by 40 more generations
    // before the panel is checked.
    const WebModel panelWeb = session.web();
    session.graphOnly();
    session.steps(25);
    session.sunlight(+30);
    session.steps(15);
    session.then("{shot graph.png}q3{Enter}");

    const RunResult result = play(session.script());
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(program.textDump()[7], "Make Your Choice: 3                     ") << "ends at the menu";

    const IndexedImage graph = readIndexedPng(program.file("graph.png"));
    ASSERT_EQ(graph.indexes.size(), 320u * 200u);
    const std::vector<std::uint8_t> expected = session.expectedGraph();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(graph.at(x, y), expected[static_cast<std::size_t>(y * 320 + x)]) << "pixel " << x << ", " << y;
        }
    }

    // The panel just before "g", read back from its screenshot.
    const IndexedImage panel = readIndexedPng(program.file("panel.png"));
    ASSERT_EQ(panel.indexes.size(), std::size_t{kScreenBytes});
    ScreenMemory panelScreen{};
    std::copy(panel.indexes.begin(), panel.indexes.end(), panelScreen.begin());
    auto expectText = [&](int row, const std::string& text) {
        EXPECT_EQ(testing::textAt(panelScreen, row, 1, static_cast<int>(text.size())), text) << "row " << row;
    };
    // 60 is the generation count before "g": 20 + 20 + 10 + 10 steps.
    expectText(3, "| +/- Change sunlight   |  60");
    // Each key changes the sunlight by ten, so 3100 + 150 - 400 gives 2850.
    expectText(6, "SUN : 2850");
    expectText(7, "Grass :" + panelNumber(panelWeb.population[0]));
    expectText(8, "Rabbit :" + panelNumber(panelWeb.population[1]));
    expectText(9, "Fox :" + panelNumber(panelWeb.population[2]));
}

}  // namespace
}  // namespace foodweb::e2e
