#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "console/Numbers.h"
#include "console/RuntimeFailure.h"

namespace foodweb {
namespace {

struct RoundCase {
    double value;
    std::int16_t expected;
};

TEST(RoundToInteger, RoundsToNearestWithHalvesToEven) {
    const RoundCase cases[] = {
        {2.5, 2},       {3.5, 4},          {-2.5, -2},      {-3.5, -4},       {0.5, 0},
        {1.5, 2},       {2.4999, 2},       {2.5001, 3},     {378.5, 378},     {379.5, 380},
        {-0.4, 0},      {32767.0, 32767},  {32767.49, 32767}, {-32768.5, -32768}, {-32768.0, -32768},
        {375 + 17500.0 / 5000, 378}, {376 + 17500.0 / 5000, 380},
        // The doubles next to the halves, and a fraction of the last bit.
        {0.49999999999999994, 0}, {-0.49999999999999994, 0}, {2.5000000000000004, 3}, {-2.5000000000000004, -3},
        {1e-300, 0}, {-32768.49999999999, -32768},
    };
    for (const RoundCase& c : cases) {
        EXPECT_EQ(roundToInteger(c.value), c.expected) << c.value;
    }
}

TEST(RoundToInteger, OutOfRangeIsOverflow) {
    for (const double value : {32767.5, 32768.0, -32768.51, -32769.0, 65535.9, -65536.0, 1e300, -1e300,
                               std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN()}) {
        try {
            roundToInteger(value);
            ADD_FAILURE() << "no failure for " << value;
        } catch (const RuntimeFailure& failure) {
            EXPECT_EQ(failure.number(), static_cast<int>(FailureNumber::Overflow)) << value;
        }
    }
}

TEST(FromSingle, GivesTheSinglePrecisionValue) {
    // The divisors are powers of two, so the expected values are exact; 0.32 as a double would
    // differ.
    EXPECT_EQ(fromSingle(0.32f), 5368709.0 / 16777216.0);
    EXPECT_EQ(fromSingle(0.02f), 5368709.0 / 268435456.0);
}

// roundToInteger's result, or nullopt for its Overflow; the same for
// roundQuotient.
template <typename Round>
std::optional<std::int16_t> roundedOrOverflow(Round round) {
    try {
        return round();
    } catch (const RuntimeFailure& failure) {
        EXPECT_EQ(failure.number(), static_cast<int>(FailureNumber::Overflow));
        return std::nullopt;
    }
}

// The generation step and the graph (d a power of two) compute
// c + a * b / d in integers: for 16-bit operands it must round as the
// double expression does, halves and overflow included. Random operands of
// every size (most products far out of range, so small ones too), and the
// halves either side of zero and of the limits.
TEST(RoundQuotient, RoundsAsTheDoubleSumOfAnIntegerAndAQuotient) {
    std::uint32_t seed = 20270102;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const auto check = [](std::int64_t c, std::int64_t a, std::int64_t b, std::int64_t d) {
        const auto expected = roundedOrOverflow(
            [&] { return roundToInteger(static_cast<double>(c) + static_cast<double>(a) * b / static_cast<double>(d)); });
        const auto actual = roundedOrOverflow([&] { return roundQuotient(c * d + a * b, d); });
        ASSERT_EQ(actual, expected) << c << " + " << a << " x " << b << " / " << d;
    };
    for (const std::int64_t d : {std::int64_t{2}, std::int64_t{10}, std::int64_t{20}, std::int64_t{5000},
                                 std::int64_t{1} << 24, std::int64_t{1} << 28}) {
        for (int i = 0; i < 50000; ++i) {
            const std::int64_t span = std::int64_t{1} << (next() % 16);
            const auto operand = [&](std::int64_t range) {
                return static_cast<std::int64_t>(next() % static_cast<std::uint32_t>(2 * range + 1)) - range;
            };
            check(operand(32767), operand(32767), operand(span), d);
        }
        for (const std::int64_t c : {0, 1, -1, 32767, -32768, 32766, -32767}) {
            for (const std::int64_t half : {d / 2, -d / 2, d + d / 2, -d - d / 2}) {
                check(c, half, 1, d);
            }
        }
    }
}

TEST(NumberText, BlankOrMinusThenDigits) {
    const std::pair<std::int16_t, const char*> cases[] = {
        {0, " 0"}, {7, " 7"}, {3100, " 3100"}, {-1, "-1"}, {-10, "-10"},
        {32767, " 32767"}, {-32768, "-32768"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(NumberText(value), text);
    }
}

TEST(WrappingArithmetic, WrapsAtSixteenBits) {
    // 32770 - 65536 is -32766; below, -32769 + 65536 is 32767.
    EXPECT_EQ(wrappingAdd(32760, 10), -32766);
    EXPECT_EQ(wrappingSubtract(-32768, 1), 32767);
    EXPECT_EQ(wrappingMultiply(300, 300), static_cast<std::int16_t>(90000 - 65536));
    EXPECT_EQ(wrappingMultiply(100, 3), 300);
    EXPECT_EQ(wrap16(65536 + 5), 5);
}

}  // namespace
}  // namespace foodweb
