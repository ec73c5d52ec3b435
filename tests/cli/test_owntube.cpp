// Your own tube on the command line: --fit prints the figures and constants
// as name value unit lines and writes --tube-out, --tube reads it back into
// the readout, --match prints the ten matching figures; a bad file exits 1
// with its message.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/rendercommand.h"

namespace platograph {
namespace {

struct Result {
    int status;
    std::string out, err;
};

std::string Contents(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

Result RunCommand(std::vector<std::string> args) {
    static std::unique_ptr<QGuiApplication> app = [] {
        PrepareRenderEnvironment();
        static int argc = 1;
        static char name[] = "cli_tests";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = RunRenderCommand(args, out, err);
    return {status, Contents(out), Contents(err)};
}

std::string Fixture(const char* name) { return std::string(MEASURE_FIXTURES) + "/" + name; }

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
    std::filesystem::remove(json);

    const Result match = RunCommand({"--match", Fixture("B1.utd"), Fixture("B2.dat"), "--at", "150,30"});
    ASSERT_EQ(match.status, 0) << match.err;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < match.out.size(); at = match.out.find('\n', at) + 1)
        names.push_back(match.out.substr(at, match.out.find(' ', at) - at));
    EXPECT_EQ(names, (std::vector<std::string>{"vg_a", "vg_b", "gm_a", "gm_b", "mu_a", "mu_b", "rp_a", "rp_b",
                                               "dvg_rms", "dvg_rms_offset_removed"}));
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
