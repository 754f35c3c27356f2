// What the page's companion panel shows of the --csv series, read in the
// program as its rows are handed to the page (the page would otherwise
// read the text back a byte at a time in JavaScript): the header's names,
// then for the current setup its newest row, the range of its values and
// at most kChartPoints of its rows for the chart, each with its x, the
// generations stepped since the setup (across the graph's wrap, where the
// generation goes back to 0, and the rate editor, which plots the same
// generation again). Past kChartPoints every other point kept is dropped,
// and from then on only every `stride`-th row is taken.
//
// The bytes are the CSV as the program writes it into the page's device: a
// header line of names, then rows of integers between commas, the setup's
// number and the generation first; a chunk may end anywhere in a row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace foodweb {

class PageSeries {
public:
    static constexpr std::int32_t kChartPoints = 1 << 16;

    // What the page reads out of the program's memory: nine 32-bit fields
    // in this order in the web build (WebHost.cpp checks the layout).
    struct Shown {
        std::int32_t columns = 0;  // the header's names; 0 until it is whole
        std::int32_t count = 0;    // rows held for the chart
        std::int32_t steps = 0;    // the newest row's x
        std::int32_t low = 0;      // the values' range, from 0 (or the lowest below it)
        std::int32_t high = 1;     // to the highest, at least 1
        const std::int32_t* latest = nullptr;  // the newest row's columns
        const std::int32_t* points = nullptr;  // `count` rows of columns + 1: the columns, then x
        const char* header = nullptr;          // the header's text, without its line end
        std::int32_t headerLength = 0;
    };

    void read(std::string_view bytes);
    const Shown& shown() const { return shown_; }

private:
    void startRows();
    void takeRow();

    Shown shown_;
    std::string header_;
    std::vector<std::int32_t> row_;     // the row being read
    std::vector<std::int32_t> latest_;  // the row before it
    std::vector<std::int32_t> points_;
    std::int32_t stride_ = 1;
    std::int64_t seen_ = 0;  // rows of the current setup looked at for the chart
    std::size_t column_ = 0;
    std::int32_t number_ = 0;
    bool negative_ = false;
};

}  // namespace foodweb
