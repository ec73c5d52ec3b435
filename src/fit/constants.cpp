// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/constants.h"

namespace platograph {

// Both functions scan the one constants table, matching names exactly or reading each model field
// through its member pointer.
std::optional<ModelConstant> FindModelConstant(std::string_view name) {
    for (const ModelConstant& c : kModelConstants)
        if (name == c.Name) return c;
    return std::nullopt;
}

bool WithinBounds(const TubeModel& model) {
    for (const ModelConstant& c : kModelConstants) {
        const double v = model.*c.Member;
        // Negating the range test makes a NaN, which fails both comparisons, count as out of
        // bounds.
        if (!(v >= c.Lower && v <= c.Upper)) return false;
    }
    return true;
}

}  // namespace platograph
