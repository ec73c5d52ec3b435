// SPDX-License-Identifier: GPL-3.0-or-later
// The readers over a table of small fixtures: each format is recognised by
// its content (whatever the file is called), its points read with their units
// and trust; each faulty file gives one message naming the file and the line.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "measure/readers.h"
#include "measure/sample.h"
#include "support/models.h"

namespace platograph {
namespace {

using testing::Fixture;

std::string TextOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The message of the MeasureError that read raises, or "(read)" when it reads.
template <typename Read>
std::string MessageOf(Read read) {
    try {
        read();
    } catch (const MeasureError& e) {
        return e.what();
    }
    return "(read)";
}

struct GoodFile {
    const char* file;
    const char* format;
    std::size_t points;
    std::size_t trusted;
    MeasuredPoint first;  // the first point as read
    MeasuredPoint firstUntrusted;
};

const GoodFile kGood[] = {
    // CRLF, a title line before the header, Ia = -1 where the tracer skipped a point
    {"B1.utd", "uTracer", 50, 43, {0, 20, 9.871, true, 3}, {0, 120, -1, false, 8}},
    // '%' comments, current in A, the plate supply's limiter flag set on clipped readings
    {"B2.dat", "curve tracer", 27, 22, {-0.9941, 25.018, 4.946, true, 5}, {-1.0002, 100, 80, false, 9}},
    // semicolons, decimal commas, current in A
    {"C.csv", "CSV", 16, 16, {0, 30, 16.42, true, 2}, {}},
    // tabs, a '#' comment, names carrying mA, a negative reading
    {"B1.tsv", "CSV", 14, 13, {-1, 40, 16, true, 3}, {-9, 40, -0.02, false, 16}},
    // the program's own curve data: the curve rows only
    {"typical.csv", "curve data", 19, 19, {0, 0, 0, true, 2}, {}},
};

TEST(Readers, GoodFiles) {
    for (const GoodFile& g : kGood) {
        SCOPED_TRACE(g.file);
        const Sample s = ReadMeasurementFile(Fixture(g.file));
        EXPECT_EQ(s.Format, g.format);
        EXPECT_EQ(s.FileName, g.file);
        ASSERT_EQ(s.Points.size(), g.points);
        std::size_t trusted = 0;
        const MeasuredPoint* untrusted = nullptr;
        for (const MeasuredPoint& p : s.Points) {
            trusted += p.Trusted;
            if (!p.Trusted && untrusted == nullptr) untrusted = &p;
        }
        EXPECT_EQ(trusted, g.trusted);
        const auto same = [](const MeasuredPoint& a, const MeasuredPoint& b) {
            EXPECT_NEAR(a.GridV, b.GridV, 1e-12);
            EXPECT_NEAR(a.PlateV, b.PlateV, 1e-12);
            EXPECT_NEAR(a.PlateMa, b.PlateMa, 1e-9);
            EXPECT_EQ(a.Trusted, b.Trusted);
            EXPECT_EQ(a.Line, b.Line);
        };
        same(s.Points.front(), g.first);
        if (g.trusted < g.points) {
            ASSERT_NE(untrusted, nullptr);
            same(*untrusted, g.firstUntrusted);
        }
        // recognised by content: the same text under another name reads the same
        EXPECT_EQ(ReadMeasurements(TextOf(Fixture(g.file)), "renamed.txt").Points.size(), g.points);
    }
}

TEST(Readers, SampleNames) {
    EXPECT_EQ(SampleNameOf("/home/me/tubes/B1.utd"), "B1");
    EXPECT_EQ(SampleNameOf("C:\\tubes\\6H30 A.dat"), "6H30 A");
    EXPECT_EQ(SampleNameOf("noext"), "noext");
    EXPECT_EQ(SampleNameOf(".hidden"), ".hidden");
    EXPECT_EQ(SampleNameOf("a.b.csv"), "a.b");
}

struct BadFile {
    const char* file;
    const char* message;
};

const BadFile kBad[] = {
    {"empty.csv", "empty.csv: the file is empty"},
    {"header_only.utd", "header_only.utd: no measured points, only a header"},
    {"binary.dat", "binary.dat: line 2: not a text file (byte 0)"},
    {"columns.dat", "columns.dat: line 17: 4 columns, expected 10"},
    {"nan.csv", "nan.csv: line 3: 'nan' is not a finite number"},
    {"overflow.csv", "overflow.csv: line 3: '1e999' is not a finite number"},
    {"inf.utd", "inf.utd: line 7: 'inf' is not a finite number"},
    {"kind.csv", "kind.csv: line 2: 'spline' is not a kind of point (curve, load, bias)"},
    // "Ia (mA)" in place of "Vs (V)": which current is meant?
    {"twice.utd", "twice.utd: line 2: columns 3 and 7 are both named 'Ia (mA)'"},
    {"letter.txt",
     "letter.txt: not a measurement file this program reads (a uTracer .utd file, curve-tracer .dat data, or a CSV "
     "or TSV table whose header names the grid voltage, plate voltage and plate current)"},
    {"nocurrent.csv",
     "nocurrent.csv: not a measurement file this program reads (a uTracer .utd file, curve-tracer .dat data, or a "
     "CSV or TSV table whose header names the grid voltage, plate voltage and plate current)"},
    {"no such file.csv", "no such file.csv: cannot be opened (No such file or directory)"},
};

TEST(Readers, BadFiles) {
    for (const BadFile& b : kBad) {
        SCOPED_TRACE(b.file);
        EXPECT_EQ(MessageOf([&] { ReadMeasurementFile(Fixture(b.file)); }), b.message);
    }
}

// Inline texts for what a fixture shows less clearly: texts that read (each
// with a first point of 40 mA) ...
struct ReadText {
    const char* name;
    const char* text;
    std::size_t points;
};

const ReadText kReadTexts[] = {
    {"CR line ends", "Vg,Va,Ia\r0,100,40\r-2,100,20\r", 2},
    {"a byte order mark", "\xEF\xBB\xBFVg,Va,Ia\n0,100,40\n", 1},
    {"current in amperes", "Ug\tUa\tIa [A]\n0\t100\t0,04\n", 1},
    {"current in microamperes", "Vg;Vp;Ip (uA)\n0;100;40000\n", 1},
    {"quoted names", "\"Vg\",\"Va\",\"Ia (mA)\"\n0,100,40\n", 1},
};

TEST(Readers, Texts) {
    for (const ReadText& c : kReadTexts) {
        SCOPED_TRACE(c.name);
        const Sample s = ReadMeasurements(c.text, "x.csv");
        ASSERT_EQ(s.Points.size(), c.points);
        EXPECT_NEAR(s.Points.front().PlateMa, 40, 1e-12);
    }
}

// ... and texts refused, each with the beginning of its message.
struct RefusedText {
    const char* name;
    const char* text;
    const char* message;
};

const RefusedText kRefusedTexts[] = {
    {"a column named twice", "Vg,Va,Ia,Ip\n0,100,40,40\n", "x.csv: line 1: columns 3 'Ia' and 4 'Ip' both hold the plate current"},
    {"a column named twice after a comment", "# B1\nVg;Va;Ia (mA);vg\n0;100;40;0\n",
     "x.csv: line 2: columns 1 'Vg' and 4 'vg' both hold the grid voltage"},
    {"a unit that does not fit", "Vg,Va,Ia (V)\n0,100,40\n", "x.csv: not a measurement file"},
    {"an empty field", "Vg,Va,Ia\n0,,40\n", "x.csv: line 2: '' is not a number"},
    {"a short row", "Vg,Va,Ia\n0,100\n", "x.csv: line 2: 2 columns, expected 3"},
    {"a decimal comma with comma separators", "Vg,Va,Ia\n0,100,4,5\n", "x.csv: line 2: 4 columns, expected 3"},
    {"hex is no number", "Vg,Va,Ia\n0,0x10,40\n", "x.csv: line 2: '0x10' is not a number"},
    {"blank lines only", "\n \r\n\t\n", "x.csv: the file is empty"},
};

TEST(Readers, RefusedTexts) {
    for (const RefusedText& c : kRefusedTexts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MessageOf([&] { ReadMeasurements(c.text, "x.csv"); }).substr(0, std::strlen(c.message)),
                  c.message);
    }
}

// A 50 MB file is refused by its size, before a byte of it is read.
TEST(Readers, LargeFilesAreRefused) {
    const std::string row = "-2,100,20\n";
    std::string text = "Vg,Va,Ia\n";
    while (text.size() < (50u << 20)) text += row;
    const std::string tooLarge = ": " + std::to_string(text.size()) +
                                 " bytes is more than a measurement file holds (at most 16777216 bytes)";
    EXPECT_EQ(MessageOf([&] { ReadMeasurements(text, "big.csv"); }), "big.csv" + tooLarge);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "platograph-big-measure.csv";
    std::ofstream(path, std::ios::binary) << text;
    EXPECT_EQ(MessageOf([&] { ReadMeasurementFile(path.string()); }), "platograph-big-measure.csv" + tooLarge);
    std::filesystem::remove(path);
    // just below the limit it reads every row
    text.resize(kMaxMeasureFileBytes - kMaxMeasureFileBytes % row.size() + 9 - row.size());
    EXPECT_EQ(ReadMeasurements(text, "big.csv").Points.size(), (text.size() - 9) / row.size());
}

// The table is made of the reader files the build finds: in its Order (the
// first of equally sure readers wins), its extensions each once in that order.
TEST(ReaderTable, FoundFilesInTheirOrder) {
    std::vector<std::string> names;
    for (const measure::MeasureReader& reader : measure::MeasureReaders()) names.emplace_back(reader.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"uTracer", "curve tracer", "curve data", "CSV"}));
    EXPECT_EQ(measure::MeasureFileExtensions(), (std::vector<std::string>{"utd", "dat", "csv", "tsv", "txt"}));
}

}  // namespace
}  // namespace platograph
