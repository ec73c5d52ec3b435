// Axis-label texts for the two axis ends and the placement of the inner labels
// on the major grid lines.

#include "format/axislabels.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "format/formats.h"
#include "model/arith.h"

namespace platograph {

namespace {

// n / d for d > 0, rounded to the nearest integer with halves to the even one.
std::int32_t RoundDivide(std::int32_t n, std::int32_t d) {
    const std::int64_t num = n;
    std::int64_t q = num / d;
    std::int64_t r = num % d;
    if (r < 0) {  // floor division, so that 0 <= r < d
        r += d;
        q -= 1;
    }
    if (2 * r > d || (2 * r == d && (q % 2 != 0))) {
        q += 1;
    }
    // With d >= 2 the quotient always fits; only d == 1 with INT32_MIN could not.
    if (q > INT32_MAX || q < INT32_MIN) {
        throw ArithmeticError(kIntegerOverflow);
    }
    return static_cast<std::int32_t>(q);
}

}  // namespace

std::array<std::string, 10> VoltageLabelTexts(double endV) {
    // Label k shows k tenths of the axis end; the product with the decimal
    // fraction is rounded once, to a double, before formatting.
    static constexpr long double kTenths[9] = {0.1L, 0.2L, 0.3L, 0.4L, 0.5L,
                                               0.6L, 0.7L, 0.8L, 0.9L};
    std::array<std::string, 10> texts;
    texts[9] = FormatVolts(endV);
    for (int k = 9; k >= 1; --k) {
        const double v = static_cast<double>(static_cast<long double>(endV) * kTenths[k - 1]);
        texts[static_cast<std::size_t>(k - 1)] = FormatVolts(v);
    }
    return texts;
}

std::array<std::string, 5> CurrentLabelTexts(double endImA) {
    // The axis end in amperes and its 80, 60, 40 and 20 percent. The 60 percent
    // divisor is the three-decimal 1666.666, a hair above 5000/3.
    static constexpr long double kDivisors[5] = {5000.0L, 2500.0L, 1666.666L, 1250.0L, 1000.0L};
    std::array<std::string, 5> texts;
    for (int k = 5; k >= 1; --k) {
        const double a = static_cast<double>(static_cast<long double>(endImA) / kDivisors[k - 1]);
        texts[static_cast<std::size_t>(k - 1)] = FormatAmps(a);
    }
    return texts;
}

AxisLabelPlacement PlaceAxisLabels(std::int32_t plotLeft, std::int32_t plotTop,
                                   std::int32_t plotWidth, std::int32_t plotHeight,
                                   std::int32_t lbl4IHeight, std::int32_t lbl1VWidth) {
    AxisLabelPlacement placement{};

    // The step between major grid lines is rounded once and then multiplied.
    const std::int32_t a = RoundDivide(plotHeight, 5);
    const std::int32_t h = RoundDivide(lbl4IHeight, 2);
    for (std::int32_t k = 1; k <= 4; ++k) {
        // Lbl4I sits one step below the top, Lbl1I four steps.
        const std::int32_t steps = 5 - k;
        placement.currentTops[static_cast<std::size_t>(k - 1)] =
            CheckedSub(CheckedAdd(plotTop, CheckedMul(steps, a)), h);
    }

    const std::int32_t b = RoundDivide(plotWidth, 10);
    const std::int32_t w = RoundDivide(lbl1VWidth, 2);
    for (std::int32_t k = 1; k <= 9; ++k) {
        placement.voltageLefts[static_cast<std::size_t>(k - 1)] =
            CheckedSub(CheckedAdd(plotLeft, CheckedMul(k, b)), w);
    }
    return placement;
}

}  // namespace platograph
