/*
 * Checks the ecosystem model against worked numbers: the starting web that applyBasicSetup stores,
 * then what one or many calls of stepGeneration make of it. Each test gets a fresh fixture, sets
 * populations and rates, steps, and compares the stored populations, the generation counter or the
 * text on row 10. Within a step sunlight changes species 0 first, then the consumers take their
 * turns in rising order, each with births, eating and deaths. Results are rounded to whole
 * populations before the next change uses them, so the expected numbers depend on both that order
 * and the rounding.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "console/RuntimeFailure.h"
#include "sim/Ecosystem.h"
#include "sim/GenerationStep.h"
#include "support/FakeHost.h"
#include "support/ScreenText.h"

namespace foodweb {
namespace {

using testing::FakeHost;
using testing::textAt;

struct Populations {
    std::int16_t grass, rabbit, fox, species3;
    friend bool operator==(const Populations&, const Populations&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Populations& p) {
        return out << p.grass << "/" << p.rabbit << "/" << p.fox << "/" << p.species3;
    }
};

Populations populationsOf(const Ecosystem& ecosystem) {
    return {ecosystem.population(0), ecosystem.population(1), ecosystem.population(2), ecosystem.population(3)};
}

class GenerationStep : public ::testing::Test {
protected:
    GenerationStep() { console.setGraphicsMode(); }

    // A fresh web after the setup; the tables are large, so not on the stack.
    Ecosystem& setUpWeb() {
        applyBasicSetup(*ecosystem);
        return *ecosystem;
    }
    void step(bool graphOnly = false) { stepGeneration(*ecosystem, graphOnly, console); }

    // host comes before console because members are initialised in declaration order and console
    // is built from host.
    FakeHost host;
    Console console{host};
    std::unique_ptr<Ecosystem> ecosystem = std::make_unique<Ecosystem>();
};

TEST_F(GenerationStep, SetupStoresTheStartingWebAndNothingElse) {
    Ecosystem& web = *ecosystem;
    // Odd values go in before the setup so that a field it overwrites can be told from one it
    // leaves alone: generation 77 must become 0, while population 55 of species 3 must survive.
    web.generation = 77;
    web.population(3) = 55;
    web.species[0].birthRate = 9;
    web.species[3].deathRate = 8;
    web.speciesNames[3] = "Owl";
    applyBasicSetup(web);

    EXPECT_EQ(web.generation, 0);
    EXPECT_EQ(web.sunlight, 3100);
    EXPECT_EQ(web.lastSpecies, 3);
    EXPECT_EQ(web.speciesNames[0], "Grass");
    EXPECT_EQ(web.speciesNames[1], "Rabbit");
    EXPECT_EQ(web.speciesNames[2], "Fox");
    EXPECT_EQ(populationsOf(web), (Populations{3000, 375, 4, 55}));
    const SpeciesRecord& rabbit = web.species[1];
    const SpeciesRecord& fox = web.species[2];
    EXPECT_EQ(rabbit.birthRate, 70);
    EXPECT_EQ(rabbit.deathRate, 1);
    EXPECT_EQ(rabbit.preyCount, 1);
    EXPECT_EQ(rabbit.preySlots[1].preySpecies, 0);
    EXPECT_EQ(rabbit.preySlots[1].appetite, 15);
    EXPECT_EQ(fox.birthRate, 10);
    EXPECT_EQ(fox.deathRate, 1);
    EXPECT_EQ(fox.preyCount, 1);
    EXPECT_EQ(fox.preySlots[1].preySpecies, 1);
    EXPECT_EQ(fox.preySlots[1].appetite, 150);
    // Carried over from before the setup.
    EXPECT_EQ(web.species[0].birthRate, 9);
    EXPECT_EQ(web.species[3].deathRate, 8);
    EXPECT_EQ(web.speciesNames[3], "Owl");
    EXPECT_EQ(web.species[3].preyCount, 0);
    EXPECT_EQ(web.species[3].preySlots[1].preySpecies, 0);
}

TEST_F(GenerationStep, FollowsTheWorkedGenerationsFromTheSetup) {
    setUpWeb();
    // In step one sunlight 3100 adds 310 + 100, so Grass is 3410. Rabbit gains 3410 x 70 / 5000 to
    // reach 423, eats 423 x 15 / 20 = 317.25, which leaves Grass 3093, then loses a tenth and has
    // 381. Fox rises to 4.76, so 5, and eats 37.5, which leaves Rabbit 343.5, so 344. Fox's own
    // loss of 0.5 gives 4.5, which rounds to the even 4.
    const Populations expected[] = {
        {3093, 344, 4, 0},
        {3208, 316, 4, 0},
        {3343, 292, 4, 0},
    };
    std::int16_t generation = 0;
    for (const Populations& populations : expected) {
        step();
        ++generation;
        EXPECT_EQ(populationsOf(*ecosystem), populations) << "after step " << generation;
        EXPECT_EQ(ecosystem->generation, generation);
    }
}

TEST_F(GenerationStep, FoxStaysAtFourAndTheWebSettles) {
    setUpWeb();
    for (int generation = 1; generation <= 400; ++generation) {
        step();
        // Rounding pins Fox: 4 + Rabbit / 500 gives 4 or 5 while Rabbit is below 750, and the loss
        // of a tenth, to 3.6 or 4.5, rounds back to 4.
        ASSERT_EQ(ecosystem->population(2), 4) << "generation " << generation;
    }
    EXPECT_NEAR(ecosystem->population(0), 6200, 100);
    EXPECT_NEAR(ecosystem->population(1), 455, 10);
}

TEST_F(GenerationStep, WithoutSunlightGrassIsEatenBelowZeroAndRefilled) {
    // Grass 0 halves Rabbit (187.5 -> 188), is eaten to -141 and refilled to
    // 10; species 3 then sees exactly 10 and gains nothing.
    setUpWeb().sunlight = 0;
    ecosystem->species[3].birthRate = 5;
    step();
    EXPECT_EQ(populationsOf(*ecosystem), (Populations{10, 139, 4, 0}));
}

TEST_F(GenerationStep, GrassBreaksEvenBetweenSunlight2720And2730) {
    // Sunlight s adds s / 10 + (s - 3000), which is -8 at 2720 and +3 at 2730. Grass ends below
    // its starting 3000 in both cases because Rabbit, grown to 417, then eats 312.75.
    const std::pair<std::int16_t, std::int16_t> cases[] = {{2720, 2679}, {2730, 2690}};
    for (const auto& [sunlight, grass] : cases) {
        setUpWeb().sunlight = sunlight;
        step();
        EXPECT_EQ(ecosystem->population(0), grass) << "sunlight " << sunlight;
    }
}

TEST_F(GenerationStep, SpeciesThreeGrowsFromGrassWithoutEatingIt) {
    // preyCount stays 0 for species 3, yet its slot 1 still takes part, with prey 0 (Grass) and
    // appetite 0. Births of 3093 x 5 / 5000 = 3.09 store 3, and Grass runs through the same
    // numbers as when species 3 does not grow.
    setUpWeb().species[3].birthRate = 5;
    const Populations expected[] = {
        {3093, 344, 4, 3},
        {3208, 316, 4, 6},
        {3343, 292, 4, 9},
    };
    for (const Populations& populations : expected) {
        step();
        EXPECT_EQ(populationsOf(*ecosystem), populations);
    }
}

TEST_F(GenerationStep, PreyBelowTheStarvationLevelHalvesItsConsumerAndAboveItFeedsIt) {
    // Species 1 eats species 2, which nothing else touches: birth rate 1000,
    // appetite 1, no deaths. Births are prey x 1000 / 5000, the amount eaten
    // consumer x 1 / 20.
    const struct {
        std::int16_t prey;
        std::int16_t consumer;
        std::int16_t expectedConsumer;
        std::int16_t expectedPrey;
    } cases[] = {
        {9, 100, 50, 6},     // halved to 50; 9 - 2.5 = 6.5 gives 6
        {9, 103, 52, 6},     // 51.5 gives 52; 9 - 2.6 = 6.4 gives 6
        {10, 100, 100, 5},   // exactly at the level: neither halved nor fed; 10 - 5
        {11, 100, 102, 6},   // 100 + 2.2 gives 102; 11 - 5.1 = 5.9 gives 6
        {10, 200, 200, 0},   // eaten to exactly 0: not refilled
        {0, 100, 50, 10},    // halved; 0 - 2.5 = -2.5 gives -2, refilled
        {-1, 100, 50, 10},   // halved, not eaten, refilled
    };
    for (const auto& c : cases) {
        Ecosystem& web = *ecosystem;
        web = Ecosystem{};
        // Species 2 lies beyond lastSpecies, so it takes no turn as a consumer and changes only by
        // being eaten or refilled.
        web.lastSpecies = 1;
        web.species[1].preyCount = 1;
        web.species[1].preySlots[1] = PreySlot{.preySpecies = 2, .appetite = 1};
        web.species[1].birthRate = 1000;
        web.population(1) = c.consumer;
        web.population(2) = c.prey;
        step();
        EXPECT_EQ(web.population(1), c.expectedConsumer) << "prey " << c.prey << ", consumer " << c.consumer;
        EXPECT_EQ(web.population(2), c.expectedPrey) << "prey " << c.prey << ", consumer " << c.consumer;
    }
}

// A web of Grass and one consumer whose only change comes from its births:
// sunlight 3000 adds 300 to Grass, appetite 0 eats nothing, no deaths.
Ecosystem& birthsOnlyWeb(Ecosystem& web, std::int16_t grassBeforeSunlight, std::int16_t consumer, std::int16_t birthRate) {
    web.sunlight = 3000;
    web.lastSpecies = 1;
    web.population(0) = grassBeforeSunlight;
    web.population(1) = consumer;
    web.species[1].birthRate = birthRate;
    return web;
}

TEST_F(GenerationStep, EachResultIsRoundedOnceWithTiesToEven) {
    // Births are added unrounded: 375 + 3.5 = 378.5 goes to the even 378, while rounding 3.5 to 4
    // first would give 379.
    const struct {
        std::int16_t consumer;
        std::int16_t birthRate;
        std::int16_t grass;  // after the sunlight: births are grass x birthRate / 5000
        std::int16_t expected;
    } cases[] = {
        {375, 7, 2500, 378},        // 378.5
        {376, 7, 2500, 380},        // 379.5
        {32766, 1, 2500, 32766},    // 32766.5
        {-32768, -1, 2500, -32768}, // -32768.5 rounds into range
        {32767, 0, 2500, 32767},
        {100, -10, 5000, 90},       // a negative birth rate loses individuals
    };
    for (const auto& c : cases) {
        *ecosystem = Ecosystem{};
        // Passing grass - 300 lets the sunlight's 300 bring Grass to the table's value before the
        // births are computed, for example from 2200 to 2500.
        birthsOnlyWeb(*ecosystem, static_cast<std::int16_t>(c.grass - 300), c.consumer, c.birthRate);
        step();
        EXPECT_EQ(ecosystem->population(1), c.expected) << c.consumer << " + " << c.grass << " x " << c.birthRate;
        EXPECT_EQ(ecosystem->population(0), c.grass);
    }
}

TEST_F(GenerationStep, SunlightCanBringGrassExactlyToTheLimit) {
    Ecosystem& web = *ecosystem;
    web.sunlight = 10000;
    web.population(0) = 24767;  // + 1000 + 7000
    step();
    EXPECT_EQ(web.population(0), 32767);
}

// Runs the action and hands back the failure it throws, so that the caller can check its number.
// When nothing is thrown, ADD_FAILURE marks the test as failed and number 0 merely fills the
// return value; other exception types pass through.
RuntimeFailure failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RuntimeFailure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no run-time failure";
    return RuntimeFailure(0);
}

TEST_F(GenerationStep, OverflowStoresNothingAndEndsTheStep) {
    birthsOnlyWeb(*ecosystem, 2200, 32767, 1);  // 32767.5 rounds to 32768
    ecosystem->generation = 5;
    EXPECT_EQ(failureOf([&] { step(); }).number(), static_cast<int>(FailureNumber::Overflow));
    EXPECT_EQ(ecosystem->population(1), 32767);
    EXPECT_EQ(ecosystem->population(0), 2500);  // stored before the failure
    // The counter moves after the species have been worked through, so it is still 5 although
    // Grass has already changed.
    EXPECT_EQ(ecosystem->generation, 5);
    EXPECT_EQ(textAt(console.screenMemory(), 10, 1, 13), "             ") << "no report after the failing slot";
}

TEST_F(GenerationStep, ReportsEverySlotAndTheCompletionOnRowTen) {
    setUpWeb();
    console.locate(10, 1);
    console.printLine("XXXXXXXXXXXXXXXXXXXX");
    step();
    EXPECT_EQ(textAt(console.screenMemory(), 10, 1, 20), "Complete....  XXXXXX");
    EXPECT_EQ(console.cursorRow(), 11);
    EXPECT_EQ(console.cursorColumn(), 1);

    // Rabbit's deaths fail: its slot has been reported, the completion has not.
    ecosystem->species[1].deathRate = -1000;
    // A rate of -1000 turns deaths into a gain of 100 times the population, which takes Rabbit
    // past 32767.
    EXPECT_EQ(failureOf([&] { step(); }).number(), static_cast<int>(FailureNumber::Overflow));
    // PROCESSING... is 13 characters long; the blank after it is left over from the longer
    // completion text of the step before.
    EXPECT_EQ(textAt(console.screenMemory(), 10, 1, 20), "PROCESSING... XXXXXX");
}

TEST_F(GenerationStep, GraphOnlyMovesTheCursorButPrintsNothing) {
    setUpWeb();
    console.locate(3, 7);
    step(true);
    EXPECT_EQ(textAt(console.screenMemory(), 10, 1, 14), "              ");
    EXPECT_EQ(console.cursorRow(), 10);
    EXPECT_EQ(console.cursorColumn(), 1);
}

TEST_F(GenerationStep, UncheckedGrowthOverflowsOnTheNineteenthStep) {
    setUpWeb().sunlight = 5000;
    for (int generation = 1; generation <= 18; ++generation) {
        step(true);
    }
    // The step has no cap of its own; the limit of 20000 belongs to checkPopulations, which is not
    // called here. Sunlight 5000 adds 500 + 2000, so the next step would take 30624 to 33124, past
    // 32767.
    EXPECT_EQ(ecosystem->population(0), 30624);
    EXPECT_EQ(failureOf([&] { step(true); }).number(), static_cast<int>(FailureNumber::Overflow));
    EXPECT_EQ(ecosystem->generation, 18);
}

}  // namespace
}  // namespace foodweb
