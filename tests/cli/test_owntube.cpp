// SPDX-License-Identifier: GPL-3.0-or-later
// Your own tube on the command line: --fit prints the figures and constants
// as name value unit lines and writes --tube-out, --tube reads it back into
// the readout, the pictures and the SPICE model (which ngspice runs to the
// fitted model's currents), --match prints the ten matching figures; a bad
// file exits 1 with its message.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cli/runcommand.h"
#include "fit/tubefile.h"
#include "support/models.h"
#include "support/ngspice.h"

namespace platograph {
namespace {

using testing::FileText;
using testing::Result;
using testing::RunCommand;
using testing::Fixture;

TEST(OwnTube, FitThenTubeThenMatch) {
    const std::string json = (std::filesystem::temp_directory_path() / "platograph-cli-b1.json").string();
    const Result fit = RunCommand({"--fit", Fixture("B1.utd"), "--tube-out", json});
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_EQ(fit.out.substr(0, fit.out.find("\nrms ")), "points 43 -");
    for (const char* name : {"\nrms ", "\nmax ", "\nMuExponent ", "\nExponentVolts ", "\nDecadeVolts ", "\nDiodeRatio ",
                             "\nMuBase ", "\nCurrentScale ", "\nLawExponent "})
        EXPECT_NE(fit.out.find(name), std::string::npos) << name;
    EXPECT_NE(fit.out.find(" mA\nmax "), std::string::npos);

    const Result readout = RunCommand({"--tube", json, "--readout", "231,140"});
    ASSERT_EQ(readout.status, 0) << readout.err;
    const Result typical = RunCommand({"--readout", "231,140"});
    EXPECT_NE(readout.out, typical.out);
    // the picture's title and caption name the fitted tube
    const std::string svg = (std::filesystem::temp_directory_path() / "platograph-cli-b1.svg").string();
    const Result picture = RunCommand({"--tube", json, "--svg", svg});
    ASSERT_EQ(picture.status, 0) << picture.err;
    const std::string svgText = FileText(svg);
    EXPECT_NE(svgText.find("<title>Plate curves of the 6H30 \u00B7 B1</title>"), std::string::npos) << svgText;
    EXPECT_NE(svgText.find("<desc>6H30 \u00B7 B1 \u00B7 End V 300 V"), std::string::npos);
    std::filesystem::remove(svg);
    std::filesystem::remove(json);

    const Result match = RunCommand({"--match", Fixture("B1.utd"), Fixture("B2.dat"), "--at", "150,30"});
    ASSERT_EQ(match.status, 0) << match.err;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < match.out.size(); at = match.out.find('\n', at) + 1)
        names.push_back(match.out.substr(at, match.out.find(' ', at) - at));
    EXPECT_EQ(names, (std::vector<std::string>{"vg_a", "vg_b", "gm_a", "gm_b", "mu_a", "mu_b", "rp_a", "rp_b",
                                               "dvg_rms", "dvg_rms_offset_removed"}));
}

// B1.utd fitted and its tube written; --tube with --spice writes the fitted
// tube's subcircuit, named after it; ngspice, at points across the sample's
// grid and plate voltages, gives the fitted model's plate currents.
TEST(OwnTube, TheFittedTubesSpiceModelGivesItsCurrentsInNgspice) {
    ngspice::NgspiceFolder folder;
    const std::filesystem::path json = folder.Dir() / "b1.json", lib = folder.Dir() / "fitted.lib";
    ASSERT_EQ(RunCommand({"--fit", Fixture("B1.utd"), "--tube-out", json.string()}).status, 0);
    const Result spice = RunCommand({"--tube", json.string(), "--spice", lib.string()});
    ASSERT_EQ(spice.status, 0) << spice.err;
    const TubeFile fitted = ReadTubeFile(FileText(json), "b1.json");
    EXPECT_EQ(fitted.Name, "6H30 \u00B7 B1");
    const std::string model = FileText(lib);
    EXPECT_EQ(model.rfind("* 6H30_B1 triode: ", 0), 0u) << model;
    EXPECT_NE(model.find("\n.subckt 6H30_B1 P G K\n"), std::string::npos) << model;
    EXPECT_NE(model.find("\n.param DiodeRatio="), std::string::npos);

    std::vector<std::pair<double, double>> points;  // (Eg, Ep)
    for (double eg : {0.0, -2.0, -5.0, -8.0, -12.0})
        for (double ep : {40.0, 100.0, 150.0, 220.0, 280.0}) points.emplace_back(eg, ep);
    std::string net = "fitted tube\n.include fitted.lib\n.options reltol=1e-14 abstol=1e-20 vntol=1e-16\n";
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::string n = std::to_string(i);
        net += "Vp" + n + " p" + n + " 0 " + std::to_string(points[i].second) + "\nVg" + n + " g" + n + " 0 " +
               std::to_string(points[i].first) + "\nX" + n + " p" + n + " g" + n + " 0 6H30_B1\n";
    }
    folder.Run("fitted.cir", net + ".op\n.end\n", "-r out.raw");
    const ngspice::RawPlot raw = ngspice::ReadRaw(folder.Dir() / "out.raw");
    int conducting = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [eg, ep] = points[i];
        const double expected = PlateCurrent(eg, ep, fitted.Model);
        const double simulated = -raw.Real("i(vp" + std::to_string(i) + ")").at(0);
        EXPECT_NEAR(simulated, expected, 1e-9 * std::fabs(expected) + 1e-15) << "Eg " << eg << " V, Ep " << ep << " V";
        conducting += expected > 1e-4;
    }
    EXPECT_GT(conducting, 15);  // most points carry more than 0.1 mA
    // and not the typical tube's
    EXPECT_GT(std::fabs(PlateCurrent(-2, 150, fitted.Model) - PlateCurrent(-2, 150, TubeModel{})), 1e-4);
}

