// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/arith.h"

#include <cmath>
#include <limits>

namespace platograph {

void RaiseNonFinite(double v) { throw ArithmeticError(std::isnan(v) ? kInvalidOperation : kOverflow); }

void RaiseZeroDivisor(double dividend) {
    // 0/0 (and NaN/0) is an invalid operation, anything else over 0 a division by zero
    throw ArithmeticError(dividend == 0.0 || std::isnan(dividend) ? kInvalidOperation : kDivisionByZero);
}

std::int32_t RoundPixelChecked(double v) {
    if (!std::isfinite(v)) throw ArithmeticError(kCoordinateOutOfRange);
    const double r = std::nearbyint(v);  // default rounding mode: halves to even
    if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        throw ArithmeticError(kCoordinateOutOfRange);
    return static_cast<std::int32_t>(r);
}

std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_add_overflow(a, b, &r)) throw ArithmeticError(kIntegerOverflow);
    return r;
}

std::int32_t CheckedSub(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_sub_overflow(a, b, &r)) throw ArithmeticError(kIntegerOverflow);
    return r;
}

std::int32_t CheckedMul(std::int32_t a, std::int32_t b) {
    std::int32_t r;
    if (__builtin_mul_overflow(a, b, &r)) throw ArithmeticError(kIntegerOverflow);
    return r;
}

}  // namespace platograph
