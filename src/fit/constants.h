// The model's seven constants as a table: name, unit, where each lives in a
// TubeModel, and the bounds a fit keeps it in. The bounds are wide enough for
// measured 6H30s, which land far from the typical tube in two of them
// (DiodeRatio 2.5 to 5 against 960, MuExponent 0.06 to 0.4 against 0.001).
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "model/tubemath.h"

namespace platograph {

struct ModelConstant {
    const char* Name;           // as in TubeModel
    const char* Unit;           // "-" for a pure number
    double TubeModel::*Member;
    double Lower, Upper;        // the fit's bounds, both positive: the fit works on their logarithms
};

inline constexpr std::array<ModelConstant, 7> kModelConstants = {{
    {"MuExponent", "-", &TubeModel::MuExponent, 1e-5, 1.0},
    {"ExponentVolts", "V", &TubeModel::ExponentVolts, 1.0, 500.0},
    {"DecadeVolts", "V", &TubeModel::DecadeVolts, 0.5, 100.0},
    {"DiodeRatio", "-", &TubeModel::DiodeRatio, 0.3, 1e5},
    {"MuBase", "-", &TubeModel::MuBase, 2.0, 200.0},
    {"CurrentScale", "-", &TubeModel::CurrentScale, 1e-8, 1.0},
    {"LawExponent", "-", &TubeModel::LawExponent, 0.5, 4.0},
}};

// The constant of that name, or none.
std::optional<ModelConstant> FindModelConstant(std::string_view name);

// True when every constant of the model lies within its bounds.
bool WithinBounds(const TubeModel& model);

}  // namespace platograph
