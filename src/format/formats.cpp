// SPDX-License-Identifier: GPL-3.0-or-later
// Engineering-unit number formatting.
//
// Every number is rendered from its decimal expansion to 18 significant
// digits; all rounding (to a number of decimals or to 15 significant digits)
// is done on that digit string, ties away from zero, so the binary value is
// never rounded a second time. Patterns take a shortcut where that rule cannot
// differ from plain rounding (see AppendPatternFast).

#include "format/formats.h"
#include "format/formats_detail.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

namespace platograph {

namespace {

std::atomic<char> g_decimalSeparator{'.'};

constexpr int kExpansionDigits = 18;
constexpr int kGeneralDigits = 15;

// A finite value as sign, significant digits and the power of ten of the first digit.
struct Expansion {
    bool negative = false;
    bool zero = true;
    int exponent = 0;  // power of ten of digits[0]
    int count = 0;     // significant digits in use, no trailing zeros
    char digits[kExpansionDigits] = {};

    char DigitAt(int index) const { return index >= 0 && index < count ? digits[index] : '0'; }
};

// The correctly rounded 18-digit expansion of a finite value.
Expansion Expand(long double value) {
    Expansion e;
    e.negative = std::signbit(value);
    if (value == 0.0L) {
        return e;
    }
    // "[-]d.ddddddddddddddddde[+-]x..." : at most 1 + 19 + 7 characters for any long double.
    // Values that are doubles (the input of most formatters) take the faster
    // double conversion; both are correctly rounded.
    char text[64];
    const bool doubleRange = std::fabs(value) <= std::numeric_limits<double>::max();
    const double asDouble = doubleRange ? static_cast<double>(value) : 0.0;
    std::to_chars_result written;
    if (doubleRange && static_cast<long double>(asDouble) == value) {
        written = std::to_chars(text, text + sizeof text - 1, asDouble,
                                std::chars_format::scientific, kExpansionDigits - 1);
    } else {
        written = std::to_chars(text, text + sizeof text - 1, value,
                                std::chars_format::scientific, kExpansionDigits - 1);
    }
    *written.ptr = '\0';
    const char* p = text;
    if (*p == '-') {
        ++p;
    }
    int n = 0;
    for (; *p != '\0' && *p != 'e' && *p != 'E'; ++p) {
        if (*p >= '0' && *p <= '9' && n < kExpansionDigits) {
            e.digits[n++] = *p;
        }
    }
    // The exponent that to_chars wrote: a sign and at least two digits.
    int exponent = 0;
    if (*p != '\0') {
        const char* q = p + 1;
        const bool negativeExponent = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        for (; *q >= '0' && *q <= '9'; ++q) exponent = exponent * 10 + (*q - '0');
        if (negativeExponent) exponent = -exponent;
    }
    e.exponent = exponent;
    while (n > 0 && e.digits[n - 1] == '0') {
        --n;
    }
    e.count = n;
    e.zero = (n == 0);
    return e;
}

// Keeps the first `keep` significant digits, rounding half away from zero on
// the next digit; keep <= 0 may carry up to a single "1" one decade higher.
void RoundDigits(Expansion& e, long keep) {
    if (e.zero || keep >= e.count) {
        return;
    }
    if (keep < 0) {
        e.zero = true;
        e.count = 0;
        return;
    }
    const bool up = e.digits[keep] >= '5';
    int last = static_cast<int>(keep) - 1;
    if (up) {
        while (last >= 0 && e.digits[last] == '9') {
            --last;
        }
        if (last < 0) {
            e.digits[0] = '1';
            e.exponent += 1;
            last = 0;
        } else {
            ++e.digits[last];
        }
    }
    while (last >= 0 && e.digits[last] == '0') {
        --last;
    }
    e.count = last + 1;
    e.zero = (e.count == 0);
}

// Appends the text of a non-finite value; false when the value is finite.
bool AppendNonFinite(std::string& out, long double value) {
    if (std::isnan(value)) {
        out += "NAN";
        return true;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return true;
    }
    return false;
}

// What a pattern asks for: the decimals it rounds to, the integer digits it
// always writes and how many decimals it always writes.
struct PatternShape {
    long decimals = 0;
    long lastDecimalZero = 0;
    long minIntDigits = 0;
};

PatternShape ReadPattern(std::string_view pattern) {
    // Placeholders left of the point, where the first "0" among them stands,
    // placeholders right of the point and the position of the last "0" there.
    long intPlaceholders = 0;
    long firstIntZero = -1;
    PatternShape shape;
    bool afterPoint = false;
    for (char c : pattern) {
        if (c == '.') {
            afterPoint = true;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++shape.decimals;
                if (c == '0') {
                    shape.lastDecimalZero = shape.decimals;
                }
            } else {
                if (c == '0' && firstIntZero < 0) {
                    firstIntZero = intPlaceholders;
                }
                ++intPlaceholders;
            }
        }
    }
    shape.minIntDigits = firstIntZero < 0 ? 0 : intPlaceholders - firstIntZero;
    return shape;
}

// The pattern text of a finite value, rounded on its 18-digit expansion.
void AppendPatternExact(std::string& out, const PatternShape& shape, long double value) {
    const long decimals = shape.decimals;
    Expansion e = Expand(value);
    RoundDigits(e, static_cast<long>(e.exponent) + decimals + 1);

    if (!e.zero && e.negative) {
        out += '-';
    }

    const long intDigits = (!e.zero && e.exponent >= 0) ? static_cast<long>(e.exponent) + 1 : 0;
    if (shape.minIntDigits > intDigits) {
        out.append(static_cast<std::size_t>(shape.minIntDigits - intDigits), '0');
    }
    for (long i = 0; i < intDigits; ++i) {
        out += e.DigitAt(static_cast<int>(i));
    }

    // Decimal j (1-based) is the digit at index exponent + j.
    long written = shape.lastDecimalZero;
    if (!e.zero) {
        for (long j = decimals; j > written; --j) {
            if (e.DigitAt(static_cast<int>(e.exponent + j)) != '0') {
                written = j;
                break;
            }
        }
    }
    if (written > 0) {
        out += g_decimalSeparator.load(std::memory_order_relaxed);
        for (long j = 1; j <= written; ++j) {
            out += e.zero ? '0' : e.DigitAt(static_cast<int>(e.exponent + j));
        }
    }
}

// The fast rounding: a value whose scaled magnitude s = |x| * 10^decimals
// stays below kFastLimit is scaled in double, which is off from the exact
// product by less than 2.5e-7 (two roundings of 2^-53 relative each, one more
// if the value was a long double). The 18-digit expansion moves s by at most
// 5e-9 more. So when the fraction of s lies farther than kTieMargin from one
// half, the tie rule on the expansion rounds s to the same integer as plain
// rounding does; only the rare values near a tie take the exact path.
constexpr double kFastLimit = 1e9;
constexpr double kTieMargin = 1e-6;
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr long kFastMaxDecimals = 9;

// Appends the pattern text of a finite value when the fast rounding decides
// it; false (with nothing appended) when the exact path must.
bool AppendPatternFast(std::string& out, const PatternShape& shape, long double value) {
    if (shape.decimals > kFastMaxDecimals) {
        return false;
    }
    const long double magnitude = std::fabs(value);
    if (!(magnitude < static_cast<long double>(kFastLimit))) {
        return false;
    }
    const double s = static_cast<double>(magnitude) * kPowersOfTen[shape.decimals];
    if (!(s < kFastLimit)) {
        return false;
    }
    const double whole = std::floor(s);
    const double fraction = s - whole;  // exact: both below 2^53
    if (std::fabs(fraction - 0.5) <= kTieMargin) {
        return false;
    }
    const std::uint64_t rounded =
        static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1u : 0u);

