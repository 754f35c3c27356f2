/*
 * Checks csvField on seven texts: a plain word, an empty text and spaces come back as they are,
 * while a comma, quote, line feed or carriage return brings surrounding quotes.
 */
#include "app/PopulationCsv.h"

#include <gtest/gtest.h>

namespace foodweb {
namespace {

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
