// SPDX-License-Identifier: GPL-3.0-or-later
// Worked values of the digit patterns, the general notation and the eight
// engineering-unit formatters.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "format/formats.h"

namespace platograph {
namespace {

// Tables of input and exact expected text drive the number formatters, from the bare digit
// patterns through the general notation to the functions that pick a scale and append a unit. Many
// rows sit on a tie or one representable step from a threshold, so the literal's type, double or
// long double, is part of the case. Later tests cover non-finite and extreme values and read
// random texts back as numbers. The decimal separator is a setting shared by the formatters; the
// fixture that changes it puts the point back, which the other expectations depend on.
struct PatternCase {
    const char* pattern;
    // A double literal is widened with its binary error intact, while an L literal is rounded on
    // the finer long double grid. That is why 1.005 gives "1" but 1.005L gives "1.01" under the
    // same pattern.
    long double value;
    const char* expected;
};

// Rounding takes two steps: the value is expanded to 18 significant digits, then those digits are
// rounded to the pattern's places with ties away from zero. A "0" forces its digit and a "#" drops
// it when it is an outer zero. For 0.0999 under ".00#", three places give .100, and the optional
// last zero goes, leaving ".10". The sign is dropped when the rounded digits are all zero.
TEST(FormatPattern, RendersThePatternTable) {
    const PatternCase cases[] = {
        {"#", 0.4L, ""},
        {"#", 0.6L, "1"},
        {"#", 2.5L, "3"},
        {"#", -2.5L, "-3"},
        {"#", 0.0L, ""},
        {"#", 12345.0L, "12345"},
        {"#.##", 0.5L, ".5"},
        {"#.##", 1234.0L, "1234"},
        {"#.##", 0.125L, ".13"},
        {"0.##", 0.125L, "0.13"},
        {"0.##", 2.675, "2.67"},  // the double 2.675 lies just below the tie
        {"0.##", 0.0L, "0"},
        {"#.0", 99.96, "100.0"},
        {"#.0", 0.5L, ".5"},
        {"#.0", 0.0L, ".0"},
        {"#.00", 0.05, ".05"},
        {"#.00", -0.001, ".00"},
        {"0", -0.3, "0"},
        {"0.0#", 0.999, "1.0"},
        {".00#", 0.0999, ".10"},
        {".00#", -0.05, "-.05"},
        {".0000#", 0.000123456, ".00012"},
        // A value that rounds to zero renders as the pattern renders zero.
        {"#.#", 0.01, ""},
        {"#.##", 0.004, ""},
        {"#.00", 0.0L, ".00"},
        {"0", 0.0L, "0"},
        {"0.00", 0.0L, "0.00"},
        {"0.00", -0.004, "0.00"},
        {"#", -0.4, ""},
        // Carries through every digit into the next decade.
        {"#", 999.5L, "1000"},
        {"#.##", 9.995L, "10"},
        {"0.##", 0.0051L, "0.01"},
        {"#", 0.5L, "1"},
        {"#", -0.5L, "-1"},
        {"0", 0.49L, "0"},
        // Leading zeros from the first "0" left of the point.
        {"#00.#", 5.25L, "05.3"},
        {"000", 7.0L, "007"},
        {"0#.#", 5.0L, "05"},
        // Ties on the 18-digit expansion: 1.005 as a double is 1.00499999999999989...
        {"#.##", 1.005, "1"},
        {"#.##", 1.005L, "1.01"},
        {"#.###", 1.0005L, "1.001"},
        {"0.00", -5000.0L, "-5000.00"},
        // Just below the tie in binary, but the 18-digit expansion reads 0.125000...
        {"#.##", std::nextafter(0.125L, 0.0L), ".13"},
        {"#.##", std::nextafter(0.125, 0.0), ".12"},  // 0.124999999999999986...
        // Digits below the 18th significant place are zeros.
        {"#", 123456789012345678901.0L, "123456789012345679000"},
        {"#.##", 1e20L, "100000000000000000000"},
    };
    for (const auto& c : cases) {
        // The trace shows six decimals of a double, so neighbouring long doubles look alike in a
        // failure message; the check itself gets the full value.
        SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" value " +
                     std::to_string(static_cast<double>(c.value)));
        EXPECT_EQ(FormatPattern(c.pattern, c.value), c.expected);
    }
}

// The pattern has no effect on these words: no forced zeros or point are added. Infinity keeps its
// sign, NaN loses it.
TEST(FormatPattern, NonFiniteValuesGiveFixedWords) {
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    for (std::string_view pattern : {"#", "0.00", ".0000#", "0.######"}) {
        SCOPED_TRACE(std::string(pattern));
        EXPECT_EQ(FormatPattern(pattern, nan), "NAN");
        EXPECT_EQ(FormatPattern(pattern, -nan), "NAN");
        EXPECT_EQ(FormatPattern(pattern, inf), "INF");
        EXPECT_EQ(FormatPattern(pattern, -inf), "-INF");
    }
}

TEST(FormatPattern, HugeAndTinyValuesRenderInFull) {
    const std::string e300 = FormatPattern("#.##", 1e300);
    // 1e300 has 301 integer digits, and "#.##" adds neither zeros nor a point for an empty
    // fraction.
    ASSERT_EQ(e300.size(), 301u);
    EXPECT_EQ(e300.substr(0, 18), "100000000000000005");  // 18 digits of the double 1e300
    // Finding no other character from position 18 on proves both the zero fill and the absence of
    // a point.
    EXPECT_EQ(e300.find_first_not_of('0', 18), std::string::npos);

    const std::string max = FormatPattern("0.00", LDBL_MAX);
    // LDBL_MAX_10_EXP + 1 is the count of integer digits and 3 is the length of ".00". These
    // expectations hold for the 80-bit extended long double, whose largest value is about
    // 1.19E4932.
    EXPECT_EQ(max.size(), static_cast<std::size_t>(LDBL_MAX_10_EXP + 1 + 3));
    EXPECT_EQ(max.substr(0, 18), "118973149535723177");
    EXPECT_EQ(max.substr(max.size() - 3), ".00");

    // One character more than the digit count: the minus in the pattern and the sign of the value
    // together yield a single "-".
    EXPECT_EQ(FormatPattern("-#", -LDBL_MAX).size(), static_cast<std::size_t>(LDBL_MAX_10_EXP + 2));
    EXPECT_EQ(FormatPattern("0.00", LDBL_TRUE_MIN), "0.00");
    // With optional digits only, a value that rounds to zero leaves an empty text, without even
    // the sign.
    EXPECT_EQ(FormatPattern("#.######", -DBL_MIN), "");
}

struct GeneralCase {
    long double value;
    const char* expected;
};

// The notation is chosen after rounding to 15 digits: fixed from 0.0001 to below 1E15, exponent
// form outside. So 9.999999999999995e-5L carries up to "0.0001", and 999999999999999.5L carries
// out of fixed notation to "1E15". Trailing zeros are dropped, and the exponent has no plus sign
// or padding.
TEST(FormatGeneral, RendersFifteenSignificantDigits) {
    const GeneralCase cases[] = {
        {0.0L, "0"},
        {-0.0L, "0"},
        {0.00005, "5E-5"},
        {-1.25e-7, "-1.25E-7"},
        {0.0000123456789012345678L, "1.23456789012346E-5"},
        {0.00000032, "3.2E-7"},
        {std::nextafter(0.0001, 0.0), "0.0001"},  // carried up into fixed notation
        {0.0001L, "0.0001"},
        {0.00012345L, "0.00012345"},
        {1.5L, "1.5"},
        {-250.0L, "-250"},
        {123456789012345.0L, "123456789012345"},
        {999999999999999.4L, "999999999999999"},
        {999999999999999.5L, "1E15"},
        {1e15L, "1E15"},
        {1.5e20L, "1.5E20"},
        {1e-300, "1E-300"},
        {2.0L / 3.0L, "0.666666666666667"},
        {-2.0L / 3.0L * 1e-9L, "-6.66666666666667E-10"},
        {9.999999999999995e-5L, "0.0001"},
        {1.000000000000005L, "1.00000000000001"},  // tie on the 15th digit goes away from zero
        {-1.000000000000005L, "-1.00000000000001"},
        {1.0000000000000049L, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FormatGeneral(c.value), c.expected);
    }
}

TEST(FormatGeneral, ExtremesAndNonFinite) {
    EXPECT_EQ(FormatGeneral(LDBL_MAX), "1.18973149535723E4932");
    // Even the smallest subnormal is expanded to 15 digits, although its binary form holds a
    // single significant bit.
    EXPECT_EQ(FormatGeneral(-LDBL_TRUE_MIN), "-3.64519953188247E-4951");
    EXPECT_EQ(FormatGeneral(std::numeric_limits<long double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatGeneral(std::numeric_limits<long double>::infinity()), "INF");
    EXPECT_EQ(FormatGeneral(-std::numeric_limits<long double>::infinity()), "-INF");
}

struct DoubleCase {
    double value;
    const char* expected;
};

// Kept apart from DoubleCase so that long double inputs reach the formatter without being
// narrowed.
struct LongCase {
    long double value;
    const char* expected;
};

// The signature of the formatter passed in selects between the two overloads, and with it the type
// in which the table values are stored.
void ExpectAll(std::string (*format)(double), const char* name,
               std::initializer_list<DoubleCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name) + "(" + std::to_string(c.value) + ")");
        EXPECT_EQ(format(c.value), c.expected);
    }
}