    // The digits of the rounded integer, the last `decimals` of them after the point.
    char digits[24];
    int count = 0;
    for (std::uint64_t n = rounded; n != 0; n /= 10) {
        digits[count++] = static_cast<char>('0' + n % 10);
    }
    // digits[] holds the least significant digit first; pad to the decimals.
    const long decimals = shape.decimals;
    while (count < decimals) {
        digits[count++] = '0';
    }
    const long intDigits = count - decimals;

    // A value that rounds to zero loses its sign.
    if (rounded != 0 && std::signbit(value)) {
        out += '-';
    }
    if (shape.minIntDigits > intDigits) {
        out.append(static_cast<std::size_t>(shape.minIntDigits - intDigits), '0');
    }
    for (long i = count - 1; i >= decimals; --i) {
        out += digits[i];
    }
    // Decimal j (1-based) is digits[decimals - j].
    long written = shape.lastDecimalZero;
    for (long j = decimals; j > written; --j) {
        if (digits[decimals - j] != '0') {
            written = j;
            break;
        }
    }
    if (written > 0) {
        out += g_decimalSeparator.load(std::memory_order_relaxed);
        for (long j = 1; j <= written; ++j) {
            out += digits[decimals - j];
        }
    }
    return true;
}

void AppendPattern(std::string& out, std::string_view pattern, long double value) {
    if (AppendNonFinite(out, value)) {
        return;
    }
    const PatternShape shape = ReadPattern(pattern);
    if (!AppendPatternFast(out, shape, value)) {
        AppendPatternExact(out, shape, value);
    }
}

