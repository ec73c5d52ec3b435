// SPDX-License-Identifier: GPL-3.0-or-later
// Checked arithmetic: the faults that floating point and integer arithmetic
// leave silent in C++ (division by zero, overflow, invalid operation, a pixel
// coordinate out of range) become ArithmeticError with the message the user
// sees. Each rule is written here once.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace platograph {

class ArithmeticError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDivisionByZero = "Floating point division by zero";
inline constexpr const char* kOverflow = "Floating point overflow";
inline constexpr const char* kInvalidOperation = "Invalid floating point operation";
inline constexpr const char* kIntegerOverflow = "Integer overflow";
inline constexpr const char* kCoordinateOutOfRange = "Pixel coordinate out of range";

// The checks run tens of thousands of times per redraw: they are plain
// compares inline, and only the throws live out of line.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseNonFinite(double v);
[[noreturn, gnu::cold, gnu::noinline]] void RaiseZeroDivisor(double dividend);

// Returns v when finite; NaN raises invalid operation, an infinity overflow.
inline double CheckFinite(double v) {
    if (!std::isfinite(v)) [[unlikely]]
        RaiseNonFinite(v);
    return v;
}

// a / b; b == 0 raises "Floating point division by zero" (0/0: invalid operation),
// a non-finite quotient raises overflow or invalid operation.
inline double CheckedDivide(double a, double b) {
    if (b == 0.0) [[unlikely]]
        RaiseZeroDivisor(a);
    return CheckFinite(a / b);
}

// SignedPower without its check: a result out of range is returned as it is
// (an infinity or NaN), for a caller that works a power out ahead of its use
// and checks it where SignedPower would have been called.
inline double SignedPowerUnchecked(double base, double exponent) {
    if (exponent == 0.0) return 1.0;
    if (base == 0.0) return 0.0;  // -0.0 compares equal too
    if (base > 0.0) return std::pow(base, exponent);
    return -std::pow(-base, exponent);
}

// A power that extends to negative bases as an odd function; x^0 is 1, 0^e
// (also -0) is 0. A result out of range raises overflow.
inline double SignedPower(double base, double exponent) { return CheckFinite(SignedPowerUnchecked(base, exponent)); }

// SignedPower(x, e) from the already computed SignedPower(|x|, e): the odd
// extension needs no second pow.
inline double OddPowerFromMagnitude(double magnitudePower, double x, double exponent) {
    if (exponent == 0.0) return 1.0;
    return x < 0.0 ? -magnitudePower : magnitudePower;
}

// Rounds to the nearest integer, halves to the even neighbour; a value that is
// not finite or does not fit a signed 32-bit integer raises ArithmeticError.
std::int32_t RoundPixelChecked(double v);
// Inline for the redraw's points: well inside the range (NaN is not), adding
// and taking away 1.5 * 2^52 rounds as the default rounding mode does, halves
// to even; anything else takes the full check.
inline std::int32_t RoundPixel(double v) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    if (v > -1e9 && v < 1e9) {
        const double shifted = v + kShift;  // IEEE arithmetic: not reassociated away (no -ffast-math)
        return static_cast<std::int32_t>(shifted - kShift);
    }
    return RoundPixelChecked(v);
}

// 32-bit integer arithmetic that raises "Integer overflow" instead of wrapping.
std::int32_t CheckedAdd(std::int32_t a, std::int32_t b);
std::int32_t CheckedSub(std::int32_t a, std::int32_t b);
std::int32_t CheckedMul(std::int32_t a, std::int32_t b);

}  // namespace platograph
