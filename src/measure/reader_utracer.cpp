// SPDX-License-Identifier: GPL-3.0-or-later
// uTracer data files (.utd): a header line
//   Point  Curve  Ia (mA)  Is (mA)  Vg (V)  Va (V)  Vs (V)  Vf (V)
// and space-aligned rows of numbers (CRLF line ends). A triode's points are
// Ia, Vg and Va; an Ia of -1 marks a point the tracer skipped. Lines before the
// header (a title, settings) are passed over. A header that names one of the
// three twice is refused, naming its line and both columns.
#include <optional>
#include <string>

#include "measure/readers.h"

namespace platograph::measure {

namespace {

// How far into a file the header may lie.
constexpr std::size_t kHeaderSearchLines = 64;

// The header's column names: "Ia" followed by "(mA)" is one name, "Ia (mA)".
std::vector<std::string> HeaderNames(std::string_view line) {
    std::vector<std::string> names;
    for (std::string_view word : SplitBlanks(line)) {
        if (word.front() == '(' && !names.empty())
            names.back() += " " + std::string(word);
        else
            names.emplace_back(word);
    }
    return names;
}

struct Header {
    std::size_t Line = 0;  // index in the lines
    std::size_t Count = 0, Ia = 0, Vg = 0, Va = 0;
    std::string Twice;  // "columns 3 and 5 are both named 'Ia (mA)'", or empty
};

std::optional<Header> FindHeader(std::span<const TextLine> lines) {
    for (std::size_t i = 0; i < lines.size() && i < kHeaderSearchLines; ++i) {
        const std::vector<std::string> names = HeaderNames(lines[i].Text);
        if (names.empty() || names.front() != "Point") continue;
        Header h;
        h.Line = i;
        h.Count = names.size();
        int found = 0;
        const auto take = [&](std::size_t c, const char* name, std::size_t& column, int bit) {
            if (names[c] != name) return;
            if ((found & bit) != 0 && h.Twice.empty())
                h.Twice = "columns " + std::to_string(column + 1) + " and " + std::to_string(c + 1) +
                          " are both named '" + name + "'";
            if ((found & bit) == 0) column = c;
            found |= bit;
        };
        for (std::size_t c = 0; c < names.size(); ++c) {
            take(c, "Ia (mA)", h.Ia, 1);
            take(c, "Vg (V)", h.Vg, 2);
            take(c, "Va (V)", h.Va, 4);
        }
        if (found == 7) return h;
    }
    return std::nullopt;
}

Recognition Recognise(std::span<const TextLine> lines) {
    return FindHeader(lines) ? Recognition::Certain : Recognition::No;
}

std::vector<MeasuredPoint> Read(std::span<const TextLine> lines) {
    const Header h = *FindHeader(lines);
    if (!h.Twice.empty()) throw LineError(lines[h.Line].Number, h.Twice);  // which one is meant?
    return ReadBlankSeparatedRows(
        lines.subspan(h.Line + 1), h.Count, [](const TextLine&) { return false; },
        [&h](const auto& fields, int line) {
            MeasuredPoint p;
            p.PlateMa = ParseNumber(fields[h.Ia], line);
            p.GridV = ParseNumber(fields[h.Vg], line);
            p.PlateV = ParseNumber(fields[h.Va], line);
            p.Trusted = p.PlateMa != -1.0;  // the tracer's mark of a skipped point
            return p;
        });
}

}  // namespace

const MeasureReader& ReaderFile_utracer() {
    static const MeasureReader reader{
        .Name = "uTracer",
        .Order = 1,
        .Extensions = {"utd"},
        .Described = "a uTracer .utd file",
        .Recognise = Recognise,
        .Read = Read,
    };
    return reader;
}

}  // namespace platograph::measure
