// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/csv.h"

#include "export/numbertext.h"

namespace platograph {

// Builds CSV text in layers: CurvePointsCsv sends the header and then each point through CsvLine,
// which passes every field through CsvField. Quoting is therefore decided per field, in one place.
// Nothing is shared between calls, and an exception from ShortestDouble leaves the caller with no
// partial text.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        // The extra quote goes in before the character itself, so a"b comes out as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line += ',';
        line += CsvField(fields[i]);
    }
    line += "\r\n";
    return line;
}

const char* CurvePointKindName(CurvePointKind kind) {
    switch (kind) {
        case CurvePointKind::Curve: return "curve";
        case CurvePointKind::Load: return "load";
        case CurvePointKind::Bias: return "bias";
    }
    // Reached only by a value outside the three enumerators; the kind column is then empty.
    return "";
}

std::string CurvePointsCsv(const std::vector<CurvePoint>& points) {
    std::string text = CsvLine({"kind", "grid_v", "plate_v", "plate_ma"});
    // A point without GridV still fills its column with an empty field: a load point at 300 V and
    // 0 mA gives load,,300,0.
    for (const auto& p : points)
        text += CsvLine({CurvePointKindName(p.Kind), p.GridV ? ShortestDouble(*p.GridV) : std::string(),
                         ShortestDouble(p.PlateV), ShortestDouble(p.PlateMa)});
    return text;
}

}  // namespace platograph
