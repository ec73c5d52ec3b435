// SPDX-License-Identifier: GPL-3.0-or-later
// Design files on the command line: --save-design then --design with the
// same outputs gives the same bytes (the PDF apart from its date) and the
// same printed lines, over every circuit and both tubes; the options given
// override the design's settings; a design file that cannot be read, or a
// command that fails, writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "cli/runcommand.h"
#include "designfile/designfile.h"
#include "support/models.h"

namespace platograph {
namespace {

using testing::FileText;
using testing::Fixture;
using testing::Result;
using testing::RunCommand;

const std::string kFittedTube = std::string(DESIGN_FIXTURES) + "/B1-fitted.json";

class DesignCommand : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("platograph-design-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string At(const std::string& name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

// Every output of the command into files named with prefix.
std::vector<std::string> Outputs(const std::string& prefix) {
    return {"-o",    prefix + ".bmp", "--plot", prefix + "-plot.png", "--png",   prefix + ".png",
            "--svg", prefix + ".svg", "--pdf",  prefix + ".pdf",      "--csv",   prefix + ".csv",
            "--spice", prefix + ".cir", "--readout", "231,140", "--readout", "40,200"};
}

// The PDF without its creation date.
std::string Undated(std::string pdf) { return std::regex_replace(pdf, std::regex("/CreationDate \\(D:[0-9Z+'-]*\\)"), ""); }

// One command line of the round trip: its settings, and the fitted tube or the typical one.
struct RoundTrip {
    std::vector<std::string> settings;
    bool fitted;
};

std::vector<RoundTrip> RoundTrips() {
    const std::vector<std::vector<std::string>> settings = {
        {"--stage", "--topology", "common-cathode", "--choke", "300", "--rl", "100k", "--unbypassed", "--drive", "2",
         "--load-line", "--rk-line", "--end-v", "350"},
        {"--stage", "--topology", "cathode-follower", "--vg", "100", "--sections", "2", "--bplus", "250", "--imax",
         "--vmax"},
        {"--stage", "--topology", "srpp", "--rk2", "1k", "--rl", "47k", "--wp", "--measured", Fixture("B1.utd")},
        {"--stage", "--topology", "mu-follower", "--rm", "22k", "--rk2", "680", "--end-i", "60", "--step-v", "1,5"},
        {"--measured", Fixture("B1.utd"), "--measured", Fixture("B2.dat"), "--grid-lines", "5", "--ra", "4700"},
    };
    std::vector<RoundTrip> trips;
    for (const bool fitted : {false, true})
        for (const auto& s : settings) trips.push_back({s, fitted});
    return trips;
}

class DesignRoundTrip : public DesignCommand, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(DesignRoundTrip, GivesTheSameOutputs) {
    std::vector<std::string> first = GetParam().settings;
    const bool fitted = GetParam().fitted;
    if (fitted) first.insert(first.end(), {"--tube", kFittedTube});
    const std::string design = At("d.p6d");
    for (const std::string& o : Outputs(At("a"))) first.push_back(o);
    first.insert(first.end(), {"--save-design", design});
    const Result saved = RunCommand(first);
    ASSERT_EQ(saved.status, 0) << saved.err;
    std::vector<std::string> second = {"--design", design};
    for (const std::string& o : Outputs(At("b"))) second.push_back(o);
    const Result opened = RunCommand(second);
    ASSERT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, saved.out);
    EXPECT_NE(saved.out.find(" Vp="), std::string::npos);
    for (const char* end : {".bmp", "-plot.png", ".png", ".svg", ".csv", ".cir"})
        EXPECT_TRUE(FileText(At(std::string("a") + end)) == FileText(At(std::string("b") + end))) << end;
    EXPECT_TRUE(Undated(FileText(At("a.pdf"))) == Undated(FileText(At("b.pdf"))));
    // The fitted tube travels inside the design.
    EXPECT_EQ(ReadDesignFile(design).Tube.Name, fitted ? "6H30 \xC2\xB7 B1" : "6H30");
}

// Every circuit and a design without the stage, each with both tubes.
INSTANTIATE_TEST_SUITE_P(EveryCircuitBothTubes, DesignRoundTrip, ::testing::ValuesIn(RoundTrips()));

// The design's settings first, the options given over them.
TEST_F(DesignCommand, OptionsOverrideTheDesign) {
    const std::string design = At("d.p6d");
    ASSERT_EQ(RunCommand({"--stage", "--topology", "srpp", "--rl", "47k", "--rk2", "1k", "--end-v", "350",
                          "--load-line", "--measured", Fixture("B1.utd"), "--save-design", design})
                  .status,
              0);
    const std::string again = At("e.p6d");
    const Result run = RunCommand({"--design", design, "--end-v", "200", "--rl", "100k", "--imax", "--tube", kFittedTube,
                                   "--measured", Fixture("B2.dat"), "--save-design", again});
    ASSERT_EQ(run.status, 0) << run.err;
    // The design's panel is open: its summary is printed, as --stage would.
    EXPECT_NE(run.out.find("\nVp2 "), std::string::npos) << run.out;
    const DesignDocument d = ReadDesignFile(again);
    EXPECT_EQ(d.Entries[3], "200");                // given
    EXPECT_EQ(d.Entries[4], "10000");              // the design's
    EXPECT_TRUE(d.Overlays.LoadLine && d.Overlays.Imax);
    EXPECT_EQ(d.Stage.Circuit, "srpp");
    EXPECT_EQ(d.Stage.Inputs.at("rl"), "100k");    // given
    EXPECT_EQ(d.Stage.Inputs.at("rk2"), "1k");     // the design's
    EXPECT_EQ(d.Tube.Name, "6H30 \xC2\xB7 B1");    // --tube over the design's tube
    ASSERT_EQ(d.Samples.size(), 2u);               // the design's, then --measured's
    EXPECT_EQ(d.Samples[0].FileName, "B1.utd");
    EXPECT_EQ(d.Samples[1].FileName, "B2.dat");

    // Another circuit: the design's inputs it does not read are kept, not applied.
    const Result other = RunCommand({"--design", design, "--topology", "common-cathode", "--save-design", again});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(ReadDesignFile(again).Stage.Circuit, "common-cathode");
    EXPECT_EQ(ReadDesignFile(again).Stage.Inputs.at("rk2"), "1k");

    // The checks of the whole command line, after the design.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string message;
    } refused[] = {
        {{"--design", design, "--vg", "3", "--csv", At("x.csv")}, 2, "--vg: not used by the srpp circuit"},
        {{"--design", design, "--svg", "-"}, 2, "--svg: standard output already carries the --stage summary"},
        {{"--design", design, "--save-design", design}, 2, "--save-design: names the same file as --design"},
        {{"--design", At("none.p6d"), "--csv", At("x.csv")}, 1, "none.p6d: cannot be opened (No such file or directory)"},
        {{"--design", Fixture("B1.utd"), "--csv", At("x.csv")}, 1, "B1.utd: not a design file (no JSON at byte 2)"},
        {{"--design", design, "--end-v", "abc", "--csv", At("x.csv"), "--save-design", At("y.p6d")}, 1,
         "--end-v: 'abc' is not a valid integer value."},
    };
    for (const auto& c : refused) {
        const Result r = RunCommand(c.args);
        EXPECT_EQ(r.status, c.status) << c.message;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "platograph-render: " + c.message);
    }
    // Nothing written by a command that failed.
    EXPECT_FALSE(std::filesystem::exists(At("x.csv")));
    EXPECT_FALSE(std::filesystem::exists(At("y.p6d")));
}

// A design whose panel is closed: stage inputs given alone still need --stage.
TEST_F(DesignCommand, ClosedPanelNeedsStage) {
    const std::string design = At("d.p6d");
    ASSERT_EQ(RunCommand({"--end-v", "250", "--save-design", design}).status, 0);
    const Result r = RunCommand({"--design", design, "--rl", "1k", "--csv", At("x.csv")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "platograph-render: --rl: means nothing without --stage");
    const Result shown = RunCommand({"--design", design, "--stage", "--rl", "1k"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    // Standard output takes the design file too.
    const Result out = RunCommand({"--design", design, "--save-design", "-"});
    ASSERT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, FileText(design));
}

}  // namespace
}  // namespace platograph