void ExpectAll(std::string (*format)(long double), const char* name,
               std::initializer_list<LongCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(name) + "(" + std::to_string(static_cast<double>(c.value)) + ")");
        EXPECT_EQ(format(c.value), c.expected);
    }
}

// The row is chosen from the magnitude before rounding, and the unit is not revised after a carry:
// 0.09996 lies below 0.1, so it becomes 99.96 mV and prints as "100 mv". Exact zero has its own
// text "0 v", while a tiny value that rounds to zero prints "0 mv".
TEST(FormatVolts, Table) {
    ExpectAll(FormatVolts, "FormatVolts",
              {{250000, "250 kv"}, {54321, "54.3 kv"}, {1500, "1.5 kv"}, {2000, "2 kv"},
               {270, "270 v"}, {99.96, "100 v"}, {45.5, "45.5 v"}, {30, "30 v"}, {5, "5 v"},
               {0.5, "0.5 v"}, {0.05, "50 mv"}, {-0.05, "-50 mv"}, {0.0004, "0 mv"},
               {0, "0 v"}, {-0, "0 v"}, {-45, "-45 v"},
               // on a threshold the higher row wins
               {1000, "1 kv"}, {100, "100 v"}, {10, "10 v"}, {0.1, "0.1 v"},
               {std::nextafter(0.1, 0.0), "100 mv"}, {-0.1, "-0.1 v"},
               {100000, "100 kv"}, {10000, "10 kv"},
               // carries into the next decade, row unchanged
               {9.996, "10 v"}, {99999.6, "100 kv"}, {0.09996, "100 mv"},
               // rounding to zero loses the sign
               {-0.0003, "0 mv"}, {-0.0004999, "0 mv"}, {-0.0005, "-1 mv"}});
}

