// A back end that shows the --csv series beside the frame (the page's
// companion panel) takes its rows here as numbers, as the program writes
// them, rather than reading the file's text back: BackEnd::seriesDisplay.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace foodweb {

class SeriesDisplay {
public:
    virtual ~SeriesDisplay() = default;

    // The file's header line, without its line end, before the first row:
    // the columns' names, between commas.
    virtual void seriesHeader(std::string_view header) = 0;

    // A row as its columns, the header's: the setup's number, the
    // generation, the sunlight, then each species' population. Called for
    // every row written, right after it was handed to the file.
    virtual void seriesRow(std::span<const std::int32_t> columns) = 0;
};

}  // namespace foodweb
