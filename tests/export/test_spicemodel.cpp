// SPDX-License-Identifier: GPL-3.0-or-later
// The SPICE model file: its header and parameters, and its current
// expression read back in each dialect and evaluated on the plate-curve grid,
// the cut-off boundary and grid voltage 0, where it must give PlateCurrent bit
// for bit, for the default constants and for constants that reach the
// zero-exponent rule, the no-amplification test and the positive-grid limit.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "export/spicemodel.h"
#include "model/arith.h"
#include "model/curvecurrent.h"
#include "model/tube.h"
#include "model/tubemath.h"
#include "spice_expression.h"
#include "spicenames.h"
#include "support/models.h"

namespace platograph {
namespace {

using testing::ReadSpiceModel;
using testing::SpiceExpression;

constexpr SpiceDialect kDialects[] = {SpiceDialect::Ngspice, SpiceDialect::LTspice};

// Plate voltages at and just around the cut-off of grid voltage eg < 0.
std::vector<double> CutoffNeighbourhood(double eg, const TubeModel& m) {
    const double edge = CurveCurrent(eg, m).CutoffVoltage();
    const double inf = std::numeric_limits<double>::infinity();
    return {edge,        std::nextafter(edge, -inf), std::nextafter(edge, inf), edge * (1 + 1e-12),
            edge * (1 - 1e-12), edge + 1e-6, edge + 1e-3};
}

// The edge-case models whose currents the export can be compared on.
std::vector<testing::NamedModel> ComparableModels() {
    std::vector<testing::NamedModel> models;
    for (const testing::NamedModel& m : testing::EdgeCaseModels())
        if (!m.mostlyFaults) models.push_back(m);
    return models;
}

class ExpressionTest : public ::testing::TestWithParam<std::tuple<testing::NamedModel, SpiceDialect>> {};

TEST_P(ExpressionTest, GivesPlateCurrentBitForBit) {
    const auto& [c, dialect] = GetParam();
    const auto file = ReadSpiceModel(SpiceModelText(WithModel(c.model), dialect, "test"));
    const SpiceExpression current(file.currentExpression, dialect, file.params);

    std::vector<std::pair<double, double>> points;  // (Eg, Ep)
    for (int g = -80; g <= 20; ++g)                 // -20..+5 V in quarter volts
        for (int v = -5; v <= 400; ++v) points.emplace_back(g / 4.0, v);
    for (int g = -20; g <= -1; ++g)
        for (double ep : CutoffNeighbourhood(g, c.model)) points.emplace_back(g, ep);
    for (double ep : {0.0, 1e-300, 1e-9, 1.0, 250.0}) {
        points.emplace_back(0.0, ep);
        points.emplace_back(-0.0, ep);
        points.emplace_back(-1e-300, ep);
    }

    int compared = 0;
    for (const auto& [eg, ep] : points) {
        double expected;
        try {
            expected = PlateCurrent(eg, ep, c.model);
        } catch (const ArithmeticError&) {
            continue;  // the program shows an error there; a simulator has no such state
        }
        ++compared;
        ASSERT_EQ(current(eg, ep), expected) << c.name << ", " << SpiceDialectName(dialect) << ": Eg " << eg
                                             << " V, Ep " << ep << " V";
    }
    EXPECT_GT(compared, static_cast<int>(points.size()) * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(ModelsAndDialects, ExpressionTest,
                         ::testing::Combine(::testing::ValuesIn(ComparableModels()), ::testing::ValuesIn(kDialects)));

class ModelFileTest : public ::testing::TestWithParam<SpiceDialect> {};

TEST_P(ModelFileTest, StatesPinsUnitsLimitsAndWriter) {
    const std::string text = SpiceModelText(Typical6H30(), GetParam(), "9.8.7");
    const auto file = ReadSpiceModel(text);
    EXPECT_EQ(file.subcktLine, ".subckt 6H30 P G K");
    EXPECT_EQ(file.lines.back(), ".ends 6H30");
    for (const char* phrase : {"P plate, G grid, K cathode", "volts, amperes", "no grid current",
                               "capacitances Cgk, Cgp and Cpk are fixed",
                               "HalvoRex Platograph for the 6H30 version 9.8.7",
                               ".options reltol=1e-14 abstol=1e-20 vntol=1e-16"})
        EXPECT_NE(text.find(phrase), std::string::npos) << phrase;
    for (const auto& line : file.lines) {
        EXPECT_LE(line.size(), 110u) << line;
        const bool known = line.empty() || line[0] == '*' || line[0] == '+' || line.rfind(".param ", 0) == 0 ||
                           line.rfind(".subckt ", 0) == 0 || line.rfind(".ends", 0) == 0 ||
                           line.rfind("Bplate P K I=", 0) == 0 || line.rfind("Cgk G K ", 0) == 0 ||
                           line.rfind("Cgp G P ", 0) == 0 || line.rfind("Cpk P K ", 0) == 0;
        EXPECT_TRUE(known) << line;
    }
}

// The tube's capacitances are the subcircuit's last lines before .ends; one of 0 F is left out.
TEST_P(ModelFileTest, CarriesTheTubesCapacitances) {
    Tube tube;
    tube.Caps = {1.2345678901234567e-12, 0.0, 3e-12};
    const std::string text = SpiceModelText(tube, GetParam(), "test");
    EXPECT_NE(text.find("\nCgk G K 1.2345678901234567e-12\nCpk P K 3e-12\n.ends 6H30\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Cgp"), text.find("Cgp and")) << "no Cgp line";
}

TEST_P(ModelFileTest, ParametersCarryTheModelConstantsExactly) {
    const TubeModel& model = testing::EdgeCaseModel("digits_that_need_17_places");
    const auto file = ReadSpiceModel(SpiceModelText(WithModel(model), GetParam(), "test"));
    // The reader keeps the names in lower case, as ngspice does.
    std::map<std::string, double> want;
    for (const TubeConstant& constant : kTubeConstants) {
        std::string name = constant.Name;
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        want[name] = model.*constant.Member;
    }
    EXPECT_EQ(file.params, want);
}

TEST_P(ModelFileTest, NonFiniteConstantIsAnError) {
    EXPECT_THROW(SpiceModelText(WithModel(testing::With(&TubeModel::MuBase, std::numeric_limits<double>::infinity())), GetParam(), "x"),
                 ArithmeticError);
}

TEST_P(ModelFileTest, TheSubcircuitIsNamedAfterTheTubeInLettersDigitsAndUnderscores) {
    for (const SpiceNameCase& c : kSpiceNames) {
        SCOPED_TRACE(c.tube);
        EXPECT_EQ(SpiceSubcircuitName(c.tube), c.spice);
        Tube tube;
        tube.Name = c.tube;
        const std::string text = SpiceModelText(tube, GetParam(), "test");
        const auto file = ReadSpiceModel(text);
        EXPECT_EQ(file.subcktLine, std::string(".subckt ") + c.spice + " P G K");
        EXPECT_EQ(file.lines.back(), std::string(".ends ") + c.spice);
        EXPECT_EQ(text.rfind(std::string("* ") + c.spice + " triode: ", 0), 0u);
        // the file is ASCII whatever the tube's name, each line a comment, a
        // directive, a continuation, the current source or a capacitance
        for (const char ch : text) EXPECT_TRUE(ch > 0 && ch < 0x7F) << int(ch);
        for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
            EXPECT_NE(std::string_view("*.+BC").find(text[at]), std::string_view::npos) << text.substr(at, 40);
    }
}

INSTANTIATE_TEST_SUITE_P(Dialects, ModelFileTest, ::testing::ValuesIn(kDialects));

TEST(SpiceDialectNames, ReadBackAndRejectOthers) {
    for (SpiceDialect d : kDialects) EXPECT_EQ(ParseSpiceDialect(SpiceDialectName(d)), d);
    EXPECT_EQ(ParseSpiceDialect("LTspice"), SpiceDialect::LTspice);
    EXPECT_EQ(ParseSpiceDialect("NGSPICE"), SpiceDialect::Ngspice);
    for (const char* other : {"", "pspice", "ngspice ", "lt"}) EXPECT_EQ(ParseSpiceDialect(other), std::nullopt) << other;
}

}  // namespace
}  // namespace platograph
