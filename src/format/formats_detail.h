// SPDX-License-Identifier: GPL-3.0-or-later
// Internals of the number formatting, open to its tests.
#pragma once

#include <string>
#include <string_view>

namespace platograph::detail {

// FormatPattern without its fast rounding: every value rounded on its
// 18-digit decimal expansion.
std::string FormatPatternExact(std::string_view pattern, long double value);

}  // namespace platograph::detail
