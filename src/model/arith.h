// Checked arithmetic: the faults that floating point and integer arithmetic
// leave silent in C++ (division by zero, overflow, invalid operation, a pixel
// coordinate out of range) become ArithmeticError with the message the user sees.
#pragma once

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

// a / b; b == 0 raises "Floating point division by zero" (0/0: invalid operation),
// a non-finite quotient raises overflow or invalid operation.
double CheckedDivide(double a, double b);

// Returns v when finite; NaN raises invalid operation, an infinity overflow.
double CheckFinite(double v);

// Rounds to the nearest integer, halves to the even neighbour; a value that is
// not finite or does not fit a signed 32-bit integer raises ArithmeticError.
std::int32_t RoundPixel(double v);

// 32-bit integer arithmetic that raises "Integer overflow" instead of wrapping.
std::int32_t CheckedAdd(std::int32_t a, std::int32_t b);
std::int32_t CheckedSub(std::int32_t a, std::int32_t b);
std::int32_t CheckedMul(std::int32_t a, std::int32_t b);

}  // namespace platograph
