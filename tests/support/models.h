// SPDX-License-Identifier: GPL-3.0-or-later
// Tube models for the tests: the default constants with one changed, one
// table of edge-case models that the model's fast paths and the SPICE export
// must both get right, and the path of a measured fixture file. Header only
// and pure C++: the model's tests link no Qt.
#pragma once

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/tubemath.h"

namespace platograph::testing {

// The default constants with one of them set to value.
inline TubeModel With(double TubeModel::*field, double value) {
    TubeModel m;
    m.*field = value;
    return m;
}

struct NamedModel {
    const char* name;  // a test name: letters, digits and underscores
    TubeModel model;
    // The plate current overflows or faults over most of the plate curves'
    // range: a check that compares results where there are any finds too few.
    bool mostlyFaults = false;
};

inline void PrintTo(const NamedModel& m, std::ostream* os) { *os << m.name; }

// Constants that reach each rule of the formula and each fault: the zero
// exponent rule, no amplification, the positive-grid limit, divisions by zero,
// overflow, constants that need all 17 digits.
inline const std::vector<NamedModel>& EdgeCaseModels() {
    static const std::vector<NamedModel> models = [] {
        TubeModel noAmplification;  // no amplification beyond 1 V
        noAmplification.MuExponent = 0.5;
        noAmplification.MuBase = 1.0;
        TubeModel seventeenDigits;
        seventeenDigits.CurrentScale = 0.1 + 0.2;  // 0.30000000000000004
        seventeenDigits.DecadeVolts = 5.84 * (1 + 1e-15);
        return std::vector<NamedModel>{
            {"default", TubeModel{}},
            {"no_mu_exponent", With(&TubeModel::MuExponent, 0.0)},
            {"zero_mu_base", With(&TubeModel::MuBase, 0.0)},
            {"negative_mu_base", With(&TubeModel::MuBase, -13.0)},
            {"zero_exponent_volts", With(&TubeModel::ExponentVolts, 0.0), true},
            {"positive_grid_limit_at_2_68_V", With(&TubeModel::ExponentVolts, 2.0)},
            {"no_amplification_beyond_1_V", noAmplification},
            {"tiny_decade", With(&TubeModel::DecadeVolts, 1e-3), true},
            {"zero_decade", With(&TubeModel::DecadeVolts, 0.0), true},
            {"digits_that_need_17_places", seventeenDigits},
            {"huge_scale", With(&TubeModel::CurrentScale, 1e300), true},
            {"huge_diode", With(&TubeModel::DiodeRatio, 1e308), true},
        };
    }();
    return models;
}

// The edge-case model of that name; a name not in the table throws.
inline const TubeModel& EdgeCaseModel(const std::string& name) {
    for (const NamedModel& m : EdgeCaseModels())
        if (name == m.name) return m.model;
    throw std::out_of_range("no edge-case model " + name);
}

#ifdef MEASURE_FIXTURES
// A measured sample of tests/measure/fixtures.
// (Appended in place: GCC 12 warns of a false -Warray-bounds on the string
// concatenation for some lengths of the folder's path.)
inline std::string Fixture(const char* name) {
    std::string path = MEASURE_FIXTURES;
    path += '/';
    path += name;
    return path;
}
#endif

}  // namespace platograph::testing
