#include "sim/PopulationGraph.h"

namespace foodweb {

namespace {

struct SegmentColumns {
    std::int16_t x1;
    std::int16_t x2;
};

SegmentColumns columnsFor(std::int16_t generation) {
    return {roundToInteger(generation * kGraphXScale + (-1)), roundToInteger(generation * kGraphXScale)};
}

std::int16_t rowFor(std::int16_t value) { return roundToInteger(kGraphBaseline - value * kGraphYScale); }

void drawSegment(Console& console, SegmentColumns columns, std::int16_t value, std::int16_t colour) {
    const std::int16_t y = rowFor(value);
    console.drawLine(columns.x1, y, columns.x2, y, colour);
}

}  // namespace

void drawPopulationGraph(Console& console, Ecosystem& ecosystem) {
    console.drawLine(1, 191, 320, 191, kGraphAxisColour);
    console.drawLine(1, 191, 1, 1, kGraphAxisColour);
    drawPopulationSegments(console, ecosystem);
}

void drawPopulationSegments(Console& console, Ecosystem& ecosystem) {
    const SegmentColumns sunlightColumns = columnsFor(ecosystem.generation);
    drawSegment(console, sunlightColumns, ecosystem.sunlight, kGraphSunlightColour);
    if (sunlightColumns.x1 > kGraphWrapX) {
        ecosystem.generation = 0;
    }

    const SegmentColumns columns = columnsFor(ecosystem.generation);
    std::int16_t species = 0;
    do {
        drawSegment(console, columns, ecosystem.population(species), graphSpeciesColour(species));
        ++species;
    } while (species <= ecosystem.lastSpecies);
}

}  // namespace foodweb
