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

std::string_view Trimmed(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// A finite decimal number, the whole text; ',' reads as '.'.
std::optional<double> Number(std::string_view text) {
    std::string plain(text);
    std::replace(plain.begin(), plain.end(), ',', '.');
    if (plain.empty() || plain.front() == '+') return std::nullopt;
    double value = 0;
    const char* end = plain.data() + plain.size();
    const auto [ptr, ec] = std::from_chars(plain.data(), end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

double ParseLoadText(std::string_view text) {
    text = Trimmed(text);
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    if (lower.empty() || lower == "none") return kNoLoad;
    double multiplier = 1;
    if (text.back() == 'k' || text.back() == 'K') multiplier = 1e3;
    if (text.back() == 'M') multiplier = 1e6;
    if (multiplier != 1) text = Trimmed(text.substr(0, text.size() - 1));
    const std::optional<double> value = Number(text);
    if (!value || !std::isfinite(*value * multiplier))
        throw StageError("RL must be a resistance in ohms (e.g. 100000 or 100k), or none");
    return *value * multiplier;
}

double ParseDriveText(std::string_view text) {
    const std::optional<double> value = Number(Trimmed(text));
    if (!value || !(*value > 0)) throw StageError("The drive must be a number above 0 V");
    return *value;
}

}  // namespace platograph
