// SPDX-License-Identifier: GPL-3.0-or-later
// The model's seven constants as the fit sees them: the tube's own table
// (model/tube.h: name, unit, where each lives in a TubeModel, and the bounds a
// fit keeps it in, both above 0 so that the fit works on their logarithms).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "model/tube.h"

namespace platograph {

using ModelConstant = TubeConstant;
inline constexpr const std::array<TubeConstant, 7>& kModelConstants = kTubeConstants;

// The constant of that name, or none.
std::optional<ModelConstant> FindModelConstant(std::string_view name);

// True when every constant of the model lies within its bounds.
bool WithinBounds(const TubeModel& model);

}  // namespace platograph