// A non-negative number starts with a space where a negative one has its minus, which keeps the
// digits aligned. Decimals shrink as the value grows, from 5.00 over 45.0 to "250.", whose point
// stays. The small rows are not symmetric: 0.05 gives " 50 mv" but -0.05 gives " 0.00 v".
TEST(FormatVoltsReadout, Table) {
    // The millivolt row begins strictly above the exact decimal 0.000001. This double falls short
    // of it and gives " 0.00 v"; the next double up passes it and gives " 0 mv".
    const double millionth = 0.000001;  // the nearest double lies below the decimal
    ExpectAll(FormatVoltsReadout, "FormatVoltsReadout",
              {{250, " 250. v"}, {-150, "-150. v"}, {45, " 45.0 v"}, {12.34, " 12.3 v"},
               {-12.3, "-12.3 v"}, {5, " 5.00 v"}, {0.5, " 0.50 v"}, {-3.456, "-3.46 v"},
               {0.05, " 50 mv"}, {0.0004, " 0 mv"}, {0, " 0.00 v"}, {-0.0, " 0.00 v"},
               {-0.05, " 0.00 v"}, {std::nextafter(-0.1, 0.0), " 0.00 v"}, {-0.1, "-0.10 v"},
               {1500, " 1.5 kv"}, {-1500, "-1.5 kv"}, {250000, " 250 kv"}, {-54321, "-54.3 kv"},
               {999.6, " 1000. v"}, {0.1, " 0.10 v"}, {std::nextafter(0.1, 0.0), " 100 mv"},
               {millionth, " 0.00 v"}, {std::nextafter(millionth, 1.0), " 0 mv"},
               {-millionth, " 0.00 v"}});
}

