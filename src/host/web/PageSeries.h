// What the page's companion panel shows of the --csv series, kept in the
// program as its rows are written (SeriesDisplay: as numbers, so that
// nothing reads the text back): the header's names, then for the current
// setup its newest row, the range of its values and at most kChartPoints
// of its rows for the chart, each with its x, the generations stepped
// since the setup (across the graph's wrap, where the generation goes back
// to 0, and the rate editor, which plots the same generation again). Past
// kChartPoints every other point kept is dropped, and from then on only
// every `stride`-th row is taken.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/SeriesDisplay.h"

namespace foodweb {

class PageSeries final : public SeriesDisplay {
public:
    static constexpr std::int32_t kChartPoints = 1 << 16;

    // What the page reads out of the program's memory: nine 32-bit fields
    // in this order in the web build (WebHost.cpp checks the layout).
    struct Shown {
        std::int32_t columns = 0;  // the header's names; 0 until there is a header
        std::int32_t count = 0;    // rows held for the chart
        std::int32_t steps = 0;    // the newest row's x
        std::int32_t low = 0;      // the values' range, from 0 (or the lowest below it)
        std::int32_t high = 1;     // to the highest, at least 1
        const std::int32_t* latest = nullptr;  // the newest row's columns
        const std::int32_t* points = nullptr;  // `count` rows of columns + 1: the columns, then x
        const char* header = nullptr;          // the header's text, without its line end
        std::int32_t headerLength = 0;
    };

    // A row with more columns than the header has the extra ones left out,
    // one with fewer has 0 for the missing ones.
    void seriesHeader(std::string_view header) override;
    void seriesRow(std::span<const std::int32_t> columns) override;

    const Shown& shown() const { return shown_; }

private:
    // Keeps the newest row as the chart's next point, every other point
    // dropped first when the chart is full.
    void keepPoint();

    Shown shown_;
    std::string header_;
    std::vector<std::int32_t> latest_;
    std::vector<std::int32_t> points_;
    std::int32_t stride_ = 1;       // the chart keeps every stride-th row of the setup
    std::int32_t untilPoint_ = 1;   // rows until the next one kept, this one included
};

}  // namespace foodweb
