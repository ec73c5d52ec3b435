// SPDX-License-Identifier: GPL-3.0-or-later
// Comma-separated text as RFC 4180 has it (fields quoted where needed, CRLF
// line ends) and the curve-data table written with it: one row per point,
// columns kind, grid_v, plate_v, plate_ma, numbers in shortest round-trip form.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platograph {

// The field as written: quoted, with each '"' doubled, when it holds a comma, a
// quote, a CR or an LF; as it is otherwise.
std::string CsvField(std::string_view text);

// One line of fields joined by commas, ended by CRLF.
std::string CsvLine(const std::vector<std::string>& fields);

enum class CurvePointKind {
    Curve,  // a point of a plate curve
    Load,   // an end point of the drawn load-line segment
    Bias,   // the Rk bias line at a whole volt
};

// "curve", "load", "bias".
const char* CurvePointKindName(CurvePointKind kind);

struct CurvePoint {
    CurvePointKind Kind = CurvePointKind::Curve;
    std::optional<double> GridV;  // V; none for load-line points
    double PlateV = 0;            // V
    double PlateMa = 0;           // mA
};

// The header "kind,grid_v,plate_v,plate_ma", then one line per point in the
// given order. Raises ArithmeticError for a number that is not finite.
std::string CurvePointsCsv(const std::vector<CurvePoint>& points);

}  // namespace platograph
