// SPDX-License-Identifier: GPL-3.0-or-later
// Shortest round-trip number text: the texts of typical values, and a read
// back of doubles from every binade that must return the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "export/numbertext.h"
#include "model/arith.h"

namespace platograph {
namespace {

struct TextCase {
    double value;
    const char* text;
};

class ShortestDoubleTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ShortestDoubleTest, Text) { EXPECT_EQ(ShortestDouble(GetParam().value), GetParam().text); }

// Both zeros must give "0", so the text drops the sign of -0.0. The sum 0.1 + 0.2 needs all 17
// digits, since 0.3 reads back as a neighbouring double.
INSTANTIATE_TEST_SUITE_P(
    Values, ShortestDoubleTest,
    ::testing::Values(TextCase{0.0, "0"}, TextCase{-0.0, "0"}, TextCase{13, "13"}, TextCase{0.000232, "0.000232"},
                      TextCase{-1180.0, "-1180"}, TextCase{0.1 + 0.2, "0.30000000000000004"},
                      TextCase{1e21, "1e+21"}, TextCase{5e-324, "5e-324"},
                      TextCase{std::numeric_limits<double>::max(), "1.7976931348623157e+308"}));

TEST(ShortestDouble, ReadsBackToTheSameDouble) {
    // The fixed seed repeats the same bit patterns on every run, so a failure can be reproduced.
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<std::uint64_t> bits;
    for (int i = 0; i < 100000; ++i) {
        double v;
        const std::uint64_t b = bits(random);
        // Uniform bits make every exponent equally likely, so tiny and huge values come up as
        // often as those near 1.
        std::memcpy(&v, &b, sizeof v);
        // An exponent field of all ones, about 1 pattern in 2048, is NaN or infinity, for which
        // ShortestDouble throws.
        if (!std::isfinite(v)) continue;
        const std::string text = ShortestDouble(v);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
    }
}

TEST(ShortestDouble, NonFiniteIsAnError) {
    EXPECT_THROW(ShortestDouble(std::nan("")), ArithmeticError);
    EXPECT_THROW(ShortestDouble(-HUGE_VAL), ArithmeticError);
}

}  // namespace
}  // namespace platograph
