// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/spicemodel.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "export/numbertext.h"

namespace platograph {

namespace {

constexpr const char* kProgram = "HalvoRex Platograph for the 6H30";

// Builds the expression text in one dialect. Every composite term is put in
// parentheses where it is made, so no operator precedence of either simulator
// can regroup it.
class ExpressionText {
public:
    explicit ExpressionText(SpiceDialect dialect) : ngspice_(dialect == SpiceDialect::Ngspice) {}

    static std::string Bin(const std::string& a, const char* op, const std::string& b) {
        return "(" + a + " " + op + " " + b + ")";
    }

    std::string If(const std::string& condition, const std::string& then, const std::string& otherwise) const {
        if (ngspice_) return "(" + condition + " ? " + then + " : " + otherwise + ")";
        return "if(" + condition + ", " + then + ", " + otherwise + ")";
    }

    // `zero` when x is exactly 0 (either sign), else `other`. LTspice has no
    // equality test in expressions, so it asks whether |x| > 0 instead.
    std::string IfZero(const std::string& x, const std::string& zero, const std::string& other) const {
        if (ngspice_) return "(" + x + " == 0 ? " + zero + " : " + other + ")";
        return "if(" + (IsAbs(x) ? x : "abs(" + x + ")") + " > 0, " + other + ", " + zero + ")";
    }

    // SignedPower: a zero exponent gives 1, a zero base 0, a negative base the
    // odd extension. Both rules are written out: they keep the derivative of
    // |Eg|^MuExponent finite at Eg = 0, where the power alone has an infinite slope.
    std::string SignedPower(const std::string& base, const std::string& exponent) const {
        return IfZero(exponent, "1", IfZero(base, "0", Pwr(base, exponent)));
    }
    // The same for a base that is a positive constant: no zero-base test.
    std::string PositiveBasePower(const std::string& base, const std::string& exponent) const {
        return IfZero(exponent, "1", Pwr(base, exponent));
    }

    // Parallel: a·b/(a + b), or 0 when a + b is exactly 0.
    std::string Parallel(const std::string& a, const std::string& b) const {
        const std::string sum = Bin(a, "+", b);
        return IfZero(sum, "0", Bin(Bin(a, "*", b), "/", sum));
    }

private:
    // x is abs(...) as a whole.
    static bool IsAbs(const std::string& x) {
        if (x.rfind("abs(", 0) != 0) return false;
        int depth = 0;
        for (std::size_t i = 3; i < x.size(); ++i) {
            if (x[i] == '(') ++depth;
            if (x[i] == ')' && --depth == 0) return i + 1 == x.size();
        }
        return false;
    }

    std::string Pwr(const std::string& base, const std::string& exponent) const {
        return std::string(ngspice_ ? "pwr(" : "pwrs(") + base + ", " + exponent + ")";
    }

