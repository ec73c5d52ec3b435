// SPDX-License-Identifier: GPL-3.0-or-later
// Curve-tracer data written by a program driving two laboratory supplies
// (.dat): '%' comment lines (the polarity of each supply among them), then ten
// numbers per reading, five for each supply:
//   nominal voltage (V), nominal current limit (A), measured voltage (V),
//   measured current (A), limiter flag (1: the supply limited the current)
// Supply 1 drives the plate, supply 2 the grid; supply 2's measured voltage is
// the grid voltage as printed (negative for a negative grid). A reading either
// supply limited was clipped and is not trustworthy.
#include "measure/readers.h"

namespace platograph::measure {

namespace {

constexpr std::size_t kColumns = 10;
constexpr std::size_t kPlateV = 2, kPlateA = 3, kPlateLimit = 4, kGridV = 7, kGridLimit = 9;

bool IsComment(const TextLine& line) { return line.Text.front() == '%'; }

Recognition Recognise(std::span<const TextLine> lines) {
    bool comments = false;
    for (const TextLine& line : lines) {
        if (IsComment(line)) {
            comments = true;
            continue;
        }
        const std::vector<std::string_view> fields = SplitBlanks(line.Text);
        if (fields.size() != kColumns) return Recognition::No;
        for (std::string_view f : fields)
            if (!IsNumber(f)) return Recognition::No;
        return comments ? Recognition::Certain : Recognition::Possible;
    }
    return Recognition::No;
}

std::vector<MeasuredPoint> Read(std::span<const TextLine> lines) {
    return ReadBlankSeparatedRows(lines, kColumns, IsComment, [](const auto& fields, int line) {
        double v[kColumns];
        for (std::size_t i = 0; i < kColumns; ++i) v[i] = ParseNumber(fields[i], line);
        MeasuredPoint p;
        p.PlateV = v[kPlateV];
        p.PlateMa = v[kPlateA] * 1000.0;
        p.GridV = v[kGridV];
        p.Trusted = v[kPlateLimit] != 1.0 && v[kGridLimit] != 1.0;
        return p;
    });
}

}  // namespace

const MeasureReader& ReaderFile_psutracer() {
    static const MeasureReader reader{
        .Name = "curve tracer",
        .Order = 2,
        .Extensions = {"dat"},
        .Described = "curve-tracer .dat data",
        .Recognise = Recognise,
        .Read = Read,
    };
    return reader;
}

}  // namespace platograph::measure
