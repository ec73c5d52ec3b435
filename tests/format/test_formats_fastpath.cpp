// SPDX-License-Identifier: GPL-3.0-or-later
// The fast rounding of FormatPattern against the exact path on its 18-digit
// expansion: random values, values on and next to every kind of tie, huge,
// tiny, negative and signed zeros, for every pattern the formatters use.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "format/formats.h"
#include "format/formats_detail.h"

namespace platograph {
namespace {

constexpr const char* kPatterns[] = {
    "#",      "#.#",     "#.##",     "0",    "0.##", "#.0",   "#.00",   "0.00",
    "0.###",  "0.####",  "0.#####",  "0.######", "0.0#", ".00#", ".000#", ".0000#",
};

int DecimalsOf(std::string_view pattern) {
    const auto point = pattern.find('.');
    return point == std::string_view::npos ? 0 : static_cast<int>(pattern.size() - point - 1);
}

class FastPath : public ::testing::TestWithParam<const char*> {
protected:
    // Counts mismatches and reports the first few.
    void Check(long double value) {
        const std::string fast = FormatPattern(GetParam(), value);
        const std::string exact = detail::FormatPatternExact(GetParam(), value);
        if (fast != exact && ++mismatches_ <= 5) {
            ADD_FAILURE() << "pattern \"" << GetParam() << "\" value "
                          << static_cast<double>(value) << " (" << std::hexfloat
                          << static_cast<double>(value) << std::defaultfloat << "): fast \""
                          << fast << "\" exact \"" << exact << "\"";
        }
    }
    void CheckWithNeighbours(double value) {
        Check(value);
        double below = value;
        double above = value;
        for (int i = 0; i < 3; ++i) {
            below = std::nextafter(below, -std::numeric_limits<double>::infinity());
            above = std::nextafter(above, std::numeric_limits<double>::infinity());
            Check(below);
            Check(above);
        }
    }
    int mismatches_ = 0;
};

// The exact path is slow, and ten times slower again under the sanitizers,
// which check the same code paths on a twentieth of the values.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kShare = 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kShare = 20;
#else
constexpr int kShare = 1;
#endif
#else
constexpr int kShare = 1;
#endif

TEST_P(FastPath, MatchesTheExactPathOnRandomValues) {
    std::mt19937_64 rng(20261217);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 16);
    std::uniform_real_distribution<double> plain(-2000.0, 2000.0);
    for (int i = 0; i < 1000000 / kShare; ++i) {
        const double scaled = mantissa(rng) * std::pow(10.0, exponent(rng));
        Check((rng() & 1) ? -scaled : scaled);
        Check(plain(rng));
    }
    // Long doubles that are not doubles, as FormatNumber passes them on.
    for (int i = 0; i < 200000 / kShare; ++i) {
        const long double x = static_cast<long double>(plain(rng)) / 3.0L;
        Check(x);
    }
}

TEST_P(FastPath, MatchesTheExactPathNearTies) {
    const int decimals = DecimalsOf(GetParam());
    const double scale = std::pow(10.0, decimals);
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<std::int64_t> small(0, 100000);
    std::uniform_int_distribution<std::int64_t> large(0, 2000000000);
    for (int i = 0; i < 100000 / kShare; ++i) {
        for (const std::int64_t k : {small(rng), large(rng)}) {
            const double tie = (static_cast<double>(k) + 0.5) / scale;
            CheckWithNeighbours(tie);
            CheckWithNeighbours(-tie);
            // Near the integers too, where the digits after rounding change.
            CheckWithNeighbours(static_cast<double>(k) / scale);
        }
    }
}

TEST_P(FastPath, MatchesTheExactPathOnTheEdges) {
    const long double edges[] = {
        0.0L, -0.0L, 1.0L, -1.0L, 0.5L, -0.5L, 1e-300L, -1e-300L, DBL_MIN, DBL_TRUE_MIN,
        LDBL_MIN, 1e8L, 999999999.5L, 1e9L, -1e9L, 1e15L, 1e300L, -1e300L, DBL_MAX, -DBL_MAX,
        LDBL_MAX, 9.999999995L, 0.00000049999L, 0.0000005L, 123456.7890125L,
        std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN(),
    };
    for (const long double value : edges) {
        Check(value);
        if (std::isfinite(value) && value != 0.0L) {
            for (int d = 0; d <= 9; ++d) {
                Check(value / std::pow(10.0L, d));
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Patterns, FastPath, ::testing::ValuesIn(kPatterns));

}  // namespace
}  // namespace platograph
