#include <gtest/gtest.h>

#include <memory>

#include "console/ProgramEnd.h"
#include "sim/SimulationScreen.h"
#include "support/FakeHost.h"
#include "support/ScreenText.h"

namespace foodweb {
namespace {

using testing::FakeHost;
using testing::rowText;

class PopulationChecks : public ::testing::Test {
protected:
    PopulationChecks() {
        console.setGraphicsMode();
        applyBasicSetup(web);
        console.locate(6, 1);
    }
    FakeHost host;
    Console console{host};
    std::unique_ptr<Ecosystem> ecosystem = std::make_unique<Ecosystem>();
    Ecosystem& web = *ecosystem;
};

TEST_F(PopulationChecks, ReportsEachNegativePopulationOnTheNextRowAndRefillsIt) {
    web.population(1) = -5;
    web.population(3) = -32768;
    checkPopulations(console, web);
    EXPECT_EQ(rowText(console.screenMemory(), 6).substr(0, 18), "POPULATION CRASH 1");
    EXPECT_EQ(rowText(console.screenMemory(), 7).substr(0, 18), "POPULATION CRASH 3");
    EXPECT_EQ(rowText(console.screenMemory(), 8), std::string(40, ' '));
    EXPECT_EQ(web.population(1), kCrashRefill);
    EXPECT_EQ(web.population(3), 10);
    EXPECT_EQ(web.population(0), 3000);
}

TEST_F(PopulationChecks, CapsAtTwentyThousandUpToTheLastSpecies) {
    const struct {
        std::int16_t species;
        std::int16_t before;
        std::int16_t after;
    } cases[] = {
        {0, 20000, 20000}, {0, 20001, 20000}, {2, 32767, 20000}, {3, 25000, 20000}, {1, 0, 0},
        {4, 25000, 25000},  // beyond lastSpecies: not checked
    };
    for (const auto& c : cases) {
        web.population(c.species) = c.before;
        checkPopulations(console, web);
        EXPECT_EQ(web.population(c.species), c.after) << "species " << c.species << " at " << c.before;
    }
    EXPECT_EQ(rowText(console.screenMemory(), 6), std::string(40, ' ')) << "no crash line for a cap";
}

class SimulationLoop : public ::testing::Test {
protected:
    SimulationLoop() {
        console.setGraphicsMode();
        applyBasicSetup(state->ecosystem);
    }
    // Runs the screen on the queued keys; false when they ran out first.
    bool runUntilQuit() {
        try {
            runSimulation(console, *state);
            return true;
        } catch (const ProgramEnd&) {
            return false;
        }
    }
    FakeHost host;
    Console console{host};
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
};

TEST_F(SimulationLoop, QuitReturnsAndLeavesTheStateAsItWas) {
    host.typeKeys("+s+q");
    ASSERT_TRUE(runUntilQuit());
    EXPECT_EQ(state->ecosystem.sunlight, 3120);
    EXPECT_EQ(state->ecosystem.generation, 1);
    EXPECT_EQ(state->ecosystem.population(0), 3093 + 11);  // the step ran at sunlight 3110
    EXPECT_FALSE(state->graphOnly);
}

TEST_F(SimulationLoop, GraphOnlyLetsANegativePopulationIntoTheNextStep) {
    state->ecosystem.species[2].deathRate = 20;  // Fox 5 -> -5 in the step
    host.typeKeys("gs");
    EXPECT_FALSE(runUntilQuit());
    EXPECT_TRUE(state->graphOnly);
    EXPECT_EQ(state->ecosystem.population(2), -5);
    EXPECT_EQ(rowText(console.screenMemory(), 6).substr(1), std::string(39, ' ')) << "no crash line";

    // With the panel the same population is reported and refilled.
    state->graphOnly = false;
    state->ecosystem.population(2) = -5;
    host.typeKeys("");
    EXPECT_FALSE(runUntilQuit());
    EXPECT_EQ(state->ecosystem.population(2), 10);
}

// The host learns which polls are the command poll: its own, not the rate
// editor's prompts or key poll inside it.
TEST_F(SimulationLoop, ItsCommandPollIsTheOnlyOneNamedSo) {
    host.typeKeys("sb1\rb\r+qq");
    ASSERT_TRUE(runUntilQuit());
    const std::vector<WaitKind> expected = {WaitKind::CommandPoll, WaitKind::LineInput, WaitKind::Other,
                                            WaitKind::CommandPoll};
    EXPECT_EQ(host.waitKinds, expected);
}

// The graph's observer hears of every drawing: the setup's, each step's,
// the rate editor's; a sunlight key or "g" draws nothing.
TEST_F(SimulationLoop, TellsTheGraphObserverOfEveryPointPlotted) {
    struct Heard : GraphObserver {
        void pointPlotted(const Ecosystem& ecosystem, bool newSetup) override {
            points += std::to_string(ecosystem.generation) + (newSetup ? "new " : " ");
        }
        std::string points;
    } observer;
    state->graphObserver = &observer;
    host.typeKeys("ss+b1\rb\r+qgsq");
    ASSERT_TRUE(runUntilQuit());
    EXPECT_EQ(observer.points, "0new 1 2 2 3 ");
}

}  // namespace
}  // namespace foodweb
