// SPDX-License-Identifier: GPL-3.0-or-later
// Tables with a header line that names their columns (CSV, TSV, the
// program's own curve data): which columns hold the grid voltage, the plate
// voltage and the plate current, in which unit, and the rows read with that
// map. Used by the CSV readers.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "measure/sample.h"
#include "measure/textlines.h"

namespace platograph::measure {

inline constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

struct ColumnMap {
    char Separator = ',';       // ',', ';' or '\t'
    bool DecimalComma = false;  // ',' is a decimal point (only when it separates no fields)
    std::size_t Count = 0;      // columns in the header
    std::size_t Grid = kNoColumn, Plate = kNoColumn, Current = kNoColumn;
    std::size_t Kind = kNoColumn;  // the curve data's "kind" column, when there is one
    double CurrentToMa = 1;     // the current column's unit in mA (1000 for A)
    // What is wrong when a quantity is named in two columns ("columns 3 'Ia'
    // and 4 'Ip' both hold the plate current"); empty when none is.
    std::string Twice;
};

// The header's map: the separator is a tab, else a semicolon, else a comma
// found in it; none when a column of the three is missing. A quantity named
// twice is told in Twice, for the reader to refuse the file with.
// Recognised names (case and blanks ignored; a unit in parentheses, brackets
// or after a slash is honoured, A, mA or uA for the current, V for voltages):
//   grid voltage:  grid_v, Vg, Ug, Eg, Vgk, Ugk
//   plate voltage: plate_v, Va, Vp, Ua, Ep, Vak, Uak
//   plate current: plate_ma (mA), plate_a (A), Ia, Ip, Ib (mA unless a unit says otherwise)
std::optional<ColumnMap> MapColumns(std::string_view header);

// The rows after the header. keep(kindField, line) says whether a row is a
// point (only asked when the map has a kind column). Lines that begin with
// '#' are comments.
template <typename Keep>
std::vector<MeasuredPoint> ReadRows(std::span<const TextLine> rows, const ColumnMap& map, Keep&& keep) {
    std::vector<MeasuredPoint> points;
    for (const TextLine& row : rows) {
        if (row.Text.front() == '#') continue;
        const std::vector<std::string_view> fields = SplitFields(row.Text, map.Separator);
        if (fields.size() != map.Count) RaiseColumnCount(row.Number, fields.size(), map.Count);
        if (map.Kind != kNoColumn && !keep(fields[map.Kind], row.Number)) continue;
        MeasuredPoint p;
        p.GridV = ParseNumber(fields[map.Grid], row.Number, map.DecimalComma);
        p.PlateV = ParseNumber(fields[map.Plate], row.Number, map.DecimalComma);
        p.PlateMa = ParseNumber(fields[map.Current], row.Number, map.DecimalComma) * map.CurrentToMa;
        p.Line = row.Number;
        points.push_back(p);
    }
    return points;
}

// The first line that is no '#' comment, or none.
const TextLine* HeaderLine(std::span<const TextLine> lines);

}  // namespace platograph::measure
