#include "app/PopulationCsv.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/ScratchDirectory.h"

namespace foodweb {
namespace {

std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A series always starts with its header; one without a point is no file,
// and the file it was to replace stays as it was.
TEST(PopulationCsv, IsWrittenWithItsHeaderOrNotAtAll) {
    const test::ScratchDirectory scratch;
    const std::string path = scratch.file("series.csv");
    for (const bool plotted : {false, true}) {
        SCOPED_TRACE(plotted ? "one point" : "no point");
        std::ofstream(path) << "an earlier series";
        std::string error;
        PopulationCsv csv(OutputStream::open(path, error));
        if (plotted) {
            const std::array<std::string, 2> names = {"Grass", ""};
            const std::array<std::int16_t, 2> populations = {3000, 7};
            csv.write({true, 0, 3100, names, populations});
        }
        EXPECT_EQ(csv.finish(error), plotted);
        EXPECT_EQ(error, plotted ? "" : "no point was plotted, so " + path + " was not written");
        EXPECT_EQ(contentsOf(path), plotted ? "setup,generation,sunlight,Grass,species1\n1,0,3100,3000,7\n"
                                            : "an earlier series");
    }
}

// A device has no earlier contents to keep: a series without a point
// written into one is no failure (the page's panel reads its series so).
TEST(PopulationCsv, WithoutAPointIntoADeviceIsNoFailure) {
    std::string error;
    PopulationCsv csv(OutputStream::open("/dev/null", error));
    EXPECT_TRUE(csv.finish(error));
    EXPECT_EQ(error, "");
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Every number as std::to_string writes it: the row writer's own digits
// (four at a time from a table) around each power of ten and at the ends
// of the range, in every column beside numbers of other lengths, and
// setups past 9999.
TEST(PopulationCsv, RowsHoldEachNumberInDecimalWithItsSign) {
    const test::ScratchDirectory scratch;
    const std::string path = scratch.file("series.csv");
    std::string error;
    PopulationCsv csv(OutputStream::open(path, error));
    const std::array<std::string, 3> names = {"Grass", "Rabbit", "Fox"};
    const std::vector<std::int16_t> values = {0,     1,     9,   10,  11,   99,    100,   101,    999,
                                              1000,  1001,  9999, 10000, 10001, 12345, 32767, -1,  -9,
                                              -10,   -99,   -100, -999, -1000, -9999, -10000, -32768};
    std::vector<std::string> expected = {"setup,generation,sunlight,Grass,Rabbit,Fox"};
    const auto row = [](std::int32_t setup, const std::array<std::int16_t, 5>& columns) {
        std::string text = std::to_string(setup);
        for (const std::int16_t column : columns) {
            text += "," + std::to_string(column);
        }
        return text;
    };
    for (std::size_t at = 0; at < values.size(); ++at) {
        const auto next = [&](std::size_t step) { return values[(at + step) % values.size()]; };
        const std::array<std::int16_t, 3> populations = {next(7), values[at], next(3)};
        csv.write({at == 0, values[at], next(11), names, populations});
        expected.push_back(row(1, {values[at], next(11), next(7), values[at], next(3)}));
    }
    const std::array<std::int16_t, 3> populations = {3000, 375, 4};
    for (std::int32_t setup = 2; setup <= 10001; ++setup) {
        csv.write({true, 0, 3100, names, populations});
        expected.push_back(row(setup, {0, 3100, 3000, 375, 4}));
    }
    ASSERT_TRUE(csv.finish(error)) << error;
    const std::vector<std::string> written = linesOf(contentsOf(path));
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t line = 0; line < expected.size(); ++line) {
        ASSERT_EQ(written[line], expected[line]) << "line " << line + 1;
    }
}

// What a back end's series display gets is the file as numbers: its
// header line, then each row's columns (the page's panel shows them).
TEST(PopulationCsv, HandsTheDisplayTheHeaderAndEveryRowAsTheFileHasThem) {
    struct Display final : SeriesDisplay {
        std::vector<std::string> headers;
        std::vector<std::vector<std::int32_t>> rows;
        void seriesHeader(std::string_view header) override { headers.emplace_back(header); }
        void seriesRow(std::span<const std::int32_t> columns) override { rows.emplace_back(columns.begin(), columns.end()); }
    } display;
    const test::ScratchDirectory scratch;
    const std::string path = scratch.file("series.csv");
    std::string error;
    PopulationCsv csv(OutputStream::open(path, error));
    csv.showOn(&display);
    const std::array<std::string, 3> names = {"Grass", "", "Fox"};
    csv.write({true, 0, 3100, names, std::array<std::int16_t, 3>{3000, 375, 4}});
    csv.write({false, 1, 3100, names, std::array<std::int16_t, 3>{2990, -12, 5}});
    csv.write({true, 0, 12000, names, std::array<std::int16_t, 3>{32767, 0, -32768}});
    ASSERT_TRUE(csv.finish(error)) << error;

    const std::vector<std::string> lines = linesOf(contentsOf(path));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(display.headers, (std::vector<std::string>{lines[0]}));
    std::vector<std::vector<std::int32_t>> fileRows;
    for (std::size_t line = 1; line < lines.size(); ++line) {
        std::istringstream fields(lines[line]);
        fileRows.emplace_back();
        for (std::string field; std::getline(fields, field, ',');) {
            fileRows.back().push_back(std::stoi(field));
        }
    }
    EXPECT_EQ(display.rows, fileRows);
    EXPECT_EQ(display.rows.back(), (std::vector<std::int32_t>{2, 0, 12000, 32767, 0, -32768}));
}

TEST(PopulationCsv, FieldsAreQuotedOnlyWhenTheyHoldACommaAQuoteOrALineBreak) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"Grass", "Grass"},
        {"", ""},
        {"a b", "a b"},
        {"Fox,red", "\"Fox,red\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csvField(c.text), c.field) << c.text;
    }
}

}  // namespace
}  // namespace foodweb
