/*
 * Asks for a species and a rate kind, then polls keys and changes the record in place. There is no
 * working copy, so every change is in the food web at once and "q" has nothing to save.
 */
#include "sim/RateEditor.h"

#include <cstdint>
#include <string>

#include "console/LineInput.h"
#include "console/Numbers.h"

namespace foodweb {

namespace {

// Accepts 0 to 100, including ids above lastSpecies; the unchecked indexing in editRates relies on
// this range.
std::int16_t inputSpeciesIndex(Console& console) {
    while (true) {
        const std::int16_t index = inputNumber(console, "Animal ID to Change: ", QuestionMark::Without);
        if (index >= 0 && index < kSpeciesCapacity) {
            return index;
        }
        refuseAnswer(console);
    }
}

// Has no limits: rates may go negative, and 32767 plus one wraps to -32768.
void changeRate(std::int16_t& rate, const std::string& key) {
    if (key == "+") {
        rate = wrappingAdd(rate, 1);
    }
    if (key == "-") {
        rate = wrappingSubtract(rate, 1);
    }
}

}  // namespace

void editRates(Console& console, Ecosystem& ecosystem) {
    console.clearScreen();
    const std::int16_t editedSpecies = inputSpeciesIndex(console);
    const std::string rateKind = inputText(console, "Birth or Death b/d : ", QuestionMark::Without);
    console.printLine("Use + and - ");

    SpeciesRecord& record = ecosystem.species[static_cast<std::size_t>(editedSpecies)];
    while (true) {
        const std::string commandKey = console.pollKey();
        if (rateKind == "b") {
            changeRate(record.birthRate, commandKey);
        }
        if (rateKind == "d") {
            // An answer other than "b" or "d" matches neither test, so both rates stay fixed until
            // "q".
            changeRate(record.deathRate, commandKey);
        }
        // Repainted on every pass without clearing: the blank after each
        // number covers the last digit of one that was a digit longer.
        console.locate(4, 1);
        console.printLine("Birth Rate:");
        console.printNumberLine(record.birthRate);
        console.printLine("Death Rate:");
        console.printNumberLine(record.deathRate);
        if (commandKey == "q") {
            console.clearScreen();
            return;
        }
    }
}

}  // namespace foodweb