// The milliwatt number has no forced digit, so 0.0004 W, which is 0.4 mW, leaves only " mw", while
// 0.0005 W rounds up to "1 mw". Exact zero is handled apart as "0 w".
TEST(FormatWatts, Table) {
    ExpectAll(FormatWatts, "FormatWatts",
              {{12345, "12.3 kw"}, {1500, "1.5 kw"}, {150, "150. w"}, {12.5, "12.5 w"},
               {1, "1.00 w"}, {-2.5, "-2.50 w"}, {0.5, "500 mw"}, {0.0123, "12 mw"},
               {0, "0 w"}, {0.0004, " mw"}, {-0.0004, " mw"}, {0.0005, "1 mw"},
               {std::nextafter(0.0005, 0.0), " mw"}, {-0.5, "-500 mw"}, {10000, "10 kw"},
               {99.96, "100.0 w"}, {0.9996, "1000 mw"}, {0.99996, "1000 mw"}});
}

// Milliamperes carry up to two optional decimals, so 0.0002 A is ".2 mA" without a leading zero
// and 0.000004 A leaves just the unit. The case -1.005 gives "-1 A" because that double lies just
// short of the tie.
TEST(FormatAmps, Table) {
    ExpectAll(FormatAmps, "FormatAmps",
              {{1500, "1.5 kA"}, {150, "150 A"}, {12.5, "12.5 A"}, {1.5, "1.5 A"},
               {0.5, "500 mA"}, {0.08, "80 mA"}, {0.064, "64 mA"}, {0.0480000192, "48 mA"},
               {0.005, "5 mA"}, {0.0002, ".2 mA"}, {-0.08, "-80 mA"}, {0, "0 A"},
               {0.1, "100 mA"}, {0.01, "10 mA"}, {std::nextafter(0.01, 0.0), "10 mA"},
               {-0.0000001, " mA"}, {0.000004, " mA"}, {1000, "1 kA"}, {1, "1 A"},
               {-1.005, "-1 A"}, {0.000005, ".01 mA"}});
}

// Below 1 A the number of forced decimals depends on the unrounded value: none from 0.1 A, one
// from 0.01 A, two below. A carry therefore shows an extra digit: 0.09996 A is 99.96 mA and prints
// "100.0 ma", while 0.1 A prints "100. ma".
TEST(FormatAmpsReadout, Table) {
    ExpectAll(FormatAmpsReadout, "FormatAmpsReadout",
              {{0.5, "500. ma"}, {0.123, "123. ma"}, {0.0123, "12.3 ma"}, {-0.0123, "-12.3 ma"},
               {0.005, "5.00 ma"}, {0.0005, ".50 ma"}, {0.00005, ".05 ma"}, {0.000001, ".00 ma"},
               {-0.000004999, ".00 ma"}, {0.000005, ".01 ma"}, {0, "0 A"}, {1.5, "1.5 A"},
               {0.09996, "100.0 ma"}, {0.1, "100. ma"}, {0.01, "10.0 ma"},
               {2500, "2.5 kA"}, {-150, "-150 A"},
               // the doubles just below 0.1 and 0.01 fall to the next row
               {std::nextafter(0.1, 0.0), "100.0 ma"}, {std::nextafter(0.01, 0.0), "10.00 ma"}});
}

// The rows compare the signed value, so every negative resistance here lands in the last one:
// plain ohms with two decimals and no scaling, as in "-5000.00 ohm" against "1.00 k" for +1000.
TEST(FormatOhms, Table) {
    ExpectAll(FormatOhms, "FormatOhms",
              {{2500000, "2.5 m"}, {1000000, "1 m"}, {250000, "250. k"}, {25000, "25.0 k"},
               {3370, "3.37 k"}, {1000, "1.00 k"}, {590, "590. ohm"}, {25, "25.0 ohm"},
               {5, "5.00 ohm"}, {0, "0.00 ohm"}, {-5000, "-5000.00 ohm"}, {-25, "-25.00 ohm"},
               {-2500000, "-2500000.00 ohm"}, {-0.001, "0.00 ohm"}, {999999.6, "1000. k"}});
}

