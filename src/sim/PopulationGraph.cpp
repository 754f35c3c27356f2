#include "sim/PopulationGraph.h"

#include <cstdint>

namespace foodweb {

namespace {

struct SegmentColumns {
    std::int16_t x1;
    std::int16_t x2;
};

// The scales are fractions over powers of two (single-precision values), so
// the double expressions, generation * 0.32 - 1 and 190 - value * 0.02, are
// exact for every 16-bit operand: the same sums in integers, rounded with
// roundQuotient, give what roundToInteger gives of them, without a
// conversion to double and back.
constexpr std::int64_t kXScaleDenominator = std::int64_t{1} << 24;
constexpr std::int64_t kXScaleNumerator = static_cast<std::int64_t>(kGraphXScale * kXScaleDenominator);
static_assert(kXScaleNumerator == kGraphXScale * kXScaleDenominator);
constexpr std::int64_t kYScaleDenominator = std::int64_t{1} << 28;
constexpr std::int64_t kYScaleNumerator = static_cast<std::int64_t>(kGraphYScale * kYScaleDenominator);
static_assert(kYScaleNumerator == kGraphYScale * kYScaleDenominator);

SegmentColumns columnsFor(std::int16_t generation) {
    const std::int64_t scaled = generation * kXScaleNumerator;
    return {roundQuotient(scaled - kXScaleDenominator, kXScaleDenominator),
            roundQuotient(scaled, kXScaleDenominator)};
}

std::int16_t rowFor(std::int16_t value) {
    return roundQuotient(kGraphBaseline * kYScaleDenominator - value * kYScaleNumerator, kYScaleDenominator);
}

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
    const bool wrapped = sunlightColumns.x1 > kGraphWrapX;
    if (wrapped) {
        ecosystem.generation = 0;
    }

    const SegmentColumns columns = wrapped ? columnsFor(ecosystem.generation) : sunlightColumns;
    std::int16_t species = 0;
    do {
        drawSegment(console, columns, ecosystem.population(species), graphSpeciesColour(species));
        ++species;
    } while (species <= ecosystem.lastSpecies);
}

}  // namespace foodweb
