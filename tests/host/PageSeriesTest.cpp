/*
 * Feeds a PageSeries a header line and rows of numbers, then checks the chart it exposes through
 * shown(). The header fixes the column count, and each row adds a point whose x is a step count
 * that moves on when the generation changes. The tests cover the range of values, a change of
 * setup, rows before the header, rows of the wrong length and the thinning of a long series.
 */
#include "host/web/PageSeries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foodweb {
namespace {

using Rows = std::vector<std::vector<std::int32_t>>;

// The points the chart holds, each as its columns and then its x.
Rows chartPoints(const PageSeries& series) {
    const PageSeries::Shown& shown = series.shown();
    // Points lie end to end in one flat array, each taking its columns plus one slot for x: with 3
    // columns, point 1 starts at index 4.
    const auto width = static_cast<std::size_t>(shown.columns + 1);
    Rows points;
    for (std::int32_t point = 0; point < shown.count; ++point) {
        const std::int32_t* first = shown.points + static_cast<std::size_t>(point) * width;
        points.emplace_back(first, first + width);
    }
    return points;
}

std::vector<std::int32_t> latest(const PageSeries& series) {
    const PageSeries::Shown& shown = series.shown();
    // Two pointers make this the vector's iterator-range constructor, so it copies the newest
    // row's columns, without an x.
    return {shown.latest, shown.latest + shown.columns};
}

constexpr std::string_view kHeader = "setup,generation,sunlight,Grass,Fox";

void showRows(PageSeries& series, const Rows& rows) {
    for (const std::vector<std::int32_t>& row : rows) {
        series.seriesRow(row);
    }
}

TEST(PageSeries, ShowsTheHeaderAndEveryRowWithItsStepsAndTheRange) {
    PageSeries series;
    series.seriesHeader(kHeader);
    showRows(series, {{1, 0, 3100, 3000, 4},
                      {1, 1, 3100, 2990, -7},
                      {1, 1, 3100, 2980, 5},    // the rate editor plots the same generation again
                      {1, 0, 3100, 2970, 6}});  // the graph's wrap: the generation back to 0
    const PageSeries::Shown& shown = series.shown();
    EXPECT_EQ(std::string(shown.header, static_cast<std::size_t>(shown.headerLength)), kHeader);
    EXPECT_EQ(shown.columns, 5);
    EXPECT_EQ(chartPoints(series), (Rows{{1, 0, 3100, 3000, 4, 0},
                                         {1, 1, 3100, 2990, -7, 1},
                                         {1, 1, 3100, 2980, 5, 1},
                                         {1, 0, 3100, 2970, 6, 2}}));
    // The last row's x is 2, not 3, because the repeated generation 1 shares its step; the fall
    // back to 0 still counts as one.
    EXPECT_EQ(latest(series), (std::vector<std::int32_t>{1, 0, 3100, 2970, 6}));
    EXPECT_EQ(shown.steps, 2);
    EXPECT_EQ(shown.low, -7);
    EXPECT_EQ(shown.high, 3100);
}

TEST(PageSeries, ANewSetupStartsTheChartAndTheRangeAfresh) {
    PageSeries series;
    series.seriesHeader(kHeader);
    showRows(series, {{1, 0, 3100, 3000, 4}, {1, 1, 3100, 2990, -7}, {2, 0, 50, 20, 10}});
    const PageSeries::Shown& shown = series.shown();
    // Setup 2 drops both points of setup 1, and x restarts at 0. The old extremes, -7 and 3100,
    // must leave the range too.
    EXPECT_EQ(chartPoints(series), (Rows{{2, 0, 50, 20, 10, 0}}));
    EXPECT_EQ(shown.steps, 0);
    EXPECT_EQ(shown.low, 0);
    EXPECT_EQ(shown.high, 50);
}

TEST(PageSeries, NothingIsShownBeforeTheHeader) {
    PageSeries series;
    series.seriesRow(std::vector<std::int32_t>{1, 0, 3100});
    EXPECT_EQ(series.shown().columns, 0);
    EXPECT_EQ(series.shown().count, 0);
    series.seriesHeader("setup,generation,sunlight");
    EXPECT_EQ(series.shown().columns, 3);
    // The early row is dropped, not held back until the header comes.
    EXPECT_EQ(series.shown().count, 0);
}

// The header says how many columns there are: a longer row has the rest
// left out, a shorter one 0 for what it lacks.
TEST(PageSeries, ARowOfAnotherLengthIsFittedToTheHeader) {
    PageSeries series;
    series.seriesHeader("setup,generation,sunlight");
    showRows(series, {{1, 0, 3100, 77}, {1, 1}});
    // The last number of each point is x: 77 is gone from the first, and the second reads 1, 1, a
    // filled-in 0, then x 1.
    EXPECT_EQ(chartPoints(series), (Rows{{1, 0, 3100, 0}, {1, 1, 0, 1}}));
    EXPECT_EQ(latest(series), (std::vector<std::int32_t>{1, 1, 0}));
    EXPECT_EQ(series.shown().high, 3100);
}

// Past kChartPoints rows the chart keeps every other one: rows 0, 2, 4, ...;
// past twice that, every fourth.
TEST(PageSeries, ALongSeriesIsThinnedToEveryOtherRowEachTimeTheChartIsFull) {
    PageSeries series;
    series.seriesHeader("setup,generation,sunlight");
    const std::int32_t rows = 2 * PageSeries::kChartPoints + 4465;
    for (std::int32_t row = 0; row < rows; ++row) {
        series.seriesRow(std::vector<std::int32_t>{1, row % 1000, row});
    }
    const Rows points = chartPoints(series);
    // Rounded up because row 0 is kept: 9 rows would leave rows 0, 4 and 8, and (9 + 3) / 4 is 3.
    ASSERT_EQ(points.size(), static_cast<std::size_t>((rows + 3) / 4));
    for (std::size_t point = 0; point < points.size(); ++point) {
        const auto row = static_cast<std::int32_t>(4 * point);
        // x equals the row number, since row % 1000 differs from the row before even where 999
        // turns to 0.
        ASSERT_EQ(points[point], (std::vector<std::int32_t>{1, row % 1000, row, row})) << "point " << point;
    }
    EXPECT_EQ(series.shown().steps, rows - 1);
    EXPECT_EQ(series.shown().high, rows - 1);
}

}  // namespace
}  // namespace foodweb
