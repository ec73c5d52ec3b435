// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/stagepanelfigures.h"

#include <QStringList>
#include <cmath>

namespace platograph {

namespace {

// Turns a tube stage's summary lines into the texts and groups a panel shows. DesignerFigures
// walks the lines, looks up names in kNames and passes numbers that have no ready text to
// ScaledValue, which picks a prefix from UnitScales and leaves the digits to FourDigits. Decibel
// lines that belong to another figure are held back and joined after the walk, so they may come
// before or after it. A last pass orders the figures by group.
struct Prefix {
    double Factor;    // of the unit the prefix names, in base units
    const char* Text; // the scaled unit
};

// A unit the command prints: the factor to its base unit and the scaled units
// to choose from, smallest first; the first is used for 0.
struct UnitScale {
    std::string_view Printed;
    double ToBase;
    std::vector<Prefix> Prefixes;
};

// Built once, on the first call. ScaledValue relies on two things in each row: the factors rise,
// since its loop keeps the last prefix that fits, and one factor is the same literal as ToBase,
// since zero is matched by exact comparison.
const std::vector<UnitScale>& UnitScales() {
    static const std::vector<UnitScale> scales = {
        {"mA", 1e-3, {{1e-6, "\u00b5A"}, {1e-3, "mA"}, {1, "A"}}},
        {"V", 1, {{1e-3, "mV"}, {1, "V"}, {1e3, "kV"}}},
        {"Vpk", 1, {{1e-3, "mVpk"}, {1, "Vpk"}, {1e3, "kVpk"}}},
        {"W", 1, {{1e-3, "mW"}, {1, "W"}}},
        {"mW", 1e-3, {{1e-6, "\u00b5W"}, {1e-3, "mW"}, {1, "W"}}},
        {"Vrms", 1, {{1e-3, "mVrms"}, {1, "Vrms"}, {1e3, "kVrms"}}},
        {"ohm", 1, {{1, "\u03a9"}, {1e3, "k\u03a9"}, {1e6, "M\u03a9"}}},
        {"Hz", 1, {{1e-3, "mHz"}, {1, "Hz"}, {1e3, "kHz"}, {1e6, "MHz"}}},
        {"F", 1, {{1e-12, "pF"}, {1e-9, "nF"}, {1e-6, "\u00b5F"}, {1e-3, "mF"}, {1, "F"}}},
        {"H", 1, {{1e-3, "mH"}, {1, "H"}}},
    };
    return scales;
}

// v rounded to four significant digits.
double Rounded(double v) { return v == 0 ? 0 : QString::number(v, 'g', 4).toDouble(); }

QString Latin(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

struct NameInGroup {
    std::string_view Machine;  // without the upper section's 2
    const char* Shown;
    FigureGroup Group;
};

// Looked up with the upper section's 2 already removed. The order of the rows does not affect the
// panel, where figures follow the order of the lines.
constexpr NameInGroup kNames[] = {
    {"Iq", "Iq", FigureGroup::OperatingPoint},        {"Vp", "Vp", FigureGroup::OperatingPoint},
    {"Vk", "Vk", FigureGroup::OperatingPoint},        {"Vpk", "Vpk", FigureGroup::OperatingPoint},
    {"Vgk", "Vgk", FigureGroup::OperatingPoint},      {"Pa", "Pa", FigureGroup::OperatingPoint},
    {"mu", "mu", FigureGroup::SmallSignal},           {"gm", "gm", FigureGroup::SmallSignal},
    {"rp", "rp", FigureGroup::SmallSignal},           {"gain", "gain", FigureGroup::SmallSignal},
    {"zout", "Zout", FigureGroup::SmallSignal},       {"headroom", "headroom", FigureGroup::LargeSignal},
    {"swing", "swing", FigureGroup::LargeSignal},     {"hd2", "HD2", FigureGroup::LargeSignal},
    {"hd3", "HD3", FigureGroup::LargeSignal},         {"hd4", "HD4", FigureGroup::LargeSignal},
    {"hd5", "HD5", FigureGroup::LargeSignal},         {"thd", "THD", FigureGroup::LargeSignal},
    {"max_out", "clean out", FigureGroup::Output},    {"max_out_mw", "into RL", FigureGroup::Output},
    {"max_out_drive", "at drive", FigureGroup::Output}, {"clip_pos", "clip +", FigureGroup::Output},
    {"clip_neg", "clip \u2212", FigureGroup::Output},  {"out_pos", "out +", FigureGroup::Output},
    {"out_neg", "out \u2212", FigureGroup::Output},    {"peak_vpk", "peak Vpk", FigureGroup::Output},
    {"peak_ip", "peak Ip", FigureGroup::Output},      {"peak_pa", "peak Pa", FigureGroup::Output},
    {"vhk", "Vhk", FigureGroup::Output},              {"limits", "limits", FigureGroup::Output},
};

}  // namespace

QString FourDigits(double v, bool trim) {
    if (!std::isfinite(v)) return QStringLiteral("-");
    // Rounding comes before the exponent is taken so that a carry counts: 9.9996 becomes 10,
    // exponent 1, two decimals, "10.00". The raw value would give exponent 0 and "10.000", five
    // digits.
    const double r = Rounded(v);
    if (r == 0) return QStringLiteral("0");
    const double a = std::fabs(r);
    if (a < 1e-3) {
        // 1.127e-05 -> 1.127e-5
        QString text = QString::number(r, 'e', 3);
        const qsizetype e = text.indexOf(QLatin1Char('e'));
        qsizetype digit = e + 2;
        while (digit < text.size() - 1 && text[digit] == QLatin1Char('0')) text.remove(digit, 1);
        if (text[e + 1] == QLatin1Char('+')) text.remove(e + 1, 1);
        return text;
    }
    // 104.2 has exponent 2 and gets one decimal; from 10000 up there are none, so 12346 shows as
    // "12350".
    const int exponent = static_cast<int>(std::floor(std::log10(a)));
    QString text = QString::number(r, 'f', std::max(0, 3 - exponent));
    // Without the test for a point, trimming would turn "1000" into "1".
    if (trim && text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

QString ScaledValue(double value, std::string_view unit, bool trim) {
    for (const UnitScale& scale : UnitScales()) {
        if (scale.Printed != unit) continue;
        const double base = value * scale.ToBase;
        // The last prefix whose rounded number reaches 1 wins: 9.57532 mA is 9575 µA, 9.575 mA or
        // 0.009575 A, so mA is taken. Rounding first makes 0.99996 mA "1.000 mA", not "1000 µA".
        // Zero keeps the printed unit; anything too small for every prefix stays at the first.
        std::size_t pick = 0;
        for (std::size_t k = 0; k < scale.Prefixes.size(); ++k)
            if (std::fabs(Rounded(base / scale.Prefixes[k].Factor)) >= 1 ||
                (Rounded(base) == 0 && scale.Prefixes[k].Factor == scale.ToBase))
                pick = k;
        return FourDigits(base / scale.Prefixes[pick].Factor, trim) + QLatin1Char(' ') +
               QString::fromUtf8(scale.Prefixes[pick].Text);
    }
    if (unit == "-" || unit.empty()) return FourDigits(value, trim);
    return FourDigits(value, trim) + QLatin1Char(' ') + Latin(unit);
}

std::vector<DesignerFigure> DesignerFigures(const std::vector<MachineFigure>& lines, int sections) {
    std::vector<DesignerFigure> figures;
    DesignerFigure* gain = nullptr;
    double gainDb = 0;
    bool haveGainDb = false;
    QString cleanDbv;
    for (const MachineFigure& line : lines) {
        if (line.Name == "gain_db") {
            gainDb = line.Value;
            haveGainDb = true;
            continue;
        }
        if (line.Name == "max_out_dbv") {
            cleanDbv = line.Text.empty() ? FourDigits(line.Value) + QStringLiteral(" dBV") : QString();
            continue;
        }
        if (line.Name == "limits" && line.Flagged) {
            // Each broken limit on a line of its own, by its name.
            for (const QString& name : Latin(line.Text).split(QLatin1Char(','), Qt::SkipEmptyParts))
                figures.push_back({QStringLiteral("broken"), name, QString(), true, FigureGroup::Output, QString()});
            continue;
        }
        std::string_view base = line.Name;
        // The 2 in hd2 belongs to the harmonic, so names starting with hd keep it; Vp2 is looked
        // up as Vp and gets its 2 back when shown.
        const bool upper = base.size() > 2 && base.back() == '2' && base.substr(0, 2) != "hd";
        if (upper) base.remove_suffix(1);
        DesignerFigure figure;
        figure.Name = Latin(line.Name);
        figure.Group = line.Unit == "%" ? FigureGroup::LargeSignal : FigureGroup::OperatingPoint;
        for (const NameInGroup& known : kNames)
            if (known.Machine == base) {
                figure.Name = QString::fromUtf8(known.Shown) + (upper ? QStringLiteral("2") : QString());
                figure.Group = known.Group;
            }
        figure.Value = line.Text.empty() ? ScaledValue(line.Value, line.Unit) : Latin(line.Text);
        figure.Broken = line.Flagged;
        // A detail equal to the text would show the same words twice.
        if (line.Detail != line.Text) figure.Detail = Latin(line.Detail);
        // 0.5586 % is a ratio of 0.005586, and 20 log10 of that is -45.06 dB. Zero has no finite
        // logarithm, so its column stays empty.
        if (line.Unit == "%" && line.Value > 0)
            figure.Db = FourDigits(20.0 * std::log10(line.Value / 100.0)) + QStringLiteral(" dB");
        // base has lost its 2, so Iq2 and Pa2 get these words too.
        if (sections > 1 && base == "Iq") figure.Db = QStringLiteral("total");
        if (sections > 1 && base == "Pa") figure.Db = QStringLiteral("per section");
        figures.push_back(figure);
    }
    // The pointer to gain is taken only now that the vector has stopped growing; a later push_back
    // could move the elements and leave it dangling. Shown names are compared, so "gain2" does not
    // match.
    for (DesignerFigure& figure : figures) {
        if (figure.Name == QLatin1String("gain")) gain = &figure;
        if (figure.Name == QLatin1String("clean out")) figure.Db = cleanDbv;
    }
    if (gain != nullptr && haveGainDb) gain->Db = FourDigits(gainDb) + QStringLiteral(" dB");
    // Each group in the order of the lines.
    std::vector<DesignerFigure> grouped;
    // A figure whose group is absent from kFigureGroups would be dropped here, so a new group must
    // be added there too.
    for (FigureGroup group : kFigureGroups)
        for (const DesignerFigure& figure : figures)
            if (figure.Group == group) grouped.push_back(figure);
    return grouped;
}

QString GroupTitle(FigureGroup group) {
    // Without a default label, compilers can warn about a group that has no title; the empty
    // string below covers values outside the enumeration.
    switch (group) {
        case FigureGroup::OperatingPoint: return QStringLiteral("Operating point");
        case FigureGroup::SmallSignal: return QStringLiteral("Small signal");
        case FigureGroup::LargeSignal: return QStringLiteral("Large signal");
        case FigureGroup::Output: return QStringLiteral("Output");
    }
    return {};
}

}  // namespace platograph
