// SPDX-License-Identifier: GPL-3.0-or-later
#include "design/inputs.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "design/stage.h"

namespace platograph {

namespace {

// Turns typed text into numbers, or into a StageError the user can read. The helpers report
// failure as an empty optional and know nothing of field names; the Parse functions trim, convert,
// check their own range and word the message. Trimming comes before conversion because Number
// accepts no surrounding blanks. No state is kept between calls.
std::string_view Trimmed(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// A finite decimal number, the whole text; ',' reads as '.'.
std::optional<double> Number(std::string_view text) {
    std::string plain(text);
    // Every comma is replaced, so there are no thousands separators: "1,000" reads as 1, and
    // "1,234.5" becomes "1.234.5", which is refused because parsing stops at the second point.
    std::replace(plain.begin(), plain.end(), ',', '.');
    if (plain.empty() || plain.front() == '+') return std::nullopt;
    double value = 0;
    const char* end = plain.data() + plain.size();
    const auto [ptr, ec] = std::from_chars(plain.data(), end, value, std::chars_format::general);
    // from_chars succeeds on a valid prefix, so the end check is what refuses "12V"; it also
    // accepts "inf" and "nan", hence the finiteness check.
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

namespace {

// A number with an optional k or M multiplier, or none.
std::optional<double> Resistance(std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return std::nullopt;
    double multiplier = 1;
    // Either case of k counts, but only a capital M: "5m" keeps its letter and Number refuses it.
    if (text.back() == 'k' || text.back() == 'K') multiplier = 1e3;
    if (text.back() == 'M') multiplier = 1e6;
    // The second trim lets "100 k" through as 100000; a lone "k" leaves an empty text, which
    // Number refuses.
    if (multiplier != 1) text = Trimmed(text.substr(0, text.size() - 1));
    const std::optional<double> value = Number(text);
    // A finite number can still overflow once multiplied, as "1e308k" does.
    if (!value || !std::isfinite(*value * multiplier)) return std::nullopt;
    return *value * multiplier;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return lower;
}

}  // namespace

double ParseLoadText(std::string_view text) {
    text = Trimmed(text);
    const std::string lower = Lower(text);
    if (lower.empty() || lower == "none") return kNoLoad;
    // Takes the text as typed, not the lowered copy, in which "1M" would become "1m" and fail.
    const std::optional<double> value = Resistance(text);
    if (!value) throw StageError("RL must be a resistance in ohms (e.g. 100000 or 100k), or none");
    return *value;
}

double ParseResistanceText(std::string_view text, const char* field) {
    const std::optional<double> value = Resistance(text);
    if (!value || *value < 0)
        throw StageError(std::string(field) + " must be a resistance of 0 ohm or more, such as 590 or 1k");
    return *value;
}

std::optional<double> ParseOptionalResistance(std::string_view text, const char* field) {
    // Only a blank text means none; a malformed one still throws below.
    if (Trimmed(text).empty()) return std::nullopt;
    return ParseResistanceText(text, field);
}

double ParseVoltsText(std::string_view text, const char* field) {
    const std::optional<double> value = Number(Trimmed(text));
    if (!value) throw StageError(std::string(field) + " must be a number of volts");
    return *value;
}

int ParseSectionsText(std::string_view text) {
    text = Trimmed(text);
    // Compares characters, not values, so "1.0" and "01" are refused.
    if (text == "1") return 1;
    if (text == "2") return 2;
    throw StageError("Sections must be 1 or 2");
}

double ParseThdLimitText(std::string_view text) {
    const std::optional<double> value = Number(Trimmed(text));
    if (!value || !(*value > 0 && *value < 100))
        throw StageError("The THD limit must be a number of percent above 0 and below 100");
    // Percent to fraction: "0,5" gives 0.005.
    return *value / 100.0;
}

double ParseDriveText(std::string_view text) {
    const std::optional<double> value = Number(Trimmed(text));
    if (!value || !(*value > 0)) throw StageError("The drive must be a number above 0 V");
    return *value;
}

}  // namespace platograph