// Between 0.0001 and 0.001 the text has at most six decimals, so 0.00012345L is cut to "0.000123";
// the smaller 0.00005L comes out in exponent form. Just under 0.0001 the 15-digit rounding carries
// back to "0.0001", hiding the change of row.
TEST(FormatNumber, Table) {
    ExpectAll(FormatNumber, "FormatNumber",
              {{-25000, "-25 K"}, {-1500, "-1.5 K"}, {-150, "-150"}, {-12.5, "-12.5"},
               {-12, "-12"}, {-2, "-2"}, {-0.5, "-0.5"}, {-0.125, "-0.125"},
               {0.0123L, "0.0123"}, {0.000123L, "0.000123"}, {0.00005L, "5E-5"}, {0, "0"},
               {0.0001L, "0.0001"}, {std::nextafter(0.0001L, 0.0L), "0.0001"},
               {std::nextafter(0.0001, 0.0), "0.0001"}, {0.1L, "0.1"}, {-0.01L, "-0.01"},
               {std::nextafter(0.1L, 0.0L), "0.1"}, {0.0009999L, "0.001"}, {0.00099999L, "0.001"}, {0.00012345L, "0.000123"}});
}

TEST(FormatNumberReadout, Table) {
    ExpectAll(FormatNumberReadout, "FormatNumberReadout",
              {{25000, "25 K"}, {1500, "1.5 K"}, {150, "150"}, {15.2L, "15.2"}, {15, "15.0"},
               {4.5L, "4.50"}, {0.5L, "0.5"}, {0.25L, "0.25"}, {-0.5L, "-0.5"}, {0.05L, ".05"},
               {0.0567L, ".057"}, {0.00567L, ".0057"}, {0.000567L, ".00057"},
               {0.00000032L, "3.2E-7"}, {0, "0"}, {0.0001L, ".0001"}, {0.0001, ".0001"},
               {-0.0999L, "-.10"}, {9.999L, "10.00"}, {0.0999, ".10"}});
}

// The rows below 0.1 compare against the exact decimals, not against the
// nearest binary value; the long double formatters see the long double grid.
TEST(Thresholds, ExactDecimalsDecideTheRow) {
    const long double tenthL = 0.1L;
    EXPECT_EQ(FormatNumberReadout(tenthL), "0.1");
    // The trailing zero reveals the row: just below 0.1 two places are forced, so the carried
    // value reads ".10" instead of "0.1".
    EXPECT_EQ(FormatNumberReadout(std::nextafter(tenthL, 0.0L)), ".10");
    // This formatter drops trailing zeros on both sides of 0.01, so the two neighbours must give
    // the same text.
    EXPECT_EQ(FormatNumber(0.01L), "0.01");
    EXPECT_EQ(FormatNumber(std::nextafter(0.01L, 0.0L)), "0.01");
    // The double nearest 0.001 lies above it, the long double nearest below it.
    EXPECT_EQ(FormatNumberReadout(0.001), ".001");
    // Lying below the exact decimal, 0.001L takes the row with four forced places and gains a
    // zero; one step up, three places are forced and the text is ".001".
    EXPECT_EQ(FormatNumberReadout(0.001L), ".0010");
    EXPECT_EQ(FormatNumberReadout(std::nextafter(0.001L, 1.0L)), ".001");
    EXPECT_EQ(FormatNumberReadout(0.01), ".01");
    EXPECT_EQ(FormatNumberReadout(0.01L), ".010");
    // The leading "0" marks the general notation used below the last threshold; the patterned row
    // above it would print ".0001".
    EXPECT_EQ(FormatNumberReadout(std::nextafter(0.0001L, 0.0L)), "0.0001");
    EXPECT_EQ(FormatNumberReadout(-0.0001L), "-.0001");
}

TEST(FormattersNonFinite, NeverCrash) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(FormatVolts(inf), "INF kv");
    EXPECT_EQ(FormatVolts(-inf), "-INF kv");
    // NaN fails every threshold comparison and falls through to the smallest unit, whereas
    // infinity takes the largest.
    EXPECT_EQ(FormatVolts(nan), "NAN mv");
    EXPECT_EQ(FormatVoltsReadout(inf), " INF kv");
    EXPECT_EQ(FormatVoltsReadout(nan), "NAN mv");
    EXPECT_EQ(FormatAmps(nan), "NAN mA");
    EXPECT_EQ(FormatAmpsReadout(-inf), "-INF kA");
    EXPECT_EQ(FormatWatts(nan), "NAN mw");
    EXPECT_EQ(FormatOhms(nan), "NAN ohm");
    // Negative infinity also ends in plain ohms, since the rows there do not look at the
    // magnitude.
    EXPECT_EQ(FormatOhms(-inf), "-INF ohm");
    EXPECT_EQ(FormatNumber(std::numeric_limits<long double>::quiet_NaN()), "NAN");
    EXPECT_EQ(FormatNumberReadout(-std::numeric_limits<long double>::infinity()), "-INF K");
}

