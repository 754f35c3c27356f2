#include "app/PopulationCsv.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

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
