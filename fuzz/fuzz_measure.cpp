// SPDX-License-Identifier: GPL-3.0-or-later
// The measurement readers on arbitrary bytes: each text either reads into
// points with finite numbers and real line numbers or raises MeasureError
// naming the file; a sample that reads is then fitted (a few iterations per
// start), which either reports finite figures and a tube the tube reader
// takes back, or raises FitError. The same bytes as a tube file either give
// a tube within the bounds that writes and reads back the same, or raise
// TubeFileError.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "fit/constants.h"
#include "fit/fit.h"
#include "fit/tubefile.h"
#include "fuzz_common.h"
#include "measure/sample.h"

using namespace platograph;
using platograph::fuzz::Fail;

namespace {

void TubeFileRoundTrip(std::string_view text) {
    TubeFile tube;
    try {
        tube = ReadTubeFile(text, "fuzz.json");
    } catch (const TubeFileError&) {
        return;
    }
    if (!WithinBounds(tube.Model)) Fail("a tube out of bounds", text);
    const TubeFile back = ReadTubeFile(TubeFileText(tube), "fuzz.json");
    for (const ModelConstant& c : kModelConstants)
        if (back.Model.*c.Member != tube.Model.*c.Member) Fail("a constant changed on the way back", c.Name);
}

// The fitted tube as --tube-out and "Save fitted tube…" write it: the tube
// reader takes it back, constant for constant.
void FittedTubeReadsBack(const FitReport& r, std::string_view text) {
    const TubeFile fitted{r.TubeName, r.Model, "fuzz.csv", r.Points, r.RmsMa, r.MaxMa};
    TubeFile back;
    try {
        back = ReadTubeFile(TubeFileText(fitted), "fitted.json");
    } catch (const TubeFileError& e) {
        const std::string what = std::string("a fitted tube the reader refuses: ") + e.what();
        Fail(what.c_str(), text);
    }
    for (const ModelConstant& c : kModelConstants)
        if (back.Model.*c.Member != r.Model.*c.Member) Fail("a fitted constant changed on the way back", c.Name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TubeFileRoundTrip(text);
    Sample sample;
    try {
        sample = ReadMeasurements(text, "fuzz.csv");
    } catch (const MeasureError& e) {
        if (std::string_view(e.what()).substr(0, 10) != "fuzz.csv: ") Fail("message without the file name", e.what());
        return 0;
    }
    if (sample.Points.empty()) Fail("no points and no error");
    for (const MeasuredPoint& p : sample.Points) {
        if (!std::isfinite(p.GridV) || !std::isfinite(p.PlateV) || !std::isfinite(p.PlateMa))
            Fail("a number that is not finite", text);
        if (p.Line < 1) Fail("no line number", text);
        if (p.PlateMa < 0 && p.Trusted) Fail("a negative current trusted", text);
    }
    if (sample.Points.size() > 64) return 0;  // the fit's time grows with the points, not its paths
    FitOptions options;
    options.MaxIterations = 20;
    try {
        const FitReport r = FitSample(sample, options);
        if (!std::isfinite(r.RmsMa) || !std::isfinite(r.MaxMa) || r.Points < 8) Fail("fit figures out of range", text);
        FittedTubeReadsBack(r, text);
    } catch (const FitError& e) {
        if (std::string_view(e.what()).empty()) Fail("an empty fit message");
    }
    return 0;
}
