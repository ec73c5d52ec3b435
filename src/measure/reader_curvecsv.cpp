// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own curve data (export/curvedata: "kind,grid_v,plate_v,plate_ma"):
// its plate-curve rows are points; the load-line and bias-line rows are no
// measurements and are passed over.
#include <string>

#include "measure/columns.h"
#include "measure/readers.h"

namespace platograph::measure {

namespace {

constexpr std::string_view kHeader = "kind,grid_v,plate_v,plate_ma";

Recognition Recognise(std::span<const TextLine> lines) {
    return !lines.empty() && lines.front().Text == kHeader ? Recognition::Certain : Recognition::No;
}

std::vector<MeasuredPoint> Read(std::span<const TextLine> lines) {
    const ColumnMap map = *MapColumns(kHeader);
    return ReadRows(lines.subspan(1), map, [](std::string_view kind, int line) {
        if (kind == "curve") return true;
        if (kind == "load" || kind == "bias") return false;
        throw LineError(line, "'" + std::string(kind.substr(0, 24)) + "' is not a kind of point (curve, load, bias)");
    });
}

}  // namespace

const MeasureReader& ReaderFile_curvecsv() {
    static const MeasureReader reader{
        .Name = "curve data",
        .Order = 3,
        .Extensions = {"csv"},
        .Described = nullptr,
        .Recognise = Recognise,
        .Read = Read,
    };
    return reader;
}

}  // namespace platograph::measure