TEST(FormattersHuge, WorkAtTheEndsOfTheRange) {
    // DBL_MAX has 309 integer digits; scaling to kilovolts leaves 306, and " kv" adds three
    // characters.
    EXPECT_EQ(FormatVolts(DBL_MAX).size(), 306u + 3u);
    EXPECT_EQ(FormatNumber(LDBL_MAX).substr(0, 6), "118973");
    EXPECT_EQ(FormatNumberReadout(-LDBL_MAX).substr(0, 7), "-118973");
    EXPECT_EQ(FormatNumber(LDBL_TRUE_MIN), "3.64519953188247E-4951");
    EXPECT_EQ(FormatWatts(DBL_TRUE_MIN), " mw");
}

// Random values over the whole double range read back within the rounding
// their rendering promises.
TEST(RoundTrip, TextsReadBackWithinTheirRounding) {
    // The fixed seed makes a failure repeatable with the same standard library.
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-300, 300);
    for (int i = 0; i < 20000; ++i) {
        // The binary exponent runs from -900 to 900 in steps of three, which keeps the magnitude
        // below about 1E272, clear of overflow.
        const double x = std::ldexp(mantissa(random), exponent(random) * 3);
        const std::string general = FormatGeneral(x);
        SCOPED_TRACE(general);
        // strtod expects a point in the default C locale, so this check needs the separator at its
        // default.
        const double back = std::strtod(general.c_str(), nullptr);
        // half a unit in the 15th digit, plus the error of reading the text back
        ASSERT_LE(std::fabs(back - x), (5e-15 + 4.5e-16) * std::fabs(x));
    }
    // A fixed number of decimals bounds the absolute error, not the relative one, so this part
    // uses moderate values.
    std::uniform_real_distribution<double> small(-1000.0, 1000.0);
    for (int i = 0; i < 20000; ++i) {
        const double x = small(random);
        const std::string text = FormatPattern("0.000", x);
        SCOPED_TRACE(text);
        // Four characters from the point to the end: the point and three forced decimals, even
        // where they are zeros.
        ASSERT_EQ(text.size() - text.find('.'), 4u);
        // Half a unit in the third decimal is 0.0005; the 1e-12 leaves room for the binary error
        // of values up to 1000.
        ASSERT_LE(std::fabs(std::strtod(text.c_str(), nullptr) - x), 0.0005 + 1e-12);
    }
}

// The separator outlives a single test, so it must be restored here. GoogleTest runs TearDown even
// after a fatal failure in the test body, so a failing case does not leave the comma behind for
// the others.
class DecimalSeparatorTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator(','); }
    void TearDown() override { SetDecimalSeparator('.'); }
};

// Only the separator between integer and fraction digits changes; a number without a fraction,
// such as 1234, gains none.
TEST_F(DecimalSeparatorTest, EveryWrittenPointUsesTheSetting) {
    EXPECT_EQ(DecimalSeparator(), ',');
    EXPECT_EQ(FormatPattern("#.##", 1.25L), "1,25");
    EXPECT_EQ(FormatPattern("#.##", 1234.0L), "1234");
    EXPECT_EQ(FormatGeneral(-1.25e-7L), "-1,25E-7");
    EXPECT_EQ(FormatGeneral(0.00012L), "0,00012");
    EXPECT_EQ(FormatVolts(1500), "1,5 kv");
    EXPECT_EQ(FormatVoltsReadout(5), " 5,00 v");
    // The point of the readout suffixes belongs to the suffix, not to the number.
    EXPECT_EQ(FormatVoltsReadout(250), " 250. v");
    EXPECT_EQ(FormatNumberReadout(0.05L), ",05");
}

// Reads the setting without writing it. Run after the fixture's test in the same process, it sees
// the point that TearDown put back.
TEST(DecimalSeparator, DefaultsToPoint) {
    EXPECT_EQ(DecimalSeparator(), '.');
}

}  // namespace
}  // namespace platograph
