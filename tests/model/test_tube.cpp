// SPDX-License-Identifier: GPL-3.0-or-later
// The tube value: the table of the model's constants reaches each field once,
// in the fields' order; its bounds hold the typical 6H30 and fitted real
// samples and refuse what no triode is; the typical 6H30 is every default.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "model/tube.h"

namespace platograph {
namespace {

TEST(TubeConstants, EachFieldOnceInTheFieldsOrder) {
    TubeModel model;
    std::set<std::string> names;
    for (std::size_t k = 0; k < kTubeConstants.size(); ++k) {
        const TubeConstant& c = kTubeConstants[k];
        EXPECT_TRUE(names.insert(c.Name).second) << c.Name;
        EXPECT_LT(c.Lower, c.Upper) << c.Name;
        // Later fields lie at higher addresses: seven in a row, each once
        // (tube.h checks that TubeModel holds seven doubles).
        if (k > 0) {
            EXPECT_LT(&(model.*kTubeConstants[k - 1].Member), &(model.*c.Member)) << c.Name;
        }
        // Written through the table, read by name.
        model.*c.Member = static_cast<double>(k);
    }
    EXPECT_EQ(model.MuExponent, 0);
    EXPECT_EQ(model.ExponentVolts, 1);
    EXPECT_EQ(model.LawExponent, 6);
}

TEST(TubeConstants, TheTypical6H30IsTheDefaultAndUsable) {
    const Tube& typical = Typical6H30();
    EXPECT_EQ(typical.Name, "6H30");
    EXPECT_EQ(typical.Model.MuBase, TubeModel{}.MuBase);
    EXPECT_EQ(typical.Limits.Imax, 0.050);
    EXPECT_EQ(typical.Limits.Vmax, 250);
    EXPECT_EQ(typical.Limits.Wp, 4);
    EXPECT_EQ(TubeProblem(typical), "");
    EXPECT_EQ(WithModel(TubeModel{}).Name, "6H30");
}

struct BoundsCase {
    const char* name;
    void (*change)(Tube&);
    const char* problem;  // empty: usable
};

const BoundsCase kBounds[] = {
    // Fits of real samples land at DiodeRatio 2.5 to 5 and MuExponent 0.06 to 0.4.
    {"fitted_sample",
     [](Tube& t) {
         t.Model.DiodeRatio = 2.5;
         t.Model.MuExponent = 0.4;
         t.Name = "6H30 \u00B7 B1";
     },
     ""},
    {"diode_ratio_about_1", [](Tube& t) { t.Model.DiodeRatio = 1; }, ""},
    {"mu_exponent_1", [](Tube& t) { t.Model.MuExponent = 1; }, ""},
    // Bounds above 0, for a fit on logarithms: no exponent of 0.
    {"no_mu_exponent", [](Tube& t) { t.Model.MuExponent = 0; }, "MuExponent 0 lies outside 1e-05 to 1"},
    {"diode_ratio_too_small", [](Tube& t) { t.Model.DiodeRatio = 0.1; }, "DiodeRatio 0.1 lies outside 0.3 to 100000"},
    {"mu_exponent_too_large", [](Tube& t) { t.Model.MuExponent = 1.5; }, "MuExponent 1.5 lies outside 1e-05 to 1"},
    {"current_scale_nan", [](Tube& t) { t.Model.CurrentScale = std::nan(""); },
     "CurrentScale nan lies outside 1e-08 to 1"},
    {"no_imax", [](Tube& t) { t.Limits.Imax = 0; }, "Imax must be a number above 0"},
    {"infinite_wp", [](Tube& t) { t.Limits.Wp = std::numeric_limits<double>::infinity(); },
     "Wp must be a number above 0"},
    {"tab_in_name", [](Tube& t) { t.Name = "6H30\tx"; }, "The tube's name holds a control character"},
    {"no_name", [](Tube& t) { t.Name.clear(); }, "The tube has no name"},
};

class TubeBounds : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(TubeBounds, AdmitRealSamplesAndSayWhatIsNot) {
    Tube tube;
    GetParam().change(tube);
    EXPECT_EQ(TubeProblem(tube), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(Cases, TubeBounds, ::testing::ValuesIn(kBounds),
                         [](const auto& info) { return std::string(info.param.name); });

// A name is any printable text of 1 to 64 characters (not bytes).
struct NameCase {
    std::string name;
    std::string problem;                // empty: a name
    std::optional<std::string> usable;  // UsableTubeName(name); none: the name itself
};

const std::string kDot = "\u00B7";  // two bytes in UTF-8

const NameCase kNames[] = {
    {"6H30", "", {}},
    {"6H30 \u00B7 B1", "", {}},
    {"\u00D6hm's tube #2 (left) \u2013 \u65E5\u672C", "", {}},
    {"\U0001F525", "", {}},
    {std::string(64, 'x'), "", {}},
    {[] {
         std::string s;
         for (int k = 0; k < 64; ++k) s += kDot;
         return s;
     }(),
     "", {}},
    {std::string(65, 'x'), "The tube's name is longer than 64 characters", std::string(63, 'x') + "\u2026"},
    {"", "The tube has no name", ""},
    {"B1\n", "The tube's name holds a control character", "B1\uFFFD"},
    {"B\x7F" "1", "The tube's name holds a control character", "B\uFFFD" "1"},
    {"B\u00851", "The tube's name holds a control character", "B\uFFFD" "1"},
    {"B\u2028" "1", "The tube's name holds a control character", "B\uFFFD" "1"},
    {"B\xFF" "1", "The tube's name is no UTF-8 text", "B\uFFFD" "1"},
    {"B\xC3", "The tube's name is no UTF-8 text", "B\uFFFD"},
    {"B\xC0\xB7", "The tube's name is no UTF-8 text", "B\uFFFD\uFFFD"},         // overlong
    {"B\xED\xA0\x80", "The tube's name is no UTF-8 text", "B\uFFFD\uFFFD\uFFFD"},  // a surrogate
};

TEST(TubeNames, AnyPrintableTextOfSixtyFourCharacters) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TubeNameProblem(c.name), c.problem);
        const std::string usable = UsableTubeName(c.name);
        EXPECT_EQ(usable, c.usable.value_or(c.name));
        if (!c.name.empty()) {
            EXPECT_EQ(TubeNameProblem(usable), "");
        }
    }
}

}  // namespace
}  // namespace platograph