// --fit sets the tube of its own command: the SPICE model, the curve data,
// the readout and the stage of the same command are the fitted tube's, the
// same as --tube of the file it wrote gives, and not the typical 6H30's.
TEST(OwnTube, TheFittedTubeIsTheCommandsTube) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "platograph-cli-fitted";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const auto at = [&](const char* name) { return (dir / name).string(); };
    const std::vector<std::string> uses = {"--readout", "231,140", "--stage", "--rl", "100k"};
    std::vector<std::string> fitArgs = {"--fit", Fixture("B1.utd"), "--tube-out", at("b1.json"), "--spice",
                                        at("fit.cir"), "--csv", at("fit.csv")};
    fitArgs.insert(fitArgs.end(), uses.begin(), uses.end());
    const Result fit = RunCommand(fitArgs);
    ASSERT_EQ(fit.status, 0) << fit.err;
    std::vector<std::string> tubeArgs = {"--tube", at("b1.json"), "--spice", at("tube.cir"), "--csv", at("tube.csv")};
    tubeArgs.insert(tubeArgs.end(), uses.begin(), uses.end());
    const Result tube = RunCommand(tubeArgs);
    ASSERT_EQ(tube.status, 0) << tube.err;
    std::vector<std::string> typicalArgs = {"--spice", at("typical.cir"), "--csv", at("typical.csv")};
    typicalArgs.insert(typicalArgs.end(), uses.begin(), uses.end());
    const Result typical = RunCommand(typicalArgs);
    ASSERT_EQ(typical.status, 0) << typical.err;

    EXPECT_NE(FileText(at("fit.cir")).find("\n.subckt 6H30_B1 P G K\n"), std::string::npos) << FileText(at("fit.cir"));
    EXPECT_EQ(FileText(at("fit.cir")), FileText(at("tube.cir")));
    EXPECT_EQ(FileText(at("fit.csv")), FileText(at("tube.csv")));
    EXPECT_NE(FileText(at("fit.csv")), FileText(at("typical.csv")));
    // the fit's figures, then the readout and the stage of the fitted tube
    ASSERT_EQ(fit.out.substr(0, fit.out.find("\nrms ")), "points 43 -");
    EXPECT_EQ(fit.out.substr(fit.out.size() - tube.out.size()), tube.out);
    EXPECT_NE(tube.out, typical.out);
    fs::remove_all(dir);
}

// --tube-out - writes the tube file to standard output; the figures go to
// standard error then.
TEST(OwnTube, TubeOutDashIsStandardOutput) {
    const Result fit = RunCommand({"--fit", Fixture("B1.utd"), "--tube-out", "-"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const TubeFile tube = ReadTubeFile(fit.out, "stdout");
    EXPECT_EQ(tube.Name, "6H30 \u00B7 B1");
    EXPECT_EQ(fit.err.substr(0, fit.err.find("\nrms ")), "points 43 -");
    EXPECT_FALSE(std::filesystem::exists("-"));
    // and takes standard output from nothing else
    EXPECT_EQ(RunCommand({"--fit", Fixture("B1.utd"), "--tube-out", "-", "--csv", "-"}).err,
              "platograph-render: --csv: standard output already carries --tube-out\nTry 'platograph-render --help'.\n");
}

TEST(OwnTube, BadFilesExitOne) {
    const Result bad = RunCommand({"--fit", Fixture("columns.dat")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "platograph-render: columns.dat: line 17: 4 columns, expected 10\n");
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(RunCommand({"--measured", Fixture("empty.csv"), "--readout", "1,1"}).status, 1);
    EXPECT_EQ(RunCommand({"--match", Fixture("B1.utd")}).status, 2);
    EXPECT_EQ(RunCommand({"--tube-out", "x.json"}).status, 2);
}

}  // namespace
}  // namespace platograph
