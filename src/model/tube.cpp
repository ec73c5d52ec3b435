#include "model/tube.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

#include "model/arith.h"

namespace platograph {

const Tube& Typical6H30() {
    static const Tube tube;
    return tube;
}

namespace {

// Six significant digits, for a message.
std::string Number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6).ptr;
    return std::string(text, end);
}

}  // namespace

std::string TubeProblem(const Tube& tube) {
    if (tube.Name.empty()) return "The tube has no name";
    for (char c : tube.Name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'))
            return "The tube's name '" + tube.Name + "' holds a character other than letters, digits, - and _";
    for (const TubeConstant& c : kTubeConstants) {
        const double value = tube.Model.*c.Member;
        if (!(value >= c.Lower && value <= c.Upper))
            return std::string(c.Name) + " " + Number(value) + " lies outside " + Number(c.Lower) + " to " +
                   Number(c.Upper);
    }
    const std::pair<const char*, double> limits[] = {
        {"Vmax", tube.Limits.Vmax}, {"Imax", tube.Limits.Imax}, {"Wp", tube.Limits.Wp}};
    for (const auto& [name, value] : limits)
        if (!(std::isfinite(value) && value > 0)) return std::string(name) + " must be a number above 0";
    return {};
}

}  // namespace platograph
