// SPDX-License-Identifier: GPL-3.0-or-later
// Entry texts: the null test, decimal commas, and conversion to numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "plot/entries.h"
#include "support/fakes.h"

namespace platograph {
namespace {

using testing::FakeEntryBoxes;

// Null is a property of the text, not of its value: "00" and "-0" convert to zero but are not
// null, while "-" and "." are null although neither conversion accepts them. Testing for null
// after converting would therefore raise errors for such texts.
class NullTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(NullTexts, AreNull) { EXPECT_TRUE(IsNullEntry(GetParam())) << "'" << GetParam() << "'"; }

// Zeros count as null up to six decimals, with or without the leading 0; a seventh decimal makes
// the text an ordinary number, as the near misses below show.
INSTANTIATE_TEST_SUITE_P(All18AndEmpty, NullTexts,
                         ::testing::Values("", " ", "-", "-.", "0", ".", ".0", "0.0", ".00", ".000", ".0000",
                                           ".00000", ".000000", "0.", "0.00", "0.000", "0.0000", "0.00000",
                                           "0.000000"));

class NotNullTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(NotNullTexts, AreNotNull) { EXPECT_FALSE(IsNullEntry(GetParam())) << "'" << GetParam() << "'"; }

// No trimming, character for character: near misses are numbers (or errors) to convert.
INSTANTIATE_TEST_SUITE_P(NearMisses, NotNullTexts,
                         ::testing::Values("00", "-0", "  ", " 0", "0 ", ".0000000", "0.0000000", "-0.", "+",
                                           "0,0", "1", "-.0", "abc"));

// The result need not be a number: "2.5.1" has two points and is left for the conversion to
// refuse. Both conversions reject a comma, so "1,5" has to pass through here before it can be read
// as 1.5.
TEST(NormalizeDecimalComma, ReplacesEveryCommaAndPutsCaretAtEnd) {
    FakeEntryBoxes boxes;
    boxes.Set(Entry::StepV, "2,5,1");
    NormalizeDecimalComma(boxes, Entry::StepV);
    EXPECT_EQ(boxes.Text(Entry::StepV), "2.5.1");
    EXPECT_EQ(boxes.Caret(Entry::StepV), 5);
}

// A text without commas is still written once, and the caret still moves to the end. The caret is
// asserted to start at 1 so that its move to 3 proves something.
TEST(NormalizeDecimalComma, WritesBackUnchangedText) {
    FakeEntryBoxes boxes;
    boxes.Set(Entry::EndV, "300");
    ASSERT_EQ(boxes.Caret(Entry::EndV), 1);
    NormalizeDecimalComma(boxes, Entry::EndV);
    EXPECT_EQ(boxes.Text(Entry::EndV), "300");
    EXPECT_EQ(boxes.Caret(Entry::EndV), 3);
    EXPECT_EQ(boxes.writes, std::vector<Entry>{Entry::EndV});
}

// An empty box is the exception to the write-back: no write is recorded at all, so code that
// reacts to writes sees nothing.
TEST(NormalizeDecimalComma, LeavesEmptyBoxUntouched) {
    FakeEntryBoxes boxes;
    boxes.Set(Entry::Rk, "");
    NormalizeDecimalComma(boxes, Entry::Rk);
    EXPECT_TRUE(boxes.writes.empty());
    EXPECT_EQ(boxes.Caret(Entry::Rk), 0);
}

struct IntCase {
    const char* text;
    std::int32_t value;
};

class IntTexts : public ::testing::TestWithParam<IntCase> {};

TEST_P(IntTexts, Convert) { EXPECT_EQ(EntryToInt(GetParam().text), GetParam().value); }

// Signs and leading zeros are accepted, and both ends of the 32-bit range convert exactly; one
// step beyond either end is among the invalid texts below.
INSTANTIATE_TEST_SUITE_P(Valid, IntTexts,
                         ::testing::Values(IntCase{"80", 80}, IntCase{"00", 0}, IntCase{"-0", 0},
                                           IntCase{"+7", 7}, IntCase{"-300", -300}, IntCase{"0012", 12},
                                           IntCase{"2147483647", std::numeric_limits<std::int32_t>::max()},
                                           IntCase{"-2147483648", std::numeric_limits<std::int32_t>::min()}));

class BadIntTexts : public ::testing::TestWithParam<const char*> {};

// The message must quote the text exactly as given, blanks included, so " 8" appears with its
// space. An exception of another type is not caught here and fails the test.
TEST_P(BadIntTexts, FailQuotingTheText) {
    const std::string text = GetParam();
    try {
        EntryToInt(text);
        FAIL() << "'" << text << "' converted";
    } catch (const ConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid integer value");
    }
}

// Nothing is trimmed and no fraction is dropped, so "8.0" fails although its value is whole. The
// twenty-digit text is too large even for 64 bits, which catches a range check made after a wider
// sum has wrapped. The last text is a full-width digit, not ASCII.
INSTANTIATE_TEST_SUITE_P(Invalid, BadIntTexts,
                         ::testing::Values("", "abc", "2.5", "8.0", "1e3", " 8", "8 ", "+", "-", "+-1", "--1",
                                           "0x10", "2147483648", "-2147483649", "99999999999999999999", "1,5",
                                           "８"));

struct FloatCase {
    const char* text;
    double value;
};

class FloatTexts : public ::testing::TestWithParam<FloatCase> {};

// The sign bit is compared separately because -0.0 == 0.0 holds, so equality alone would accept a
// lost minus sign.
TEST_P(FloatTexts, Convert) {
    const double v = EntryToFloat(GetParam().text);
    EXPECT_EQ(v, GetParam().value) << GetParam().text;
    EXPECT_EQ(std::signbit(v), std::signbit(GetParam().value)) << GetParam().text;
}

// Values too small for a double become zero and keep their sign: "-1e-400" gives -0.0. In
// "0.00001e-320" the exponent alone is still within the denormal range, but digits and exponent
// together make 1e-325, which rounds to zero.
INSTANTIATE_TEST_SUITE_P(
    Valid, FloatTexts,
    ::testing::Values(FloatCase{"2.5", 2.5}, FloatCase{"590", 590}, FloatCase{"0", 0}, FloatCase{"0.", 0},
                      FloatCase{".0", 0}, FloatCase{".000000", 0}, FloatCase{"-.5", -0.5}, FloatCase{"+1.25", 1.25},
                      FloatCase{"5.", 5}, FloatCase{"1e3", 1000}, FloatCase{"1E+3", 1000},
                      FloatCase{"2.5e-1", 0.25}, FloatCase{"-0", -0.0}, FloatCase{"1e308", 1e308},
                      FloatCase{"0.1", 0.1}, FloatCase{"1e-400", 0.0}, FloatCase{"-1e-400", -0.0},
                      FloatCase{"0.00001e-320", 0.0}, FloatCase{"1000000", 1e6}));

class BadFloatTexts : public ::testing::TestWithParam<const char*> {};

TEST_P(BadFloatTexts, FailQuotingTheText) {
    const std::string text = GetParam();
    try {
        EntryToFloat(text);
        FAIL() << "'" << text << "' converted";
    } catch (const ConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'" + text + "' is not a valid floating point value");
    }
}

// Overflow is an error, unlike underflow, and is judged on the whole value: 1e20 times 1e300 is
// 1e320, beyond a double's range of about 1.8e308, though the exponent 300 alone would fit.
// Infinities, NaN and hexadecimal floats, which the C library's strtod would take, are refused.
INSTANTIATE_TEST_SUITE_P(Invalid, BadFloatTexts,
                         ::testing::Values("", " ", "-", "-.", ".", "abc", "1e", "1e+", "e5", ".e5", "1.2.3",
                                           " 1", "1 ", "inf", "-inf", "nan", "infinity", "0x1p3", "1,5", "1e999",
                                           "-1e999", "100000000000000000000e300", "++1", "1d3"));

}  // namespace
}  // namespace platograph
