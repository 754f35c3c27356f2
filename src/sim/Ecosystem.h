// The food web: one record per species id, the names of the first few
// species, the sunlight that feeds species 0, and the generation counter.
//
// Every table has a fixed capacity and every number is 16-bit signed. The
// record starts all zero with empty names; `applyBasicSetup` stores the
// starting web (Grass, Rabbit, Fox) and leaves everything else as it is.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace foodweb {

inline constexpr int kSpeciesCapacity = 101;   // ids 0-100
inline constexpr int kPreySlotCapacity = 101;  // slot numbers 0-100; slot 0 is never read
inline constexpr int kNamedSpecies = 11;       // ids 0-10 can carry a name

struct PreySlot {
    std::int16_t preySpecies = 0;
    std::int16_t appetite = 0;  // eats appetite x population / 20 per generation
};

struct SpeciesRecord {
    std::int16_t population = 0;
    std::int16_t birthRate = 0;  // grows by population(prey) x birthRate / 5000
    std::int16_t deathRate = 0;  // loses population x deathRate / 10
    std::int16_t preyCount = 0;  // slots 1 to preyCount are in use
    std::array<PreySlot, kPreySlotCapacity> preySlots{};
};

struct Ecosystem {
    std::array<SpeciesRecord, kSpeciesCapacity> species{};
    std::array<std::string, kNamedSpecies> speciesNames{};
    std::int16_t sunlight = 0;
    std::int16_t lastSpecies = 0;  // consumers are 1 to lastSpecies
    std::int16_t generation = 0;

    std::int16_t& population(std::int16_t id) { return species.at(static_cast<std::size_t>(id)).population; }
    std::int16_t population(std::int16_t id) const { return species.at(static_cast<std::size_t>(id)).population; }
};

// The starting web: Rabbit eats Grass, Fox eats Rabbit, and species 3, with
// no name and no diet of its own, takes part in every step.
void applyBasicSetup(Ecosystem& ecosystem);

}  // namespace foodweb