    bool ngspice_;
};

// Breaks a long line at spaces into continuation lines of SPICE ("+ ...").
std::string Wrapped(const std::string& line, std::size_t width) {
    std::string out;
    std::size_t start = 0;
    while (line.size() - start > width) {
        std::size_t cut = line.rfind(' ', start + width);
        if (cut == std::string::npos || cut <= start) cut = line.find(' ', start + width);
        if (cut == std::string::npos) break;
        out.append(line, start, cut - start).append("\n+");
        start = cut;  // the space stays at the start of the continuation
    }
    out.append(line, start, std::string::npos).append("\n");
    return out;
}

}  // namespace

const char* SpiceDialectName(SpiceDialect dialect) {
    return dialect == SpiceDialect::Ngspice ? "ngspice" : "ltspice";
}

std::optional<SpiceDialect> ParseSpiceDialect(std::string_view name) {
    std::string lower;
    for (char c : name) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (lower == "ngspice") return SpiceDialect::Ngspice;
    if (lower == "ltspice") return SpiceDialect::LTspice;
    return std::nullopt;
}

std::string SpicePlateCurrentExpression(SpiceDialect dialect) {
    const ExpressionText x(dialect);
    const std::string Eg = "V(G,K)";
    const std::string Ep = "V(P,K)";
    const std::string minusEg = "(-" + Eg + ")";

    // The steps of PlateCurrent, in its order.
    const std::string muPower = x.SignedPower("abs(" + Eg + ")", "MuExponent");
    const std::string oddMuPower = x.IfZero("MuExponent", "1", x.If(ExpressionText::Bin(Eg, "<", "0"), "(-" + muPower + ")", muPower));
    const std::string divisor = ExpressionText::Bin("MuBase", "+", oddMuPower);
    const std::string shift = ExpressionText::Bin(Eg, "/", "ExponentVolts");

    const std::string noAmplification = ExpressionText::Bin(muPower, ">=", "MuBase");
    const std::string cutOff = ExpressionText::Bin(minusEg, ">=", ExpressionText::Bin(Ep, "/", divisor));
    const std::string positiveGridLimit = ExpressionText::Bin(shift, ">=", "LawExponent");

    const std::string mu = ExpressionText::Bin("MuBase", "-", muPower);
    const std::string n = ExpressionText::Bin("LawExponent", "-", shift);
    const std::string G = ExpressionText::Bin(
        "CurrentScale", "/", x.PositiveBasePower("10", ExpressionText::Bin(minusEg, "/", "DecadeVolts")));
    const std::string A =
        ExpressionText::Bin(G, "*", x.SignedPower(ExpressionText::Bin(Ep, "+", ExpressionText::Bin(Eg, "*", mu)), n));
    const std::string B = ExpressionText::Bin(x.SignedPower(Ep, "LawExponent"), "*",
                                              ExpressionText::Bin("CurrentScale", "*", "DiodeRatio"));

    return x.If(noAmplification, "0", x.If(cutOff, "0", x.If(positiveGridLimit, "0", x.Parallel(A, B))));
}

std::string SpiceSubcircuitName(std::string_view tubeName) {
    std::string name;
    bool gap = false;  // other characters since the last kept one
    for (const char c : tubeName) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !name.empty()) name += '_';
        gap = false;
        name += c;
    }
    if (name.empty()) return "tube";
    // ngspice reads a name of digits alone ("0", "1", "630") on an instance
    // line as one of its nodes, and GND as ground: such a name is given a
    // word in front, so that it cannot be taken for a node.
    const bool noLetter = std::none_of(name.begin(), name.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    std::string lower;
    for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (noLetter || lower == "gnd") return "tube_" + name;
    return name;
}

std::string SpiceModelText(const Tube& tube, SpiceDialect dialect, std::string_view programVersion) {
    const bool ngspice = dialect == SpiceDialect::Ngspice;
    const std::string name = SpiceSubcircuitName(tube.Name);
    std::string t;
    t += "* ";
    t += name;
    t += " triode: plate current of the model of ";
    t += kProgram;
    t += "\n* Written by ";
    t += kProgram;
    t += " version ";
    t += programVersion;
    t += ngspice ? " for ngspice\n" : " for LTspice\n";
    t += "*\n";
    t += "* Pins, in this order: P plate, G grid, K cathode.\n";
    t += "* Units: volts, amperes; the parameters are the program's model constants.\n";
    t += "* The current flows into P and out of K: the program's plate current for grid\n";
    t += "* voltage V(G,K) and plate voltage V(P,K), zero beyond cut-off.\n";
    t += "* The model has no grid current, no heater and no temperature dependence; its\n";
    t += "* capacitances Cgk, Cgp and Cpk are fixed (the last lines of the subcircuit).\n";
    t += "*\n";
    t += "* For exact DC work (currents within 1e-9 of the program's) use\n";
    t += "* .options reltol=1e-14 abstol=1e-20 vntol=1e-16\n";
    t += ngspice ? "* The signed power is ngspice's pwr(x, y); its zero-base and zero-exponent\n"
                 : "* The signed power is LTspice's pwrs(x, y) (** and pwr() are not signed); its\n";
    t += "* cases are written out, which keeps the slope finite at V(G,K) = 0.\n";
    t += "*\n";
    t += ".subckt " + name + " P G K\n";
    for (const TubeConstant& constant : kTubeConstants) {
        t += ".param ";
        t += constant.Name;
        t += "=";
        t += ShortestDouble(tube.Model.*constant.Member);
        t += "\n";
    }
    t += Wrapped("Bplate P K I=" + SpicePlateCurrentExpression(dialect), 100);
    const std::pair<const char*, double> caps[] = {
        {"Cgk G K ", tube.Caps.Cgk}, {"Cgp G P ", tube.Caps.Cgp}, {"Cpk P K ", tube.Caps.Cpk}};
    for (const auto& [element, farads] : caps)
        if (farads > 0) t += element + ShortestDouble(farads) + "\n";
    t += ".ends " + name + "\n";
    return t;
}

}  // namespace platograph
