#include "sim/GenerationStep.h"

#include "console/Numbers.h"

namespace foodweb {

namespace {

// A prey population below this halves its consumer; above it, it feeds it.
constexpr std::int16_t kStarvationLevel = 10;
// What a prey population that was eaten below zero becomes.
constexpr std::int16_t kPreyRefill = 10;
// Grass gains a tenth of the sunlight, plus one individual for each unit of
// sunlight above this balance (minus one for each unit below it).
constexpr std::int16_t kSunlightBalance = 3000;

void reportProgress(Console& console, bool graphOnly, std::string_view text) {
    console.locate(kProgressRow, 1);
    if (!graphOnly) {
        console.printLine(text);
    }
}

// Every new value is a sum of populations and one quotient by 10, 20 or
// 5000, taken in double and rounded once; computed in integers with
// roundQuotient, which gives the same value and the same overflow, and
// spares a chain of divisions.
void growFromSunlight(Ecosystem& ecosystem) {
    std::int16_t& grass = ecosystem.population(0);
    const std::int16_t shortfall = wrappingSubtract(kSunlightBalance, ecosystem.sunlight);
    // grass + sunlight / 10.0 - shortfall
    grass = roundQuotient(std::int64_t{grass} * 10 + ecosystem.sunlight - std::int64_t{shortfall} * 10, 10);
}

void feedThroughSlot(Ecosystem& ecosystem, std::int16_t consumerId, const PreySlot& slot) {
    const std::int16_t birthRate = ecosystem.species[static_cast<std::size_t>(consumerId)].birthRate;
    std::int16_t& consumer = ecosystem.population(consumerId);
    std::int16_t& prey = ecosystem.population(slot.preySpecies);
    if (prey < kStarvationLevel) {
        consumer = roundQuotient(consumer, 2);  // consumer / 2.0
    }
    if (prey >= 0) {
        if (prey > kStarvationLevel) {
            // consumer + prey * birthRate / 5000.0
            consumer = roundQuotient(std::int64_t{consumer} * 5000 + std::int64_t{prey} * birthRate, 5000);
        }
        // prey - appetite * consumer / 20.0
        prey = roundQuotient(std::int64_t{prey} * 20 - std::int64_t{slot.appetite} * consumer, 20);
    }
    if (prey < 0) {
        prey = kPreyRefill;
    }
}

// population - population * deathRate / 10.0
void takeDeaths(SpeciesRecord& record) {
    record.population =
        roundQuotient(std::int64_t{record.population} * 10 - std::int64_t{record.population} * record.deathRate, 10);
}

}  // namespace

void stepGeneration(Ecosystem& ecosystem, bool graphOnly, Console& console) {
    growFromSunlight(ecosystem);

    // Species 1 and its slot 1 are always visited, whatever the counts say.
    std::int16_t consumerId = 1;
    do {
        SpeciesRecord& consumer = ecosystem.species[static_cast<std::size_t>(consumerId)];
        std::int16_t slotNumber = 1;
        do {
            feedThroughSlot(ecosystem, consumerId, consumer.preySlots[static_cast<std::size_t>(slotNumber)]);
            reportProgress(console, graphOnly, "PROCESSING...");
            ++slotNumber;
        } while (slotNumber <= consumer.preyCount);
        takeDeaths(consumer);
        ++consumerId;
    } while (consumerId <= ecosystem.lastSpecies);

    reportProgress(console, graphOnly, "Complete....  ");
    ecosystem.generation = wrappingAdd(ecosystem.generation, 1);
}

}  // namespace foodweb
