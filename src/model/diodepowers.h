// SPDX-License-Identifier: GPL-3.0-or-later
// The diode term's power law DiodePower(v) at the whole volts 0, 1, ... that
// the plate curves walk: it depends on the plate voltage and LawExponent only,
// so every curve of every redraw reads it from one table, worked out once per
// exponent (on the work pool) and kept for the life of the program.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/tubemath.h"

namespace platograph {

// The most volts the table covers without growing (End V's bound).
inline constexpr std::int32_t kDiodeTableVolts = 5000;

class DiodePowerTable {
public:
    // The table of model's LawExponent covering at least 0..lastVolt (V); thread safe.
    static std::shared_ptr<const DiodePowerTable> For(const TubeModel& model, std::int32_t lastVolt);

    // DiodePower(v, model), unchecked, for 0 <= v <= LastVolt().
    double At(std::int32_t v) const { return powers_[static_cast<std::size_t>(v)]; }
    std::int32_t LastVolt() const { return static_cast<std::int32_t>(powers_.size()) - 1; }

    DiodePowerTable(const TubeModel& model, std::int32_t lastVolt);

private:
    double exponent_;
    std::vector<double> powers_;
};

}  // namespace platograph
