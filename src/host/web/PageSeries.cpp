/*
 * Turns rows of numbers into a chart of bounded size, read through plain pointers. The header
 * sizes both buffers; rows only overwrite them, so the pointers in shown_ hold until the next
 * header. Rows before any header are dropped.
 */
#include "host/web/PageSeries.h"

#include <algorithm>

namespace foodweb {

void PageSeries::seriesHeader(std::string_view header) {
    header_ = header;
    const auto columns = static_cast<std::size_t>(std::count(header_.begin(), header_.end(), ',') + 1);
    latest_.assign(columns, 0);
    latest_[0] = -1;  // no setup yet: the first row starts one
    points_.assign(static_cast<std::size_t>(kChartPoints) * (columns + 1), 0);
    shown_ = Shown{};
    shown_.columns = static_cast<std::int32_t>(columns);
    shown_.header = header_.data();
    shown_.headerLength = static_cast<std::int32_t>(header_.size());
    shown_.points = points_.data();
    shown_.latest = latest_.data();
    stride_ = 1;
    untilPoint_ = 1;
}

void PageSeries::seriesRow(std::span<const std::int32_t> row) {
    // Plain loops over a handful of columns: a row comes every generation.
    const std::size_t columns = latest_.size();
    if (columns == 0) {
        return;
    }
    const std::size_t given = std::min(row.size(), columns);
    std::int32_t* latest = latest_.data();
    const std::int32_t setup = given > 0 ? row[0] : 0;
    // Old points stay in the buffer, but a count of 0 hides them.
    if (setup != latest[0]) {
        shown_.count = 0;
        shown_.steps = 0;
        shown_.low = 0;
        shown_.high = 1;
        stride_ = 1;
        // The countdown of 1 makes a setup's first row a point, at x 0.
        untilPoint_ = 1;
    } else if (given > 1 && row[1] != latest[1]) {
        // Any change of generation adds one, so a wrap to 0 still moves x forward.
        ++shown_.steps;
    }
    for (std::size_t column = 0; column < columns; ++column) {
        latest[column] = column < given ? row[column] : 0;
    }
    // Columns 0 and 1, setup and generation, stay out of the range.
    for (std::size_t column = 2; column < columns; ++column) {
        shown_.low = std::min(shown_.low, latest[column]);
        shown_.high = std::max(shown_.high, latest[column]);
    }
    if (--untilPoint_ == 0) {
        keepPoint();
        // Read after keepPoint(), which may just have doubled the stride.
        untilPoint_ = stride_;
    }
}

void PageSeries::keepPoint() {
    const std::size_t columns = latest_.size();
    const std::size_t width = columns + 1;
    // With rows 0 to 65535 held, row 65536 leaves 0, 2, ... 65534 and lands at index 32768, still
    // two rows apart.
    if (shown_.count == kChartPoints) {
        for (std::size_t point = 0; point < static_cast<std::size_t>(kChartPoints) / 2; ++point) {
            std::copy_n(points_.begin() + static_cast<std::ptrdiff_t>(2 * point * width), width,
                        points_.begin() + static_cast<std::ptrdiff_t>(point * width));
        }
        shown_.count /= 2;
        stride_ *= 2;
    }
    std::int32_t* point = points_.data() + static_cast<std::size_t>(shown_.count) * width;
    for (std::size_t column = 0; column < columns; ++column) {
        point[column] = latest_[column];
    }
    point[columns] = shown_.steps;
    ++shown_.count;
}

}  // namespace foodweb
