// --csv: the population series as CSV (RFC 4180, LF line ends), one row
// each time the graph plots a point, written and flushed as it comes so
// that a killed run keeps every row so far:
//
//   setup,generation,sunlight,Grass,Rabbit,Fox,species3
//   1,0,3100,3000,375,4,0
//
// `setup` counts Basic Setups from 1. The species columns are those of the
// first point, named as the model names them; a species without a name
// is "species" and its id.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/StreamingFile.h"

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
    explicit PopulationCsv(StreamingFile file) : file_(std::move(file)) {}

    // Writes the header before the first row. After a failed write it
    // writes no more; failure() says why.
    void write(const PlottedValues& values);

    bool failed() const { return file_.failed(); }
    const std::string& failure() const { return file_.failure(); }
    bool close() { return file_.close(); }

private:
    StreamingFile file_;
    int setups_ = 0;
    bool headerWritten_ = false;
    std::string row_;  // reused, so rows cost no allocation once it has grown
};

// A field as RFC 4180 has it: in double quotes, inner quotes doubled, when
// it holds a comma, a quote or a line break; as it is otherwise.
std::string csvField(std::string_view text);

}  // namespace foodweb
