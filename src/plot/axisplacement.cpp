// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/axisplacement.h"

#include <cstdint>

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
