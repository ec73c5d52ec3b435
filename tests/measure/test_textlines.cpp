// SPDX-License-Identifier: GPL-3.0-or-later
// The readers' text handling: line numbers across line ends, fields, numbers.
#include <gtest/gtest.h>

#include "measure/textlines.h"

namespace platograph::measure {
namespace {

TEST(TextLines, NumbersCountEveryLineEnd) {
    const auto lines = SplitLines("a\r\n\r\nb\rc\n\n  d  \n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Number, 1);
    EXPECT_EQ(lines[1].Text, "b");
    EXPECT_EQ(lines[1].Number, 3);
    EXPECT_EQ(lines[2].Number, 4);
    EXPECT_EQ(lines[3].Text, "d");
    EXPECT_EQ(lines[3].Number, 6);
}

TEST(TextLines, Numbers) {
    struct Case {
        const char* text;
        bool decimalComma;
        bool number;
        double value;
    };
    // Underflow and overflow differ: 1e-400 is accepted and reads as 0, while 1e400 is refused.
    // The value of a refused text is a filler that is not compared.
    const Case cases[] = {
        {"1.5", false, true, 1.5},   {"+2", false, true, 2},      {"-0.25e1", false, true, -2.5},
        {"1,5", true, true, 1.5},    {"1,5", false, false, 0},    {".5", false, true, 0.5},
        {"1e-400", false, true, 0},  {"1e+400", false, false, 0},  {"1e400", false, false, 0},  {"NaN", false, false, 0},
        {"-Inf", false, false, 0},   {"infinity", false, false, 0}, {"", false, false, 0},
        {"-", false, false, 0},      {"1.5V", false, false, 0},   {"0x1p3", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsNumber(c.text, c.decimalComma), c.number);
        if (c.number) {
            EXPECT_DOUBLE_EQ(ParseNumber(c.text, 1, c.decimalComma), c.value);
        }
    }
}

TEST(TextLines, Fields) {
    // The blank after the last separator still makes a third, empty field.
    const auto f = SplitFields(" a ;\"b c\"; ", ';');
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0], "a");
    EXPECT_EQ(f[1], "b c");
    EXPECT_EQ(f[2], "");
    // Here a run of mixed blanks separates once, and blanks at either end add no field.
    const auto b = SplitBlanks("  1\t 2   3 ");
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[2], "3");
}

}  // namespace
}  // namespace platograph::measure
