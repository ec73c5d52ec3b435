// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/entries.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <system_error>

namespace platograph {

namespace {

// Texts that stand for no number yet: what the user has typed so far on the way
// to a number ("-", "0.", ".") or an emptied box. Compared character for character.
constexpr std::string_view kNullTexts[] = {
    "",       " ",       "-",        "-.",      "0",      ".",      ".0",
    "0.0",    ".00",     ".000",     ".0000",   ".00000", ".000000", "0.",
    "0.00",   "0.000",   "0.0000",   "0.00000", "0.000000",
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void ThrowNotInteger(std::string_view text) {
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

[[noreturn]] void ThrowNotFloat(std::string_view text) {
    throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

// Position just past a run of decimal digits starting at i.
std::size_t SkipDigits(std::string_view s, std::size_t i) {
    while (i < s.size() && IsDigit(s[i])) ++i;
    return i;
}

}  // namespace

bool IsNullEntry(std::string_view text) {
    return std::find(std::begin(kNullTexts), std::end(kNullTexts), text) != std::end(kNullTexts);
}

const char* EntryCaption(Entry box) {
    switch (box) {
        case Entry::EndI: return "End I";
        case Entry::StepV: return "Step V";
        case Entry::GridLines: return "# Grid Lines";
        case Entry::EndV: return "End V";
        case Entry::Ra: return "Ra";
        case Entry::Bplus: return "B+";
        case Entry::Rk: return "Rk";
    }
    return "?";
}

std::string StillTypedReason(std::string_view text) {
    const bool quoted = text.empty() || text.find_first_of(" \t") != std::string_view::npos;
    const std::string shown = quoted ? "'" + std::string(text) + "'" : std::string(text);
    return shown + " draws nothing (a box holding 0, -, . or nothing is still being typed)";
}

std::string StillTypedMessage(Entry box, std::string_view text) {
    return std::string(EntryCaption(box)) + ": " + StillTypedReason(text);
}

void CheckEntryLength(Entry box, std::size_t characters) {
    if (characters > kLongestEntryText)
        throw ConvertError(std::string(EntryCaption(box)) + " holds more than " + std::to_string(kLongestEntryText) +
                           " characters");
}

void NormalizeDecimalComma(EntryBoxes& boxes, Entry box) {
    std::string text = boxes.Text(box);
    if (text.empty()) return;
    std::replace(text.begin(), text.end(), ',', '.');
    // Written back even when nothing changed, so the caret always ends up after the text.
    boxes.SetText(box, text);
    boxes.CaretToEnd(box);
}

std::int32_t EntryToInt(std::string_view text) {
    // [sign] digits, nothing else; from_chars takes "-" but not "+".
    std::size_t start = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) start = 1;
    if (start == text.size() || SkipDigits(text, start) != text.size()) ThrowNotInteger(text);

    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    std::int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || ptr != last) ThrowNotInteger(text);  // beyond the 32-bit range
    return value;
}

double EntryToFloat(std::string_view text) {
    // [sign] (digits [. [digits]] | . digits) [(e|E) [sign] digits]
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
    const std::size_t intBegin = i;
    i = SkipDigits(text, i);
    const std::size_t intEnd = i;
    std::size_t fracBegin = i, fracEnd = i;
    if (i < text.size() && text[i] == '.') {
        fracBegin = i + 1;
        fracEnd = i = SkipDigits(text, fracBegin);
    }
    if (intEnd == intBegin && fracEnd == fracBegin) ThrowNotFloat(text);  // no digit at all
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        const std::size_t expBegin = i;
        i = SkipDigits(text, i);
        if (i == expBegin) ThrowNotFloat(text);
        for (std::size_t k = expBegin; k < i; ++k)  // only its order of magnitude matters below
            exponent = std::min(exponent * 10 + (text[k] - '0'), 1'000'000'000LL);
        if (expNegative) exponent = -exponent;
    }
    if (i != text.size()) ThrowNotFloat(text);

    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc() && ptr == last) return value;
    if (ec != std::errc::result_out_of_range) ThrowNotFloat(text);

    // Out of range: too large fails, too small (underflow) reads as zero. The
    // decimal exponent of the leading significant digit tells which.
    long long magnitude = exponent;
    const std::size_t firstNonZeroInt =
        std::find_if(text.begin() + intBegin, text.begin() + intEnd, [](char c) { return c != '0'; }) -
        text.begin();
    if (firstNonZeroInt < intEnd) {
        magnitude += static_cast<long long>(intEnd - firstNonZeroInt);
    } else {
        const std::size_t firstNonZeroFrac =
            std::find_if(text.begin() + fracBegin, text.begin() + fracEnd, [](char c) { return c != '0'; }) -
            text.begin();
        magnitude -= static_cast<long long>(firstNonZeroFrac - fracBegin);
    }
    if (magnitude > 0) ThrowNotFloat(text);
    return negative ? -0.0 : 0.0;
}

}  // namespace platograph
