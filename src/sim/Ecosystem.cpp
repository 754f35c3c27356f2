/*
 * Writes the starting web field by field into a record that may already have been used, so species
 * 3 keeps whatever population and rates it had.
 */
#include "sim/Ecosystem.h"

namespace foodweb {

void applyBasicSetup(Ecosystem& ecosystem) {
    ecosystem.generation = 0;
    ecosystem.speciesNames[0] = "Grass";
    ecosystem.speciesNames[1] = "Rabbit";
    ecosystem.speciesNames[2] = "Fox";

    SpeciesRecord& rabbit = ecosystem.species[1];
    SpeciesRecord& fox = ecosystem.species[2];
    rabbit.preySlots[1].preySpecies = 0;
    fox.preySlots[1].preySpecies = 1;
    rabbit.preyCount = 1;
    fox.preyCount = 1;
    rabbit.preySlots[1].appetite = 15;
    // A population of 4 eats 150 x 4 / 20 = 30 of its prey.
    fox.preySlots[1].appetite = 150;

    ecosystem.species[0].population = 3000;
    rabbit.population = 375;
    fox.population = 4;
    rabbit.birthRate = 70;
    fox.birthRate = 10;
    rabbit.deathRate = 1;
    fox.deathRate = 1;

    ecosystem.lastSpecies = 3;
    // This is 100 above the balance, so Grass gains 310 + 100 = 410 before it is eaten.
    ecosystem.sunlight = 3100;
}

}  // namespace foodweb
