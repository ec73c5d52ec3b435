// SPDX-License-Identifier: GPL-3.0-or-later
// The fitted tube's file: written and read back to the same double of every
// constant; a file with a constant missing, not a number or out of bounds is
// refused with a message naming it; the one reader of tube files refuses a
// folder, a device, a pipe and a file above the limit before reading it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "fit/constants.h"
#include "fit/tubefile.h"

namespace platograph {
namespace {

TEST(TubeFile, RoundTrip) {
    TubeFile t;
    t.Name = "6H30 \xC2\xB7 B1";
    t.Model = TubeModel{0.18311111111111111, 15.1, 6.1, 3.6, 12.4, 0.000215, 1.36};
    t.SampleFile = "B1.utd";
    t.Points = 43;
    t.RmsMa = 0.4285;
    t.MaxMa = 1.0492;
    const std::string text = TubeFileText(t);
    EXPECT_NE(text.find("\"name\": \"6H30 \xC2\xB7 B1\""), std::string::npos) << text;
    const TubeFile back = ReadTubeFile(text, "/some/where/B1.json");
    EXPECT_EQ(back.Name, t.Name);
    for (const ModelConstant& c : kModelConstants) EXPECT_EQ(back.Model.*c.Member, t.Model.*c.Member) << c.Name;
    EXPECT_EQ(back.SampleFile, "B1.utd");
    EXPECT_EQ(back.Points, 43);
    EXPECT_EQ(back.RmsMa, 0.4285);
    EXPECT_EQ(back.MaxMa, 1.0492);
    // only the name and the constants are needed
    const TubeFile bare = ReadTubeFile(
        R"({"name":"x","constants":{"MuExponent":0.001,"ExponentVolts":14.3,"DecadeVolts":5.84,
            "DiodeRatio":960,"MuBase":13,"CurrentScale":0.000232,"LawExponent":1.34}})",
        "x.json");
    EXPECT_EQ(bare.Model.DiodeRatio, 960);
    EXPECT_EQ(bare.SampleFile, "");
    // A file without capacitances (as written before they were kept) has the typical 6H30's.
    EXPECT_EQ(bare.Caps.Cgk, 6.3e-12);
    EXPECT_EQ(bare.Caps.Cgp, 5.0e-12);
    EXPECT_EQ(bare.Caps.Cpk, 2.4e-12);
    EXPECT_EQ(TubeOf(bare).Caps.Cgp, 5.0e-12);
}

TEST(TubeFile, CarriesTheCapacitances) {
    TubeFile t;
    t.Name = "x";
    t.Caps = {1.1e-12, 2.2000000000000001e-12, 0};
    const TubeFile back = ReadTubeFile(TubeFileText(t), "x.json");
    EXPECT_EQ(back.Caps.Cgk, 1.1e-12);
    EXPECT_EQ(back.Caps.Cgp, 2.2000000000000001e-12);
    EXPECT_EQ(back.Caps.Cpk, 0);
    EXPECT_EQ(TubeOf(back).Caps.Cgk, 1.1e-12);
    // Each may be left out alone.
    const TubeFile one = ReadTubeFile(R"({"name":"x","constants":{"MuExponent":0.1,"DiodeRatio":4,)" +
                                          std::string(R"("ExponentVolts":14.3,"DecadeVolts":5.84,"MuBase":13,)") +
                                          R"("CurrentScale":0.000232,"LawExponent":1.34},"capacitances":{"Cgp":1e-12}})",
                                      "x.json");
    EXPECT_EQ(one.Caps.Cgp, 1e-12);
    EXPECT_EQ(one.Caps.Cgk, 6.3e-12);
}

const std::string kConstants = R"("ExponentVolts":14.3,"DecadeVolts":5.84,"MuBase":13,"CurrentScale":0.000232,"LawExponent":1.34)";

struct Refused {
    const char* name;
    std::string text;
    const char* message;
};

