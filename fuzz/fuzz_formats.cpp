// SPDX-License-Identifier: GPL-3.0-or-later
// Number formatting: every digit pattern in use and the eight formatters on
// arbitrary doubles and long doubles (NaN, infinities and denormals included).
// Each call must give a short, printable text, the same one every time.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/formats.h"
#include "fuzz_common.h"

using namespace platograph;
using platograph::fuzz::Fail;

namespace {

constexpr std::array<std::string_view, 16> kPatterns = {
    "#",      "#.#",     "#.##",     "0",        "0.##", "#.0",  "#.00",  "0.00",
    "0.###",  "0.####",  "0.#####",  "0.######", "0.0#", ".00#", ".000#", ".0000#"};

// Every text is printable ASCII; the longest is an integer part of the largest
// long double (4933 digits) with a sign, decimals and a suffix.
void CheckText(const std::string& text, std::string_view what) {
    if (text.size() > 5000) Fail("text too long", what);
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7e) Fail("unprintable character", what);
}

template <typename F, typename T>
void Check(F format, T value, std::string_view what) {
    const std::string first = format(value);
    CheckText(first, what);
    if (format(value) != first) Fail("formatting is not repeatable", what);
}

void FormatAll(long double wide, double narrow) {
    for (std::string_view pattern : kPatterns) {
        Check([pattern](long double v) { return FormatPattern(pattern, v); }, wide, pattern);
        Check([pattern](long double v) { return FormatPattern(pattern, v); },
              static_cast<long double>(narrow), pattern);
    }
    Check(FormatGeneral, wide, "FormatGeneral");
    Check(FormatGeneral, static_cast<long double>(narrow), "FormatGeneral");
    Check(FormatNumber, wide, "FormatNumber");
    Check(FormatNumberReadout, wide, "FormatNumberReadout");
    Check(FormatVolts, narrow, "FormatVolts");
    Check(FormatAmps, narrow, "FormatAmps");
    Check(FormatVoltsReadout, narrow, "FormatVoltsReadout");
    Check(FormatAmpsReadout, narrow, "FormatAmpsReadout");
    Check(FormatWatts, narrow, "FormatWatts");
    Check(FormatOhms, narrow, "FormatOhms");
}

}  // namespace

// Input: one flag byte, then either the raw bytes of a double and a long double,
// or (flag bit 1) a decimal text read as a long double, which reaches ties and
// threshold values far more often than random bits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Reader in(data, size);
    const auto flags = in.Take<std::uint8_t>();
    SetDecimalSeparator((flags & 1) ? ',' : '.');

    long double wide;
    double narrow;
    if (flags & 2) {
        const std::string text(in.Rest());
        wide = std::strtold(text.c_str(), nullptr);
        narrow = static_cast<double>(wide);
    } else {
        narrow = in.Take<double>();
        wide = in.Take<long double>();
    }
    FormatAll(wide, narrow);
    FormatAll(static_cast<long double>(narrow), static_cast<double>(wide));
    SetDecimalSeparator('.');
    return 0;
}
