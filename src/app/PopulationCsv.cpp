#include "app/PopulationCsv.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace foodweb {
namespace {

// The most characters a field of a row takes (and writes over): a
// separator, and an int32_t in decimal with its sign.
constexpr std::size_t kMostFieldChars = 12;

// The four digits of every number below 10000, "0000" to "9999", each in
// the byte order of memory. Made when the program starts, rather than
// stored in it, which would add its 40 KB to the page's download.
class FourDigits {
public:
    FourDigits() {
        for (std::uint32_t number = 0; number < kCount; ++number) {
            const std::array<char, 4> digits = {static_cast<char>('0' + number / 1000),
                                                static_cast<char>('0' + number / 100 % 10),
                                                static_cast<char>('0' + number / 10 % 10),
                                                static_cast<char>('0' + number % 10)};
            std::memcpy(&padded_[number], digits.data(), digits.size());
        }
    }

    // Writes the number, below 10000, with no leading zeros and returns
    // the end; the four bytes from `out` may be written over.
    char* put(char* out, std::uint32_t number) const {
        const std::uint32_t length = 1 + (number >= 10) + (number >= 100) + (number >= 1000);
        // The padded digits moved over their leading zeros, towards the
        // word's first byte in memory.
        const std::uint32_t zeros = 8 * (4 - length);
        const std::uint32_t digits =
            std::endian::native == std::endian::little ? padded_[number] >> zeros : padded_[number] << zeros;
        std::memcpy(out, &digits, sizeof digits);
        return out + length;
    }

    // The same with its leading zeros, four digits.
    char* putPadded(char* out, std::uint32_t number) const {
        std::memcpy(out, &padded_[number], sizeof padded_[number]);
        return out + 4;
    }

private:
    static constexpr std::uint32_t kCount = 10000;
    std::array<std::uint32_t, kCount> padded_{};
};

const FourDigits fourDigits;

// Writes the number in decimal at `out`, '-' first when it is negative, and
// returns the end; up to kMostFieldChars bytes from `out` may be written
// over. Four digits at a time from a table: a row of numbers is written
// every generation, and a number's digits found by division cost the page
// several times the rest of the row's work.
char* putNumber(char* out, std::int32_t value) {
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    constexpr std::uint32_t kTenThousand = 10000;
    if (magnitude < kTenThousand) {
        return fourDigits.put(out, magnitude);
    }
    if (magnitude < kTenThousand * kTenThousand) {
        out = fourDigits.put(out, magnitude / kTenThousand);
    } else {
        out = fourDigits.put(out, magnitude / (kTenThousand * kTenThousand));
        out = fourDigits.putPadded(out, magnitude / kTenThousand % kTenThousand);
    }
    return fourDigits.putPadded(out, magnitude % kTenThousand);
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

void PopulationCsv::writeHeader(const PlottedValues& values) {
    std::string header = "setup,generation,sunlight";
    for (std::size_t species = 0; species < values.populations.size(); ++species) {
        std::string_view name;
        if (species < values.names.size()) {
            name = values.names[species];
        }
        header += ',';
        header += name.empty() ? "species" + std::to_string(species) : csvField(name);
    }
    file_->write(header + '\n');
    headerWritten_ = true;
    if (display_ != nullptr && !file_->failed()) {
        display_->seriesHeader(header);
    }
}

void PopulationCsv::write(const PlottedValues& values) {
    if (file_->failed()) {
        return;
    }
    if (!headerWritten_) {
        writeHeader(values);
    }
    if (values.newSetup) {
        ++setups_;
    }
    const std::size_t columnCount = 3 + values.populations.size();
    if (columns_.size() != columnCount) {
        columns_.resize(columnCount);
    }
    columns_[0] = setups_;
    columns_[1] = values.generation;
    columns_[2] = values.sunlight;
    std::copy(values.populations.begin(), values.populations.end(), columns_.begin() + 3);
    // A row is written for every generation: its characters go straight
    // where the file takes them, in room for the most they can take.
    char* const row = file_->room(kMostFieldChars * columnCount + 1);
    char* out = putNumber(row, columns_[0]);
    for (std::size_t column = 1; column < columnCount; ++column) {
        *out++ = ',';
        out = putNumber(out, columns_[column]);
    }
    *out++ = '\n';
    file_->writeRoom(static_cast<std::size_t>(out - row));
    if (display_ != nullptr && !file_->failed()) {
        display_->seriesRow(columns_);
    }
}

}  // namespace foodweb