TEST(TubeFile, Refused) {
    const Refused cases[] = {
        {"missing constant", R"({"name":"t","constants":{"MuExponent":0.1,)" + kConstants + "}}",
         "t.json: DiodeRatio is missing"},
        {"out of bounds", R"({"name":"t","constants":{"MuExponent":0.1,"DiodeRatio":1e9,)" + kConstants + "}}",
         "t.json: DiodeRatio 1e+09 is outside its bounds 0.3 to 100000"},
        {"negative", R"({"name":"t","constants":{"MuExponent":-0.1,"DiodeRatio":4,)" + kConstants + "}}",
         "t.json: MuExponent -0.1 is outside its bounds 1e-05 to 1"},
        {"not a number", R"({"name":"t","constants":{"MuExponent":"0.1","DiodeRatio":4,)" + kConstants + "}}",
         "t.json: MuExponent is not a number"},
        {"no name", R"({"constants":{}})", "t.json: the tube has no name"},
        {"empty name", R"({"name":"","constants":{}})", "t.json: the tube has no name"},
        {"control in name", R"({"name":"B\u0007","constants":{}})", "t.json: the tube's name holds a control character"},
        {"long name", R"({"name":")" + std::string(65, 'x') + R"(","constants":{}})",
         "t.json: the tube's name is longer than 64 characters"},
        {"no constants", R"({"name":"t"})", "t.json: the tube's constants are missing"},
        {"an array", "[1,2]", "t.json: not a tube file (no JSON object)"},
        {"no JSON", "Point  Curve", "t.json: not a tube file (no JSON at byte 1)"},
        {"empty", "", "t.json: not a tube file (no JSON at byte 1)"},
        {"a number overflowing", "1e999", "t.json: not a tube file (a number beyond the range of a double)"},
        {"bad figure", R"({"name":"t","constants":{"MuExponent":0.1,"DiodeRatio":4,)" + kConstants +
                           R"(},"fit":{"points":-1}})",
         "t.json: the fit's points is not a number of 0 or more"},
        {"negative capacitance", R"({"name":"t","constants":{"MuExponent":0.1,"DiodeRatio":4,)" + kConstants +
                                     R"(},"capacitances":{"Cpk":-1e-12}})",
         "t.json: Cpk is not a capacitance of 0 F or more"},
        {"capacitances no object", R"({"name":"t","constants":{"MuExponent":0.1,"DiodeRatio":4,)" + kConstants +
                                       R"(},"capacitances":5})",
         "t.json: the tube's capacitances are no JSON object"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ReadTubeFile(c.text, "t.json");
            ADD_FAILURE() << "no error";
        } catch (const TubeFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The file's type and size are checked before a byte is read: a device that
// never ends, a pipe without a writer and a sparse file of 2 GB fail at once.
TEST(TubeFile, OnlyRegularFilesWithinTheLimitAreRead) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("platograph-tubefile-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
    const std::string good = R"({"name":"t","constants":{"MuExponent":0.1,"DiodeRatio":4,)" + kConstants + "}}";
    // exactly at the limit (spaces after the object) it is read; one byte more is refused
    std::string full = good + std::string(kMaxTubeFileBytes - good.size(), ' ');
    std::ofstream(dir / "full.json", std::ios::binary) << full;
    std::ofstream(dir / "over.json", std::ios::binary) << full << ' ';
    std::ofstream(dir / "huge.json").close();
    fs::resize_file(dir / "huge.json", std::uintmax_t{2} << 30);
    EXPECT_EQ(ReadTubeFileAt((dir / "full.json").string()).Model.DiodeRatio, 4);

    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {(dir / "folder").string(), "folder: is a folder, not a file"},
        {(dir / "pipe").string(), "pipe: is a pipe, not a file"},
        {"/dev/zero", "zero: is a device, not a file"},
        {(dir / "missing.json").string(), "missing.json: cannot be opened (No such file or directory)"},
        {(dir / "over.json").string(),
         "over.json: 1048577 bytes is more than a tube file holds (at most 1048576 bytes)"},
        {(dir / "huge.json").string(),
         "huge.json: 2147483648 bytes is more than a tube file holds (at most 1048576 bytes)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            ReadTubeFileAt(c.path);
            ADD_FAILURE() << "no error";
        } catch (const TubeFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // the text of a file above the limit, however it came, is refused the same way
    try {
        ReadTubeFile(full + ' ', "t.json");
        ADD_FAILURE() << "no error";
    } catch (const TubeFileError& e) {
        EXPECT_EQ(std::string(e.what()), "t.json: 1048577 bytes is more than a tube file holds (at most 1048576 bytes)");
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace platograph