void AppendGeneral(std::string& out, long double value) {
    if (AppendNonFinite(out, value)) {
        return;
    }
    Expansion e = Expand(value);
    RoundDigits(e, kGeneralDigits);
    if (e.zero) {
        out += '0';
        return;
    }
    const char separator = g_decimalSeparator.load(std::memory_order_relaxed);
    if (e.negative) {
        out += '-';
    }
    if (e.exponent >= -4 && e.exponent <= kGeneralDigits - 1) {
        if (e.exponent >= 0) {
            for (int i = 0; i <= e.exponent; ++i) {
                out += e.DigitAt(i);
            }
            if (e.count > e.exponent + 1) {
                out += separator;
                out.append(e.digits + e.exponent + 1, e.digits + e.count);
            }
        } else {
            out += '0';
            out += separator;
            out.append(static_cast<std::size_t>(-e.exponent - 1), '0');
            out.append(e.digits, e.digits + e.count);
        }
        return;
    }
    out += e.digits[0];
    if (e.count > 1) {
        out += separator;
        out.append(e.digits + 1, e.digits + e.count);
    }
    out += 'E';
    if (e.exponent < 0) {
        out += '-';
    }
    out += std::to_string(std::abs(e.exponent));
}

// The smallest value of type T that is not below the exact decimal 10^-k.
template <typename T>
T AtLeastTenToMinus(int k) {
    char text[16];
    std::snprintf(text, sizeof text, "1e-%d", k);
    T bound;
    if constexpr (std::is_same_v<T, double>) {
        bound = std::strtod(text, nullptr);
    } else {
        bound = std::strtold(text, nullptr);
    }
    // The nearest value is either 1.000...e-k (above) or 9.999...e-(k+1) (below).
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.25Le", static_cast<long double>(bound));
    if (digits[0] == '9') {
        bound = std::nextafter(bound, std::numeric_limits<T>::infinity());
    }
    return bound;
}

// The decimal thresholds, each as the least binary value that passes "x >= decimal".
template <typename T>
struct Thresholds {
    T tenth = AtLeastTenToMinus<T>(1);
    T hundredth = AtLeastTenToMinus<T>(2);
    T thousandth = AtLeastTenToMinus<T>(3);
    T tenThousandth = AtLeastTenToMinus<T>(4);
    T millionth = AtLeastTenToMinus<T>(6);
};

template <typename T>
const Thresholds<T>& Bounds() {
    static const Thresholds<T> bounds;
    return bounds;
}

std::string Render(std::string_view pattern, long double value, std::string_view suffix) {
    // No reserve: nearly every text fits the string's own small buffer, and a
    // reserve past it would cost an allocation on every readout number.
    std::string out;
    AppendPattern(out, pattern, value);
    out += suffix;
    return out;
}

// The ladder of the plain numbers (curve labels, the readout's grid voltage):
// from 10000 up in thousands with " K", then the magnitudes 1000, 100, 10, 1,
// 0.1, 0.01, 0.001 and 0.0001, each rung with its own pattern; below that the
// general format.
std::string NumberLadder(long double value, const std::array<const char*, 9>& patterns) {
    const auto& t = Bounds<long double>();
    const long double m = std::fabs(value);
    if (m >= 10000.0L) return Render(patterns[0], value / 1000.0L, " K");
    if (m >= 1000.0L) return Render(patterns[1], value / 1000.0L, " K");
    if (m >= 100.0L) return Render(patterns[2], value, "");
    if (m >= 10.0L) return Render(patterns[3], value, "");
    if (m >= 1.0L) return Render(patterns[4], value, "");
    if (m >= t.tenth) return Render(patterns[5], value, "");
    if (m >= t.hundredth) return Render(patterns[6], value, "");
    if (m >= t.thousandth) return Render(patterns[7], value, "");
    if (m >= t.tenThousandth) return Render(patterns[8], value, "");
    return FormatGeneral(value);
}

// The ladder of currents: kiloamperes, then amperes from 100, 10 and 1 A, 0 A,
// then milliamperes from 0.1 A, 0.01 A and below, each milliampere rung with
// its own pattern and unit text (first: pattern, second: suffix).
using MilliRungs = std::array<std::pair<const char*, const char*>, 3>;
std::string AmpsLadder(double value, const MilliRungs& milli) {
    const auto& t = Bounds<double>();
    const double m = std::fabs(value);
    if (m >= 1000.0) return Render("#.##", value / 1000.0, " kA");
    if (m >= 100.0) return Render("#", value, " A");
    if (m >= 10.0) return Render("#.#", value, " A");
    if (m >= 1.0) return Render("#.##", value, " A");
    if (value == 0.0) return Render("0", value, " A");
    const auto& [pattern, suffix] = m >= t.tenth ? milli[0] : m >= t.hundredth ? milli[1] : milli[2];
    return Render(pattern, value * 1000.0, suffix);
}

}  // namespace

