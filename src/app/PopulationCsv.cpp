#include "app/PopulationCsv.h"

#include <charconv>

namespace foodweb {
namespace {

// The most characters a field of a row takes: a separator, and an int16_t
// or int in decimal with its sign.
constexpr std::size_t kMostFieldChars = 12;

// Writes a separator (unless it is '\0') and the number at `out`, which has
// room for kMostFieldChars; returns the end.
char* putField(char* out, char separator, int value) {
    if (separator != '\0') {
        *out++ = separator;
    }
    return std::to_chars(out, out + kMostFieldChars - 1, value).ptr;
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
    // The row's characters go straight into the string, grown once to the
    // most they can take: a row is written for every generation.
    const std::size_t start = row_.size();
    row_.resize(start + kMostFieldChars * (3 + values.populations.size()) + 1);
    char* out = row_.data() + start;
    out = putField(out, '\0', setups_);
    out = putField(out, ',', values.generation);
    out = putField(out, ',', values.sunlight);
    for (const std::int16_t population : values.populations) {
        out = putField(out, ',', population);
    }
    *out++ = '\n';
    row_.resize(static_cast<std::size_t>(out - row_.data()));
    file_->write(row_);
}

}  // namespace foodweb
