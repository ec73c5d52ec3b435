// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/columns.h"

#include <array>
#include <string>

namespace platograph::measure {

namespace {

// Turns a table's header line into a map from quantities to column indices. MapColumns picks the
// separator, splits the header and has Classify look up each field in the two tables below. The
// first column of a quantity takes its slot; a later one only leaves a message in Twice. Fields
// that are not recognised are passed over but still counted.
enum class Quantity { None, Grid, Plate, Current, Kind };

struct ColumnName {
    const char* Name;   // lower case, no blanks
    Quantity What;
    double Scale;       // the unit the name itself carries (mA for current), 0: none
};

// Names are compared whole, so "vg" and "vgk" do not clash and order does not matter. The array
// size must match the entries: spare ones would hold null names, which Classify would compare as
// strings.
constexpr std::array<ColumnName, 19> kNames = {{
    {"grid_v", Quantity::Grid, 1}, {"vg", Quantity::Grid, 0}, {"ug", Quantity::Grid, 0},
    {"eg", Quantity::Grid, 0}, {"vgk", Quantity::Grid, 0}, {"ugk", Quantity::Grid, 0},
    {"plate_v", Quantity::Plate, 1}, {"va", Quantity::Plate, 0}, {"vp", Quantity::Plate, 0},
    {"ua", Quantity::Plate, 0}, {"ep", Quantity::Plate, 0}, {"vak", Quantity::Plate, 0},
    {"uak", Quantity::Plate, 0},
    {"plate_ma", Quantity::Current, 1}, {"plate_a", Quantity::Current, 1000},
    {"ia", Quantity::Current, 0}, {"ip", Quantity::Current, 0}, {"ib", Quantity::Current, 0},
    {"kind", Quantity::Kind, 1},
}};

struct Unit {
    const char* Name;
    Quantity For;
    double Scale;  // to V or to mA
};

// "v" stands twice because a unit counts only for its own quantity: "Ia (V)" is refused. "ua" is
// also a plate voltage name in kNames, but name and unit are gathered apart.
constexpr std::array<Unit, 5> kUnits = {{
    {"v", Quantity::Grid, 1}, {"v", Quantity::Plate, 1},
    {"a", Quantity::Current, 1000}, {"ma", Quantity::Current, 1}, {"ua", Quantity::Current, 0.001},
}};

// The default value, returned as {}, means that the field is not recognised.
struct Column {
    Quantity What = Quantity::None;
    double Scale = 1;
};

// "Ia (mA)" -> Current, 1; "Ip [A]" -> Current, 1000; "grid_v" -> Grid, 1.
Column Classify(std::string_view field) {
    std::string name, unit;
    bool inUnit = false;
    for (char c : field) {
        if (c == ' ' || c == '\t') continue;
        if (c == '(' || c == '[' || c == '/') {
            // A second opening mark gives the field up, so "Ia (mA/V)" is not taken for a current.
            if (inUnit) return {};
            inUnit = true;
            continue;
        }
        if (c == ')' || c == ']') continue;
        // Lowers ASCII letters only; the bytes of a UTF-8 mu pass unchanged for the comparison
        // below.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        (inUnit ? unit : name) += c;
    }
    // The literals are split because a hex escape would take the following "a" as another digit.
    if (unit == "\xC2\xB5" "a" || unit == "\xCE\xBC" "a") unit = "ua";  // micro sign or Greek mu
    for (const ColumnName& n : kNames) {
        if (name != n.Name) continue;
        if (unit.empty()) return {n.What, n.Scale == 0 ? 1 : n.Scale};
        if (n.Scale != 0) return {};  // a unit on a name that carries its own
        for (const Unit& u : kUnits)
            if (u.For == n.What && unit == u.Name) return {n.What, u.Scale};
        // A known name with an unknown unit, such as "Ia (kA)", is dropped rather than read at a
        // guessed scale.
        return {};
    }
    return {};
}

}  // namespace

std::optional<ColumnMap> MapColumns(std::string_view header) {
    ColumnMap map;
    map.Separator = header.find('\t') != header.npos ? '\t' : header.find(';') != header.npos ? ';' : ',';
    map.DecimalComma = map.Separator != ',';
    const std::vector<std::string_view> fields = SplitFields(header, map.Separator);
    // Includes unrecognised columns, since ReadRows holds each row's field count against it.
    map.Count = fields.size();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Column c = Classify(fields[i]);
        std::size_t* slot = c.What == Quantity::Grid      ? &map.Grid
                            : c.What == Quantity::Plate   ? &map.Plate
                            : c.What == Quantity::Current ? &map.Current
                            : c.What == Quantity::Kind    ? &map.Kind
                                                          : nullptr;
        if (slot == nullptr) continue;
        if (*slot != kNoColumn) {  // named twice: which one is meant?
            // Only the first clash is worded; later ones leave the message as it is.
            if (map.Twice.empty()) {
                const char* what = c.What == Quantity::Grid    ? "the grid voltage"
                                   : c.What == Quantity::Plate ? "the plate voltage"
                                   : c.What == Quantity::Current ? "the plate current"
                                                                 : "the kind of point";
                const auto named = [&](std::size_t k) {
                    return std::to_string(k + 1) + " '" + std::string(fields[k].substr(0, 24)) + "'";
                };
                map.Twice = "columns " + named(*slot) + " and " + named(i) + " both hold " + what;
            }
            // Keeps the first column together with its scale; going on would pair one column's
            // index with another's unit.
            continue;
        }
        *slot = i;
        if (c.What == Quantity::Current) map.CurrentToMa = c.Scale;
    }
    // A missing kind column is no obstacle, and neither is a clash: the caller has to look at
    // Twice itself.
    if (map.Grid == kNoColumn || map.Plate == kNoColumn || map.Current == kNoColumn) return std::nullopt;
    return map;
}

// The result points into the caller's lines and is null when there are only comments or no lines.
// Each Text looked at must hold a character, as front() requires one.
const TextLine* HeaderLine(std::span<const TextLine> lines) {
    for (const TextLine& line : lines)
        if (line.Text.front() != '#') return &line;
    return nullptr;
}

}  // namespace platograph::measure
