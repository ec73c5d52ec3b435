// SPDX-License-Identifier: GPL-3.0-or-later
// The design file: every field of a design written and read back to the same
// value (texts as typed, doubles to the last bit, untrusted points); a table
// of faulty files, each refused with one message naming the file and the
// field; an input the file does not hold takes its starting text; the
// bounded reader's refusals; what LooksLikeDesign takes for a design.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

#include "design/circuit.h"
#include "designfile/designfile.h"

namespace platograph {
namespace {

// A design with every field away from its default.
DesignDocument Unusual() {
    DesignDocument d;
    // The texts go into the file as they were typed, so a decimal comma, an empty entry, UTF-8
    // bytes, quotes and a backslash must all come through the JSON escaping unchanged.
    d.Entries = {"120", "1,5", "-3", "", "4k7 \xE2\x80\x94 \"x\"\\", "250", "0"};
    d.Overlays = {true, false, true, false, true};
    d.Stage.Open = true;
    d.Stage.Circuit = "mu-follower";
    d.Stage.Choke = true;
    d.Stage.Inputs["rk2"] = "1k5";
    d.Stage.Inputs["unbypassed"] = "1";
    d.Stage.Inputs["sections"] = "2";
    d.Stage.Inputs["drive"] = "abc";  // as typed, not yet a number
    d.Tube.Name = "6H30 \xC2\xB7 B1";
    // 0.18311111111111111 is written with 17 significant digits, the number a double may need to
    // come back to the same bits. A writer that rounded to fewer would show up here and in the 1.0
    // / 3 below.
    d.Tube.Model = TubeModel{0.18311111111111111, 15.1, 6.1, 3.6, 12.4, 0.000215, 1.36};
    d.Tube.Limits = {300, 0.0625, 1.0 / 3};
    Sample s;
    s.Name = "B1";
    s.FileName = "B1.utd";
    s.Format = "uTracer";
    // The order is grid V, plate V, plate mA, trusted, line. RefusedNamingFileAndField searches
    // the written text for these two points and for "B1.utd", so a change here needs the same
    // change in its table.
    s.Points = {{-2, 100, 12.345678901234567, true, 14}, {0.1, 1e-300, -1, false, 0}};
    d.Samples = {s, s};
    d.Samples[1].Name = "second";
    return d;
}

// Doubles are compared with EXPECT_EQ, not with a tolerance, since the file must give back the
// same value. The function has to stay void because ASSERT_EQ returns from it.
void ExpectSame(const DesignDocument& a, const DesignDocument& b) {
    EXPECT_EQ(a.Entries, b.Entries);
    EXPECT_EQ(a.Overlays, b.Overlays);
    EXPECT_EQ(a.Stage, b.Stage);
    EXPECT_EQ(a.Tube.Name, b.Tube.Name);
    // The member pointers come from the table of constants, so a constant added to kTubeConstants
    // is compared here without a further line.
    for (const TubeConstant& c : kTubeConstants) EXPECT_EQ(a.Tube.Model.*c.Member, b.Tube.Model.*c.Member) << c.Name;
    EXPECT_EQ(a.Tube.Limits.Vmax, b.Tube.Limits.Vmax);
    EXPECT_EQ(a.Tube.Limits.Imax, b.Tube.Limits.Imax);
    EXPECT_EQ(a.Tube.Limits.Wp, b.Tube.Limits.Wp);
    // A fatal check, since the loop indexes both lists by the size of a. With a shorter b it would
    // otherwise read past the end. The points below are guarded in the same way.
    ASSERT_EQ(a.Samples.size(), b.Samples.size());
    for (std::size_t i = 0; i < a.Samples.size(); ++i) {
        EXPECT_EQ(a.Samples[i].Name, b.Samples[i].Name);
        EXPECT_EQ(a.Samples[i].FileName, b.Samples[i].FileName);
        EXPECT_EQ(a.Samples[i].Format, b.Samples[i].Format);
        ASSERT_EQ(a.Samples[i].Points.size(), b.Samples[i].Points.size());
        for (std::size_t p = 0; p < a.Samples[i].Points.size(); ++p) {
            const MeasuredPoint &x = a.Samples[i].Points[p], &y = b.Samples[i].Points[p];
            EXPECT_EQ(x.GridV, y.GridV);
            EXPECT_EQ(x.PlateV, y.PlateV);
            EXPECT_EQ(x.PlateMa, y.PlateMa);
            EXPECT_EQ(x.Trusted, y.Trusted);
            EXPECT_EQ(x.Line, y.Line);
        }
    }
}

TEST(DesignFile, RoundTrip) {
    // The plain default and the unusual design take the same path. The first shows that untouched
    // fields are written in a form the reader accepts, the second that no field falls back to its
    // default unnoticed.
    for (const DesignDocument& d : {DesignDocument{}, Unusual()}) {
        const std::string text = WriteDesign(d);
        ExpectSame(ReadDesign(text, "/some/where/d.p6d"), d);
        // Written again, the same bytes: a saved design does not drift.
        EXPECT_EQ(WriteDesign(ReadDesign(text, "d.p6d")), text);
        EXPECT_TRUE(LooksLikeDesign(text));
    }
    // A default document is the window's starting design.
    const DesignDocument d;
    // The position in the array is the meaning of an entry, so the order counts as much as the
    // texts. The "300" here is the one the refusal table looks for as "end-v".
    EXPECT_EQ(d.Entries, (std::array<std::string, 7>{"80", "2", "8", "300", "10000", "200", "590"}));
    // Flags have no starting text of their own in this check: they start as "0", the others as the
    // table's Default. The at() throws for an input the default document lacks, which fails the
    // test too.
    for (const CircuitInput& input : StageInputs())
        EXPECT_EQ(d.Stage.Inputs.at(input.Key), input.Kind == InputKind::Flag ? "0" : input.Default) << input.Key;
}

// Every circuit of the table is a circuit a design may name.
TEST(DesignFile, EveryCircuit) {
    // The loop runs over the program's own table, so a new circuit is covered as soon as it is
    // listed there.
    for (const Circuit* circuit : Circuits()) {
        DesignDocument d;
        d.Stage.Circuit = circuit->Key;
        EXPECT_EQ(ReadDesign(WriteDesign(d), "d.p6d").Stage.Circuit, circuit->Key);
    }
}

// An input newer than the file (the file does not hold it) takes its starting text.
TEST(DesignFile, InputMissingTakesItsStart) {
    DesignDocument d;
    // A value away from its start, to show that filling in the missing rm leaves the inputs the
    // file does hold alone.
    d.Stage.Inputs["rl"] = "100k";
    std::string text = WriteDesign(d);
    // The trailing comma and space belong to the match, so that the text is still valid JSON once
    // the pair is cut out. This relies on rm not being the last input written.
    const std::string rm = "\"rm\": \"10000\", ";
    // Without this stop a change in the writer's spacing would hand npos to erase, which throws,
    // and the cause would be harder to see.
    ASSERT_NE(text.find(rm), std::string::npos);
    text.erase(text.find(rm), rm.size());
    const DesignDocument back = ReadDesign(text, "d.p6d");
    EXPECT_EQ(back.Stage.Inputs.at("rm"), FindStageInput("rm")->Default);
    EXPECT_EQ(back.Stage.Inputs.at("rl"), "100k");
}

// One faulty file, made from a good one by a single replacement, and the exact message it must
// bring.
struct Refused {
    const char* from;  // replaced in the written default design ("" : the whole text is `to`)
    std::string to;
    const char* message;
};

TEST(DesignFile, RefusedNamingFileAndField) {
    DesignDocument base;
    // The default design gets one sample with known points, so that the cases on samples have a
    // text to replace while the others still find the default values.
    base.Samples = Unusual().Samples;
    base.Samples.resize(1);
    const std::string good = WriteDesign(base);
    // Byte positions count from 1: the unfinished object is 32 bytes long, so the fault is at byte
    // 33. The 200 in the overlays case depends on all that is written ahead of that key and moves
    // with it. The overlong entry has 3 * 32767 + 1 = 98302 digits, one more than the 98301
    // allowed. In the NUL case the JSON escape takes four zeros, and the fifth is an ordinary
    // digit.
    const Refused cases[] = {
        {"", "", "d.p6d: not a design file (no JSON at byte 1)"},
        {"", "{\"format\": \"platograph-design\", ", "d.p6d: not a design file (no JSON at byte 33)"},
        {"", "[1, 2]", "d.p6d: not a design file (no JSON object)"},
        {"", "{\"format\": 1e999}", "d.p6d: not a design file (a number beyond the range of a double)"},
        {"", R"({"name": "6H30", "constants": {}})",
         "d.p6d: format: not a design file (no \"format\": \"platograph-design\")"},
        {"\"platograph-design\"", "\"platograph-tube\"",
         "d.p6d: format: not a design file (no \"format\": \"platograph-design\")"},
        {"\"version\": 1", "\"version\": 2", "d.p6d: version: 2 is newer than this program reads (1): made by a newer program"},
        {"\"version\": 1", "\"version\": 1.5", "d.p6d: version: must be a whole number from 1"},
        {"\"version\": 1,", "", "d.p6d: version: is missing"},
        {"\"version\": 1,", "\"version\": 1, \"colour\": \"red\",", "d.p6d: colour: is no key of a design"},
        {"\"end-v\": \"300\"", "\"end-v\": 300", "d.p6d: entries.end-v: must be a text"},
        {"\"end-v\": \"300\"", "\"end-v\": \"3\\u00000\"", "d.p6d: entries.end-v: holds a NUL character"},
        {"\"end-v\": \"300\", ", "", "d.p6d: entries.end-v: is missing"},
        {"\"end-v\": \"300\"", "\"end-v\": \"300\", \"end-w\": \"1\"", "d.p6d: entries.end-w: is no key of a design"},
        {"\"end-v\": \"300\"", "\"end-v\": \"" + std::string(3 * 32767 + 1, '9') + "\"",
         "d.p6d: entries.end-v: holds more than 98301 bytes"},
        {"\"wp\": false", "\"wp\": 0", "d.p6d: overlays.wp: must be true or false"},
        {"\"overlays\": {", "\"overlays\": [", "d.p6d: not a design file (no JSON at byte 200)"},
        {"\"circuit\": \"common-cathode\"", "\"circuit\": \"pentode\"", "d.p6d: stage.circuit: no circuit 'pentode'"},
        {"\"open\": false", "\"open\": \"no\"", "d.p6d: stage.open: must be true or false"},
        {"\"rl\": \"\"", "\"rl\": \"\", \"rq\": \"1\"", "d.p6d: stage.inputs.rq: is no input of the stage designer"},
        {"\"sections\": \"1\"", "\"sections\": \"3\"", "d.p6d: stage.inputs.sections: '3' is none of 1, 2"},
        {"\"unbypassed\": \"0\"", "\"unbypassed\": \"yes\"", "d.p6d: stage.inputs.unbypassed: must be \"0\" or \"1\""},
        {"\"name\": \"6H30\"", "\"name\": \"\"", "d.p6d: tube.name: the tube has no name"},
        {"\"DiodeRatio\": 960.0", "\"DiodeRatio\": 1e9",
         "d.p6d: tube.constants.DiodeRatio: 1e+09 is outside 0.3 to 100000"},
        {"\"DiodeRatio\": 960.0, ", "", "d.p6d: tube.constants.DiodeRatio: is missing"},
        {"\"DiodeRatio\": 960.0", "\"DiodeRatio\": \"960\"", "d.p6d: tube.constants.DiodeRatio: must be a number"},
        {"\"wp_w\": 4.0", "\"wp_w\": 0", "d.p6d: tube.limits.wp_w: must be a number above 0"},
        {"\"wp_w\": 4.0", "\"wp_w\": 4, \"pk_w\": 1", "d.p6d: tube.limits.pk_w: is no key of a design"},
        {"\"samples\": [", "\"samples\": [7, ", "d.p6d: samples[0]: must be an object"},
        {"\"file\": \"B1.utd\"", "\"file\": [\"B1.utd\"]", "d.p6d: samples[0].file: must be a text"},
        {"[-2.0, 100.0, 12.345678901234567, 1, 14]", "[-2.0, 100.0]",
         "d.p6d: samples[0].points[0]: must be [grid V, plate V, plate mA, trusted 0 or 1, line]"},
        {"[-2.0, 100.0, 12.345678901234567, 1, 14]", "[-2.0, \"100\", 12.3, 1, 14]",
         "d.p6d: samples[0].points[0][1]: must be a number"},
        {"[0.1, 1e-300, -1.0, 0, 0]", "[0.1, 1e-300, -1.0, 2, 0]", "d.p6d: samples[0].points[1][3]: must be 0 or 1"},
        {"[0.1, 1e-300, -1.0, 0, 0]", "[0.1, 1e-300, -1.0, 0, -4]",
         "d.p6d: samples[0].points[1][4]: must be a line number of 0 or more"},
        {"[0.1, 1e-300, -1.0, 0, 0]", "[0.1, 1e-300, -1.0, 0, 1e12]",
         "d.p6d: samples[0].points[1][4]: must be a line number of 0 or more"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.message);
        std::string text = c.to;
        // An empty `from` leaves `to` as the whole file, which is how the empty file itself is
        // tried. Searching for an empty text would instead match at 0 and put `to` in front of the
        // good design.
        if (*c.from != '\0') {
            text = good;
            // Only the first match is replaced, so `from` must be long enough to hit the intended
            // field first. A text that is not found stops the test, as the unchanged design would
            // be read without a fault.
            const std::size_t at = text.find(c.from);
            ASSERT_NE(at, std::string::npos) << c.from;
            text.replace(at, std::string_view(c.from).size(), c.to);
        }
        try {
            // The reader works on the text it is given, and the path serves the message: a full
            // path goes in, and the expected messages start with its last part, d.p6d.
            ReadDesign(text, "/home/me/designs/d.p6d");
            ADD_FAILURE() << "read";
        } catch (const DesignFileError& e) {
            // The whole message is compared, which EXPECT_THROW could not do. A failed case does
            // not end the loop, so one run shows every message that differs.
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// What cannot be read back is never written.
TEST(DesignFile, WriterRefusesWhatCannotBeRead) {
    DesignDocument d = Unusual();
    // JSON has no way to write a NaN, so the writer has to refuse it.
    d.Samples[0].Points[0].PlateMa = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(WriteDesign(d), DesignFileError);
    d = Unusual();
    d.Tube.Model.MuBase = 1e9;
    try {
        WriteDesign(d);
        ADD_FAILURE() << "written";
    } catch (const DesignFileError& e) {
        // The field is named as in a reading error, with "design" in the place of the file name,
        // as the writer is given no path.
        EXPECT_EQ(std::string(e.what()), "cannot be written: design: tube.constants.MuBase: 1e+09 is outside 2 to 200");
    }
    // Each case starts from a fresh good design. With the fault of the case before still in place,
    // the throw would prove nothing about a sample without points.
    d = Unusual();
    d.Samples[0].Points.clear();
    EXPECT_THROW(WriteDesign(d), DesignFileError);
}

TEST(DesignFile, BoundedReader) {
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("platograph-designfile-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto big = folder / "big.p6d";
    {
        // The inner block closes the stream, so the text is on disk before the file is resized.
        std::ofstream out(big, std::ios::binary);
        out << "{\"format\": \"platograph-design\"}";
    }
    // Growing the file fills it with zero bytes after the short JSON text. One byte above the
    // limit, 67108864 + 1 = 67108865, is the smallest size that must be refused.
    std::filesystem::resize_file(big, kMaxDesignFileBytes + 1);
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {folder.string(), folder.filename().string() + ": is a folder, not a file"},
        {"/dev/zero", "zero: is a device, not a file"},
        {(folder / "none.p6d").string(), "none.p6d: cannot be opened (No such file or directory)"},
        {big.string(), "big.p6d: 67108865 bytes is more than a design file holds (at most 67108864 bytes)"},
    };
    for (const auto& c : cases) {
        try {
            ReadDesignFile(c.path);
            ADD_FAILURE() << c.path;
        } catch (const DesignFileError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // The big file looks like a design by its first bytes; a device and a folder do not.
    EXPECT_TRUE(FileLooksLikeDesign(big.string()));
    // /dev/zero never ends, so a check that read it to the end would hang here instead of
    // answering false.
    EXPECT_FALSE(FileLooksLikeDesign("/dev/zero"));
    EXPECT_FALSE(FileLooksLikeDesign(folder.string()));
    // The checks above are not fatal, so the folder is removed after a failed one too.
    std::filesystem::remove_all(folder);
}

TEST(DesignFile, LooksLikeDesign) {
    // The answer is a guess from the start of the text, not a reading: a format of "x" passes here
    // and is refused by ReadDesign. In the last case 5001 bytes precede the key, which is too far
    // in to be seen.
    const struct {
        std::string text;
        bool design;
    } cases[] = {
        {"\xEF\xBB\xBF\n  {\"format\": \"platograph-design\"}", true},
        {"{\"version\": 1, \"format\": \"x\"}", true},  // a design reading refuses
        {"{\"name\": \"6H30\", \"constants\": {}}", false},  // a tube file
        {"Point  Curve  Ia (mA)  Is (mA)  Vg (V)  Va (V)  Vs (V)  Vf (V)", false},
        {"kind,grid_v,plate_v,plate_ma\n", false},
        {"", false},
        {"{" + std::string(5000, ' ') + "\"format\"", false},  // beyond the first bytes
    };
    // The label is cut to 40 bytes, since one of the texts is over 5000 long.
    for (const auto& c : cases) EXPECT_EQ(LooksLikeDesign(c.text), c.design) << c.text.substr(0, 40);
}

}  // namespace
}  // namespace platograph
