// --csv: the population series as CSV (RFC 4180, LF line ends), one row
// each time the graph plots a point, written through to its output file
// as it comes (OutputStream: no buffer in the process), so that a run
// killed outright leaves every row so far in the temporary file beside the
// target, and a run that ends in any other way puts them all in place:
//
//   setup,generation,sunlight,Grass,Rabbit,Fox,species3
//   1,0,3100,3000,375,4,0
//
// `setup` counts Basic Setups from 1. The species columns are those of the
// first point, named as the model names them; a species without a name
// is "species" and its id. A run that plots no point (the picture refused,
// the menu left at once) writes no file: the target is kept as it was,
// as a screenshot's is when no frame was shown, and that is reported.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/OutputFile.h"
#include "host/SeriesDisplay.h"

namespace foodweb {

struct PlottedValues {
    bool newSetup = false;
    std::int16_t generation = 0;
    std::int16_t sunlight = 0;
    std::span<const std::string> names;          // species 0, 1, ...; "" for none
    std::span<const std::int16_t> populations;   // the same species
};

class PopulationCsv {
public:
    explicit PopulationCsv(std::unique_ptr<OutputStream> file) : file_(std::move(file)) {}

    // Hands every row from now on to `display` too, as numbers (null: to
    // nothing but the file).
    void showOn(SeriesDisplay* display) { display_ = display; }

    // Writes the header before the first row. After a failed write it
    // writes no more, and finish() reports the failure.
    void write(const PlottedValues& values);

    // Puts the file in place; false with the reason when a write failed
    // or no point was plotted (the target then kept; a device or pipe,
    // having nothing to keep, just gets nothing).
    bool finish(std::string& error);
    // Leaves the target as it was, for a run that does not take place.
    void discard() { file_->discard(); }
    const std::string& path() const { return file_->name(); }

private:
    void writeHeader(const PlottedValues& values);

    std::unique_ptr<OutputStream> file_;
    SeriesDisplay* display_ = nullptr;
    std::int32_t setups_ = 0;
    bool headerWritten_ = false;
    std::vector<std::int32_t> columns_;  // the row's, reused
};

// A field as RFC 4180 has it: in double quotes, inner quotes doubled, when
// it holds a comma, a quote or a line break; as it is otherwise.
std::string csvField(std::string_view text);

}  // namespace foodweb
