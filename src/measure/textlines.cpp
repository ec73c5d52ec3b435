// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/textlines.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace platograph::measure {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The field shortened for a message: a binary field must not flood the box.
std::string Quoted(std::string_view field) {
    constexpr std::size_t kShown = 24;
    std::string shown(field.substr(0, kShown));
    if (field.size() > kShown) shown += "...";
    return "'" + shown + "'";
}

bool TryParse(std::string_view field, bool decimalComma, double& value, bool& finite) {
    std::string text(Trim(field));
    if (!text.empty() && text.front() == '+') text.erase(0, 1);
    if (decimalComma)
        for (char& c : text)
            if (c == ',') c = '.';
    if (text.empty()) return false;
    const std::string_view unsigned_ = std::string_view(text).substr(text.front() == '-' ? 1 : 0);
    std::string lower(unsigned_.substr(0, 3));
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == "nan" || lower == "inf") {
        finite = false;  // a number, but not one a measurement holds
        return true;
    }
    const char first = unsigned_.empty() ? '-' : unsigned_.front();
    // digits or a point must lead: "inf", "nan" and hex are no numbers here
    if (!(first == '.' || (first >= '0' && first <= '9'))) return false;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (result.ptr != end) return false;
    if (result.ec == std::errc::result_out_of_range) {
        // out of range leaves value unset: a negative exponent underflowed to
        // zero (no fault), any other overflowed
        const std::size_t e = text.find_first_of("eE");
        finite = e != std::string::npos && text.find('-', e) != std::string::npos;
        value = 0.0;
        return true;
    }
    finite = result.ec == std::errc{} && std::isfinite(value);
    return result.ec == std::errc{};
}

}  // namespace

LineError::LineError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), Line(line) {}

std::vector<TextLine> SplitLines(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<TextLine> lines;
    int number = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char c = end ? '\n' : text[i];
        if (c == '\n' || c == '\r') {
            const std::string_view line = Trim(text.substr(start, i - start));
            if (!line.empty()) lines.push_back({line, number});
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
            ++number;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t' && c != '\f') || byte == 0x7f)
            throw LineError(number, "not a text file (byte " + std::to_string(byte) + ")");
    }
    return lines;
}

std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = line.find(separator, start);
        std::string_view field = Trim(line.substr(start, at == std::string_view::npos ? line.npos : at - start));
        if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
            field = Trim(field.substr(1, field.size() - 2));
        fields.push_back(field);
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return fields;
}

std::vector<std::string_view> SplitBlanks(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        if (i > start) fields.push_back(line.substr(start, i - start));
    }
    return fields;
}

double ParseNumber(std::string_view field, int line, bool decimalComma) {
    double value = 0;
    bool finite = false;
    if (!TryParse(field, decimalComma, value, finite)) throw LineError(line, Quoted(field) + " is not a number");
    if (!finite) throw LineError(line, Quoted(field) + " is not a finite number");
    return value;
}

bool IsNumber(std::string_view field, bool decimalComma) {
    double value = 0;
    bool finite = false;
    return TryParse(field, decimalComma, value, finite) && finite;
}

void RaiseColumnCount(int line, std::size_t found, std::size_t expected) {
    throw LineError(line, std::to_string(found) + (found == 1 ? " column" : " columns") + ", expected " +
                              std::to_string(expected));
}

}  // namespace platograph::measure
