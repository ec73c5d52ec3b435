// SPDX-License-Identifier: GPL-3.0-or-later
// Axis-label texts for the two axis ends.

#include "format/axislabels.h"

#include <cstddef>
#include <string>

#include "format/formats.h"

namespace platograph {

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

}  // namespace platograph
