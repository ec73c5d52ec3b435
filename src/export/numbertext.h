// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers as text for files other programs read: the shortest decimal form
// that reads back as the same double, with '.' as the decimal point whatever
// the locale.
#pragma once

#include <string>

namespace platograph {

// The shortest text that parses back to exactly `value` (std::to_chars);
// -0 is written as "0". A NaN or an infinity raises ArithmeticError.
std::string ShortestDouble(double value);

}  // namespace platograph
