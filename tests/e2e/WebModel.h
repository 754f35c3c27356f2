// The starting food web worked out by the tests themselves, to say what a
// session's screens should show without asking the program's own code:
// Grass (0) grows from the sunlight, then Rabbit (1) eats Grass, Fox (2)
// eats Rabbit and species 3 grazes Grass with appetite 0, each consumer
// losing its deaths right after its meal. Plain ints, every computed value
// rounded once, halves to even.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace foodweb::e2e {

struct WebModel {
    static constexpr std::array<int, 4> kPrey = {0, 0, 1, 0};
    static constexpr std::array<int, 4> kAppetite = {0, 15, 150, 0};

    int sunlight = 3100;
    int generation = 0;
    std::array<int, 4> population = {3000, 375, 4, 0};
    std::array<int, 4> birthRate = {0, 70, 10, 0};
    std::array<int, 4> deathRate = {0, 1, 1, 0};

    // Sessions stay far from generation 1005, where the graph would set the
    // count back to 0, and within 16 bits.
    void step() {
        population[0] = rounded(population[0] + sunlight / 10.0 - (3000 - sunlight));
        for (int consumer = 1; consumer <= 3; ++consumer) {
            int& eater = population[consumer];
            int& prey = population[kPrey[consumer]];
            if (prey < 10) {
                eater = rounded(eater / 2.0);
            }
            if (prey >= 0) {
                if (prey > 10) {
                    eater = rounded(eater + prey * birthRate[consumer] / 5000.0);
                }
                prey = rounded(prey - kAppetite[consumer] * eater / 20.0);
            }
            if (prey < 0) {
                prey = 10;
            }
            eater = rounded(eater - eater * deathRate[consumer] / 10.0);
        }
        ++generation;
    }

    // What the loop head does to the populations while the panel is shown.
    void checkPopulations() {
        for (int& value : population) {
            if (value < 0) {
                value = 10;
            }
            if (value > 20000) {
                value = 20000;
            }
        }
    }

    // "+" and "-": ten up or down, never below 0.
    void changeSunlight(int tens) {
        for (int i = 0; i < std::abs(tens); ++i) {
            sunlight = std::max(0, sunlight + (tens < 0 ? -10 : 10));
        }
    }

    static int rounded(double value) {
        const double nearest = std::nearbyint(value);  // halves to even in the default rounding mode
        EXPECT_TRUE(nearest >= -32768 && nearest <= 32767) << value << " leaves 16 bits";
        return static_cast<int>(nearest);
    }
};

// A number as the panel prints it: a blank or "-", then the digits.
inline std::string panelNumber(int value) { return (value < 0 ? "-" : " ") + std::to_string(std::abs(value)); }

}  // namespace foodweb::e2e