char DecimalSeparator() {
    return g_decimalSeparator.load(std::memory_order_relaxed);
}

void SetDecimalSeparator(char separator) {
    g_decimalSeparator.store(separator, std::memory_order_relaxed);
}

std::string FormatPattern(std::string_view pattern, long double value) {
    std::string out;
    AppendPattern(out, pattern, value);
    return out;
}

namespace detail {

std::string FormatPatternExact(std::string_view pattern, long double value) {
    std::string out;
    if (!AppendNonFinite(out, value)) {
        AppendPatternExact(out, ReadPattern(pattern), value);
    }
    return out;
}

}  // namespace detail

std::string FormatGeneral(long double value) {
    std::string out;
    AppendGeneral(out, value);
    return out;
}

std::string FormatVolts(double value) {
    const auto& t = Bounds<double>();
    const double m = std::fabs(value);
    if (m >= 100000.0) return Render("#", value / 1000.0, " kv");
    if (m >= 10000.0) return Render("#.#", value / 1000.0, " kv");
    if (m >= 1000.0) return Render("#.##", value / 1000.0, " kv");
    if (m >= 100.0) return Render("#", value, " v");
    if (m >= 10.0) return Render("#.#", value, " v");
    if (m >= t.tenth) return Render("0.##", value, " v");
    if (value != 0.0) return Render("0", value * 1000.0, " mv");
    return Render("0", value, " v");
}

std::string FormatAmps(double value) {
    return AmpsLadder(value, {{{"#", " mA"}, {"#.#", " mA"}, {"#.##", " mA"}}});
}

std::string FormatNumber(long double value) {
    return NumberLadder(value, {"#.#", "#.##", "#", "#.#", "#.##", "0.###", "0.####", "0.#####", "0.######"});
}

std::string FormatVoltsReadout(double value) {
    const auto& t = Bounds<double>();
    const double m = std::fabs(value);
    std::string out;
    out.reserve(24);
    // Positive readings start with a blank where negative ones carry their "-".
    if (value >= t.millionth) {
        out += ' ';
    }
    if (m >= 100000.0) {
        AppendPattern(out, "#", value / 1000.0);
        out += " kv";
    } else if (m >= 10000.0) {
        AppendPattern(out, "#.#", value / 1000.0);
        out += " kv";
    } else if (m >= 1000.0) {
        AppendPattern(out, "#.##", value / 1000.0);
        out += " kv";
    } else if (m >= 100.0) {
        AppendPattern(out, "#", value);
        out += ". v";
    } else if (m >= 10.0) {
        AppendPattern(out, "#.0", value);
        out += " v";
    } else if (m >= t.tenth) {
        AppendPattern(out, "0.00", value);
        out += " v";
    } else if (value < t.millionth) {
        out += " 0.00 v";
    } else {
        AppendPattern(out, "0", value * 1000.0);
        out += " mv";
    }
    return out;
}

std::string FormatAmpsReadout(double value) {
    return AmpsLadder(value, {{{"#", ". ma"}, {"#.0", " ma"}, {"#.00", " ma"}}});
}

std::string FormatWatts(double value) {
    const double m = std::fabs(value);
    if (m >= 10000.0) return Render("#.#", value / 1000.0, " kw");
    if (m >= 1000.0) return Render("#.##", value / 1000.0, " kw");
    if (m >= 100.0) return Render("#", value, ". w");
    if (m >= 10.0) return Render("#.0", value, " w");
    if (m >= 1.0) return Render("#.00", value, " w");
    if (value == 0.0) return Render("0", value, " w");
    return Render("#", value * 1000.0, " mw");
}

std::string FormatOhms(double value) {
    if (value >= 1000000.0) return Render("#.##", value / 1000000.0, " m");
    if (value >= 100000.0) return Render("#", value / 1000.0, ". k");
    if (value >= 10000.0) return Render("#.0", value / 1000.0, " k");
    if (value >= 1000.0) return Render("#.00", value / 1000.0, " k");
    if (value >= 100.0) return Render("#", value, ". ohm");
    if (value >= 10.0) return Render("#.0", value, " ohm");
    return Render("0.00", value, " ohm");
}

std::string FormatNumberReadout(long double value) {
    return NumberLadder(value, {"#.#", "#.##", "#", "#.0", "#.00", "0.0#", ".00#", ".000#", ".0000#"});
}

}  // namespace platograph
