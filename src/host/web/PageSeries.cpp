#include "host/web/PageSeries.h"

#include <algorithm>

namespace foodweb {

void PageSeries::read(std::string_view bytes) {
    std::size_t at = 0;
    while (shown_.columns == 0 && at < bytes.size()) {
        const char byte = bytes[at++];
        if (byte == '\n') {
            startRows();
        } else {
            header_ += byte;
        }
    }
    for (; at < bytes.size(); ++at) {
        const char byte = bytes[at];
        if (byte == '-') {
            negative_ = true;
        } else if (byte != ',' && byte != '\n') {
            number_ = number_ * 10 + (byte - '0');
        } else {
            // A row with more fields than the header has none of them kept.
            if (column_ < row_.size()) {
                row_[column_] = negative_ ? -number_ : number_;
            }
            ++column_;
            number_ = 0;
            negative_ = false;
            if (byte == '\n') {
                takeRow();
                column_ = 0;
            }
        }
    }
}

void PageSeries::startRows() {
    const auto columns = static_cast<std::size_t>(std::count(header_.begin(), header_.end(), ',') + 1);
    row_.assign(columns, 0);
    latest_.assign(columns, 0);
    latest_[0] = -1;  // no setup yet: the first row starts one
    points_.assign(static_cast<std::size_t>(kChartPoints) * (columns + 1), 0);
    shown_.columns = static_cast<std::int32_t>(columns);
    shown_.header = header_.data();
    shown_.headerLength = static_cast<std::int32_t>(header_.size());
    shown_.points = points_.data();
    shown_.latest = latest_.data();
}

void PageSeries::takeRow() {
    if (row_[0] != latest_[0]) {
        shown_.count = 0;
        shown_.steps = 0;
        shown_.low = 0;
        shown_.high = 1;
        stride_ = 1;
        seen_ = 0;
    } else if (row_.size() > 1 && row_[1] != latest_[1]) {
        ++shown_.steps;
    }
    for (std::size_t column = 2; column < row_.size(); ++column) {
        shown_.low = std::min(shown_.low, row_[column]);
        shown_.high = std::max(shown_.high, row_[column]);
    }
    const std::size_t width = row_.size() + 1;
    if (seen_ % stride_ == 0) {
        if (shown_.count == kChartPoints) {
            for (std::size_t point = 0; point < static_cast<std::size_t>(kChartPoints) / 2; ++point) {
                std::copy_n(points_.begin() + static_cast<std::ptrdiff_t>(2 * point * width), width,
                            points_.begin() + static_cast<std::ptrdiff_t>(point * width));
            }
            shown_.count /= 2;
            stride_ *= 2;
        }
        const auto point = points_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(shown_.count) * width);
        std::copy(row_.begin(), row_.end(), point);
        point[static_cast<std::ptrdiff_t>(row_.size())] = shown_.steps;
        ++shown_.count;
    }
    ++seen_;
    row_.swap(latest_);
    shown_.latest = latest_.data();
}

}  // namespace foodweb
