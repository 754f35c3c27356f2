#include "app/PopulationCsv.h"

#include <charconv>

namespace foodweb {
namespace {

void appendNumber(std::string& out, int value) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

}  // namespace

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char character : text) {
        if (character == '"') {
            quoted += '"';
        }
        quoted += character;
    }
    quoted += '"';
    return quoted;
}

bool PopulationCsv::finish(std::string& error) {
    if (!headerWritten_ && !file_->isStraightThrough()) {
        file_->discard();
        error = "no point was plotted, so " + path() + " was not written";
        return false;
    }
    return file_->finish(error);
}

void PopulationCsv::write(const PlottedValues& values) {
    if (file_->failed()) {
        return;
    }
    row_.clear();
    if (!headerWritten_) {
        row_ += "setup,generation,sunlight";
        for (std::size_t species = 0; species < values.populations.size(); ++species) {
            std::string_view name;
            if (species < values.names.size()) {
                name = values.names[species];
            }
            row_ += ',';
            row_ += name.empty() ? "species" + std::to_string(species) : csvField(name);
        }
        row_ += '\n';
        headerWritten_ = true;
    }
    if (values.newSetup) {
        ++setups_;
    }
    appendNumber(row_, setups_);
    row_ += ',';
    appendNumber(row_, values.generation);
    row_ += ',';
    appendNumber(row_, values.sunlight);
    for (const std::int16_t population : values.populations) {
        row_ += ',';
        appendNumber(row_, population);
    }
    row_ += '\n';
    file_->write(row_);
}

}  // namespace foodweb
