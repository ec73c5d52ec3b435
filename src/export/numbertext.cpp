// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/numbertext.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "model/arith.h"

namespace platograph {

// Refuses non-finite values first, because std::to_chars would write them as inf or nan.
std::string ShortestDouble(double value) {
    CheckFinite(value);
    // Also catches -0.0, which compares equal to 0.0 and would otherwise be written as -0.
    if (value == 0.0) return "0";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc{}) throw ArithmeticError(kInvalidOperation);  // cannot happen for 64 bytes
    return std::string(buffer, result.ptr);
}

}  // namespace platograph
