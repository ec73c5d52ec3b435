// SPDX-License-Identifier: GPL-3.0-or-later
// The exported model in a real simulator: ngspice, run in batch mode with its
// own HOME (no user .spiceinit) and tight tolerances, sweeps the plate voltage
// 0..400 V for grid voltages +5..-20 V and solves operating points on the
// cut-off boundary and at grid voltage 0; every current it reports, read as
// doubles from its binary raw file, must agree with PlateCurrent at the
// voltages it reports: within 1e-9 relative above 1 uA, 1e-12 A below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "export/numbertext.h"
#include "export/spicemodel.h"
#include "model/curvecurrent.h"
#include "model/tubemath.h"
#include "spicenames.h"
#include "support/ngspice.h"

namespace platograph {
namespace {

struct Difference {
    double relative = 0;  // largest relative difference where the current exceeds 1 uA
    double absolute = 0;  // largest absolute difference (A) elsewhere
    int compared = 0;
};

class NgspiceTest : public ::testing::Test {
protected:
    // Runs ngspice on the netlist body (after the title, the model and the options) and returns the raw vectors.
    std::map<std::string, std::vector<double>> Simulate(const std::string& body) {
        folder_.Run("check.cir",
                    "6H30 model check\n.include 6h30.lib\n.options reltol=1e-14 abstol=1e-20 vntol=1e-16\n" + body +
                        ".end\n",
                    "-r out.raw");
        std::map<std::string, std::vector<double>> vectors;
        const ngspice::RawPlot raw = ngspice::ReadRaw(folder_.Dir() / "out.raw");
        for (const auto& entry : raw.Vectors) vectors[entry.first] = raw.Real(entry.first);
        return vectors;
    }

    // Compares ngspice's current through the plate source with PlateCurrent at the voltages ngspice reports.
    void Compare(const std::vector<double>& vp, const std::vector<double>& vg, const std::vector<double>& ivp,
                 Difference& d) {
        ASSERT_EQ(vp.size(), ivp.size());
        ASSERT_EQ(vg.size(), ivp.size());
        for (std::size_t i = 0; i < ivp.size(); ++i) {
            const double expected = PlateCurrent(vg[i], vp[i], model_);
            const double simulated = -ivp[i];  // the source delivers the plate current
            const double diff = std::fabs(simulated - expected);
            ++d.compared;
            if (std::fabs(expected) > 1e-6) {
                d.relative = std::max(d.relative, diff / std::fabs(expected));
                EXPECT_LE(diff / std::fabs(expected), 1e-9) << "Eg " << vg[i] << " V, Ep " << vp[i] << " V";
            } else {
                d.absolute = std::max(d.absolute, diff);
                EXPECT_LE(diff, 1e-12) << "Eg " << vg[i] << " V, Ep " << vp[i] << " V";
            }
        }
    }

    static void Report(const char* what, const Difference& d) {
        std::cout << what << ": " << d.compared << " currents, largest relative difference above 1 uA "
                  << d.relative << ", largest absolute difference below " << d.absolute << " A\n";
    }

    const TubeModel model_{};
    ngspice::NgspiceFolder folder_{WithModel(model_)};
};

TEST_F(NgspiceTest, PlateCurvesAgreeWithPlateCurrent) {
    const auto raw = Simulate("Vp p 0 0\nVg g 0 0\nX1 p g 0 6H30\n.dc Vp 0 400 1 Vg -20 5 1\n");
    ASSERT_EQ(raw.at("i(vp)").size(), 401u * 26u);
    Difference d;
    Compare(raw.at("v(p)"), raw.at("v(g)"), raw.at("i(vp)"), d);
    // the sweep reaches every whole volt, grid voltage 0 among them
    const auto& vg = raw.at("v(g)");
    EXPECT_EQ(std::count(vg.begin(), vg.end(), 0.0), 401);
    EXPECT_EQ(*std::min_element(vg.begin(), vg.end()), -20.0);
    EXPECT_EQ(*std::max_element(raw.at("v(p)").begin(), raw.at("v(p)").end()), 400.0);
    Report("plate curves", d);
}

TEST_F(NgspiceTest, CutoffBoundaryAndZeroGridAgreeWithPlateCurrent) {
    // One tube per operating point, each between its own two sources.
    std::vector<std::pair<double, double>> points;  // (Eg, Ep)
    const double inf = std::numeric_limits<double>::infinity();
    for (int g = -20; g <= -1; ++g) {
        const double eg = g;
        const double edge = CurveCurrent(eg, model_).CutoffVoltage();
        for (double ep : {edge, std::nextafter(edge, -inf), std::nextafter(edge, inf), edge * (1 + 1e-12),
                          edge * (1 - 1e-9), edge + 1e-6, edge + 1e-3, edge + 0.5})
            points.emplace_back(eg, ep);
    }
    for (double ep : {0.0, 1e-12, 1e-6, 1.0, 100.0, 400.0}) {
        points.emplace_back(0.0, ep);
        points.emplace_back(-1e-12, ep);
        points.emplace_back(1e-12, ep);
    }
    std::string body;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string n = std::to_string(i);
        body += "Vp" + n + " p" + n + " 0 " + ShortestDouble(points[i].second) + "\n";
        body += "Vg" + n + " g" + n + " 0 " + ShortestDouble(points[i].first) + "\n";
        body += "X" + n + " p" + n + " g" + n + " 0 6H30\n";
    }
    const auto raw = Simulate(body + ".op\n");
    std::vector<double> vp, vg, ivp;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string n = std::to_string(i);
        vp.push_back(raw.at("v(p" + n + ")").at(0));
        vg.push_back(raw.at("v(g" + n + ")").at(0));
        ivp.push_back(raw.at("i(vp" + n + ")").at(0));
    }
    Difference d;
    Compare(vp, vg, ivp, d);
    Report("cut-off boundary and zero grid", d);
}

// Each subcircuit name the export derives from a tube's name is one ngspice
// takes: one model file per name, each tube at Eg = -4 V, Ep = 150 V, its
// plate on a node numbered as netlists number them (1, 2, ...), beside
// nodes named as the other subcircuits.
TEST_F(NgspiceTest, EverySubcircuitNameIsOneNgspiceTakes) {
    std::string body;
    std::vector<std::string> names;
    std::set<std::string> included{"6h30"};  // 6h30.lib, included by Simulate, has it
    for (const SpiceNameCase& c : kSpiceNames) {
        std::string lower = c.spice;  // ngspice's names know no letter case
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (!included.insert(lower).second) continue;
        Tube tube = WithModel(model_);
        tube.Name = c.tube;
        const std::string n = std::to_string(names.size());
        const std::string plate = std::to_string(names.size() + 1);
        std::ofstream(folder_.Dir() / ("name" + n + ".lib")) << SpiceModelText(tube, SpiceDialect::Ngspice, "test");
        body += ".include name" + n + ".lib\nVp" + n + " " + plate + " 0 150\nX" + n + " " + plate + " g 0 " +
                SpiceSubcircuitName(c.tube) + "\nR" + n + " " + SpiceSubcircuitName(c.tube) + " 0 1k\n";
        names.push_back(c.tube);
    }
    const auto raw = Simulate(body + "Vg g 0 -4\n.op\n");
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_NEAR(-raw.at("i(vp" + std::to_string(i) + ")").at(0), PlateCurrent(-4, 150, model_),
                    1e-9 * PlateCurrent(-4, 150, model_))
            << names[i];
}

}  // namespace
}  // namespace platograph
