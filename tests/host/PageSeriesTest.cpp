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
    return {shown.latest, shown.latest + shown.columns};
}

constexpr std::string_view kHeader = "setup,generation,sunlight,Grass,Fox\n";

TEST(PageSeries, ReadsTheHeaderAndEveryRowWithItsStepsAndTheRangeHoweverTheBytesAreCut) {
    const std::string csv = std::string(kHeader) +
                            "1,0,3100,3000,4\n"
                            "1,1,3100,2990,-7\n"
                            "1,1,3100,2980,5\n"   // the rate editor plots the same generation again
                            "1,0,3100,2970,6\n";  // the graph's wrap: the generation back to 0
    const Rows expected = {{1, 0, 3100, 3000, 4, 0},
                           {1, 1, 3100, 2990, -7, 1},
                           {1, 1, 3100, 2980, 5, 1},
                           {1, 0, 3100, 2970, 6, 2}};
    for (const std::size_t piece : {csv.size(), std::size_t{1}, std::size_t{7}}) {
        PageSeries series;
        for (std::size_t at = 0; at < csv.size(); at += piece) {
            series.read(std::string_view(csv).substr(at, piece));
        }
        const PageSeries::Shown& shown = series.shown();
        EXPECT_EQ(std::string(shown.header, static_cast<std::size_t>(shown.headerLength)),
                  kHeader.substr(0, kHeader.size() - 1));
        EXPECT_EQ(shown.columns, 5);
        EXPECT_EQ(chartPoints(series), expected) << "in pieces of " << piece;
        EXPECT_EQ(latest(series), (std::vector<std::int32_t>{1, 0, 3100, 2970, 6}));
        EXPECT_EQ(shown.steps, 2);
        EXPECT_EQ(shown.low, -7);
        EXPECT_EQ(shown.high, 3100);
    }
}

TEST(PageSeries, ANewSetupStartsTheChartAndTheRangeAfresh) {
    PageSeries series;
    series.read(std::string(kHeader) + "1,0,3100,3000,4\n1,1,3100,2990,-7\n2,0,50,20,10\n");
    const PageSeries::Shown& shown = series.shown();
    EXPECT_EQ(chartPoints(series), (Rows{{2, 0, 50, 20, 10, 0}}));
    EXPECT_EQ(shown.steps, 0);
    EXPECT_EQ(shown.low, 0);
    EXPECT_EQ(shown.high, 50);
}

TEST(PageSeries, NothingIsShownBeforeTheHeaderIsWhole) {
    PageSeries series;
    series.read("setup,generation,sun");
    EXPECT_EQ(series.shown().columns, 0);
    EXPECT_EQ(series.shown().count, 0);
    series.read("light\n");
    EXPECT_EQ(series.shown().columns, 3);
    EXPECT_EQ(series.shown().count, 0);
}

// Past kChartPoints rows the chart keeps every other one: rows 0, 2, 4, ...
TEST(PageSeries, ALongSeriesIsThinnedToEveryOtherRow) {
    PageSeries series;
    std::string csv = "setup,generation,sunlight\n";
    const std::int32_t rows = PageSeries::kChartPoints + 4465;
    for (std::int32_t row = 0; row < rows; ++row) {
        csv += "1," + std::to_string(row % 1000) + "," + std::to_string(row) + "\n";
    }
    series.read(csv);
    const Rows points = chartPoints(series);
    ASSERT_EQ(points.size(), static_cast<std::size_t>((rows + 1) / 2));
    for (std::size_t point = 0; point < points.size(); ++point) {
        const auto row = static_cast<std::int32_t>(2 * point);
        ASSERT_EQ(points[point], (std::vector<std::int32_t>{1, row % 1000, row, row})) << "point " << point;
    }
    EXPECT_EQ(series.shown().steps, rows - 1);
    EXPECT_EQ(series.shown().high, rows - 1);
}

}  // namespace
}  // namespace foodweb
