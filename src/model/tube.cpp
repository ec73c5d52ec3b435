// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/tube.h"

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "model/arith.h"

namespace platograph {

// Checks tubes and their names, and turns arbitrary text into a name that passes those checks
// unless it is empty. TubeNameProblem and UsableTubeName both walk the text through NextCharacter,
// so they agree on what one character is. TubeProblem tests the name first, then the model
// constants against kTubeConstants, then the limits, and reports only the first problem it meets.
const Tube& Typical6H30() {
    static const Tube tube;
    return tube;
}

namespace {

// The character at text[at] (advancing `at` past it), or kInvalid for a byte
// that starts no well-formed UTF-8 sequence (advancing one byte).
constexpr char32_t kInvalid = 0xFFFFFFFF;
char32_t NextCharacter(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    // least is the smallest code point that needs this many bytes; a smaller decoded value is an
    // overlong form.
    char32_t c, least;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        ++at;
        return kInvalid;
    }
    // Must come before the loop, which reads length bytes without a bounds check.
    if (text.size() - at < length) {
        ++at;
        return kInvalid;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80) {
            // Skips the lead byte only, so what follows is decoded afresh: E2 41 gives kInvalid,
            // then 'A'.
            ++at;
            return kInvalid;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        c = (c << 6) | (byte(at + k) & 0x3F);
    }
    // overlong forms, UTF-16 surrogates and values past U+10FFFF are no characters
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        ++at;
        return kInvalid;
    }
    at += length;
    return c;
}

// C0 and C1 controls, DEL, and the line and paragraph separators.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// Six significant digits, for a message.
std::string Number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    // to_chars writes no terminating zero, so the string is bounded by the end pointer.
    return std::string(text, end);
}

}  // namespace

std::string TubeNameProblem(std::string_view name) {
    if (name.empty()) return "The tube has no name";
    std::size_t count = 0;
    // NextCharacter moves at forward by at least one byte, which ends the loop; count grows per
    // character, not per byte.
    for (std::size_t at = 0; at < name.size(); ++count) {
        const char32_t c = NextCharacter(name, at);
        if (c == kInvalid) return "The tube's name is no UTF-8 text";
        if (IsControl(c)) return "The tube's name holds a control character";
    }
    if (count > kTubeNameMaxChars)
        return "The tube's name is longer than " + std::to_string(kTubeNameMaxChars) + " characters";
    return {};
}

std::string UsableTubeName(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
    std::vector<std::string_view> characters;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = NextCharacter(text, at);
        // The views point into text or static literals, so nothing is copied until the name is
        // joined below.
        characters.push_back(c == kInvalid || IsControl(c) ? kReplacement : text.substr(start, at - start));
    }
    if (characters.size() > kTubeNameMaxChars) {
        // Leaves room for the ellipsis: 70 characters become the first 63 plus "…", exactly the 64
        // allowed.
        characters.resize(kTubeNameMaxChars - 1);
        characters.push_back("\xE2\x80\xA6");  // …
    }
    std::string name;
    for (std::string_view c : characters) name += c;
    return name;
}

std::string TubeProblem(const Tube& tube) {
    if (std::string problem = TubeNameProblem(tube.Name); !problem.empty()) return problem;
    for (const TubeConstant& c : kTubeConstants) {
        const double value = tube.Model.*c.Member;
        // Negated so that NaN, which fails both comparisons, is reported too.
        if (!(value >= c.Lower && value <= c.Upper))
            return std::string(c.Name) + " " + Number(value) + " lies outside " + Number(c.Lower) + " to " +
                   Number(c.Upper);
    }
    const std::pair<const char*, double> limits[] = {
        {"Vmax", tube.Limits.Vmax}, {"Imax", tube.Limits.Imax}, {"Wp", tube.Limits.Wp}, {"Vhk", tube.Limits.Vhk}};
    // An infinite limit is above 0, so isfinite is needed to refuse it.
    for (const auto& [name, value] : limits)
        if (!(std::isfinite(value) && value > 0)) return std::string(name) + " must be a number above 0";
    return {};
}

}  // namespace platograph
