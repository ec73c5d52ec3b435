// SPDX-License-Identifier: GPL-3.0-or-later
// The tube model on arbitrary doubles, for the typical tube and for the
// corner tubes (each constant on one of its bounds). An ArithmeticError is an
// allowed answer; a value that is not finite, another exception, a sanitizer
// report or a search that does not end within its bound of evaluations are
// failures.
#include <cmath>
#include <cstdint>
#include <exception>

#include "fuzz_common.h"
#include "model/gridsearch.h"
#include "model/tube.h"
#include "model/tubemath.h"

using namespace platograph;
using platograph::fuzz::Fail;

namespace {

// Half the values as raw bits (NaN, infinities, denormals, huge), half as
// hundredths of a volt or ampere so the search and the thresholds get hit.
double TakeValue(fuzz::Reader& in, bool raw, double scale) {
    if (raw) return in.Take<double>();
    return static_cast<double>(in.Take<std::int32_t>()) * scale;
}

template <typename F>
void Guarded(F f, const char* what, bool mayRaise) {
    try {
        const double r = f();
        if (!std::isfinite(r)) Fail("result not finite without an error", what);
    } catch (const ArithmeticError&) {
        if (!mayRaise) Fail("ArithmeticError where the model has none", what);
    } catch (const std::exception& e) {
        Fail(what, e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const auto flags = in.Take<std::uint8_t>();
    const double eg = TakeValue(in, flags & 1, 0.01);
    const double ep = TakeValue(in, flags & 2, 0.01);
    const double ip = TakeValue(in, flags & 4, 0.00001);
    const double rp = TakeValue(in, flags & 8, 1.0);
    const double previous = TakeValue(in, flags & 16, 0.00001);
    // flag 32: a corner tube, bit k of the next byte putting constant k on its upper bound
    const bool corner = (flags & 32) != 0;
    TubeModel model;
    if (corner) {
        const auto bits = in.Take<std::uint8_t>();
        for (std::size_t k = 0; k < kTubeConstants.size(); ++k)
            model.*kTubeConstants[k].Member = (bits >> k) & 1 ? kTubeConstants[k].Upper : kTubeConstants[k].Lower;
    }

    // For plate voltages 0..2000 V and any finite grid voltage the typical
    // model has no fault.
    const bool inRange = !corner && std::isfinite(eg) && ep >= 0 && ep <= 2000;
    Guarded([&] { return PlateCurrent(eg, ep, model); }, "PlateCurrent", !inRange);
    Guarded([&] { return PlateVoltage(eg, ip, model); }, "PlateVoltage", true);
    // SearchCurrent hands back the previous current unchanged where it skips.
    if (std::isfinite(previous))
        Guarded([&] { return SearchCurrent(eg, ep, previous, model); }, "SearchCurrent", true);
    Guarded([&] { return SignedPower(eg, ep); }, "SignedPower", true);
    Guarded([&] { return Parallel(eg, ep); }, "Parallel", true);

    // The search never raises; from a finite start it returns a finite grid
    // voltage, after about 4050 evaluations at most (kSearchStartLimitV).
    try {
        const GridSearch search = SearchGridVoltage(ip, ep, rp, model);
        const double result = search.Eg;
        if (result != GridVoltage(ip, ep, rp, model)) Fail("GridVoltage differs from its search");
        if (search.Evaluations > 4100) Fail("a search beyond its bound of evaluations");
        const double start = -(ep - rp * ip) / model.MuBase;
        if (std::isfinite(start) && !std::isfinite(result)) Fail("GridVoltage not finite");
    } catch (const std::exception& e) {
        Fail("GridVoltage raised", e.what());
    }
    return 0;
}
