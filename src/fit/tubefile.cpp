// SPDX-License-Identifier: GPL-3.0-or-later
#include "fit/tubefile.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "fit/constants.h"
#include "measure/boundedfile.h"

namespace platograph {

namespace {

using Json = nlohmann::ordered_json;

std::string NumberText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string BaseName(std::string_view path) {
    // Either kind of slash ends the folder part, whatever the platform. A path without one is
    // returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == path.npos ? path : path.substr(slash + 1));
}

}  // namespace

// Writes the constants under the names in kModelConstants, the same table ReadTubeFile looks them
// up by, so a renamed entry makes existing files unreadable.
std::string TubeFileText(const TubeFile& tube) {
    Json constants = Json::object();
    for (const ModelConstant& c : kModelConstants) {
        const double v = tube.Model.*c.Member;
        // JSON has no NaN or infinity and the library would write null instead, which ReadTubeFile
        // refuses as not a number. The error is raised here, before any text is returned.
        if (!std::isfinite(v)) throw TubeFileError(std::string(c.Name) + " is not a finite number");
        constants[c.Name] = v;
    }
    if (!std::isfinite(tube.RmsMa) || !std::isfinite(tube.MaxMa))
        throw TubeFileError("the fit's figures are not finite numbers");
    Json j = Json::object();
    j["name"] = tube.Name;
    j["constants"] = constants;
    Json caps = Json::object();
    for (const auto& [key, value] : {std::pair{"Cgk", tube.Caps.Cgk}, {"Cgp", tube.Caps.Cgp}, {"Cpk", tube.Caps.Cpk}}) {
        if (!std::isfinite(value)) throw TubeFileError(std::string(key) + " is not a finite number");
        caps[key] = value;
    }
    j["capacitances"] = caps;
    j["sample"] = tube.SampleFile;
    j["fit"] = Json{{"points", tube.Points}, {"rms_ma", tube.RmsMa}, {"max_ma", tube.MaxMa}};
    // invalid UTF-8 in a name is replaced rather than refused
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Only these three members are set; the others keep the defaults of Tube.
Tube TubeOf(const TubeFile& file) {
    Tube tube;
    tube.Name = file.Name;
    tube.Model = file.Model;
    tube.Caps = file.Caps;
    return tube;
}

// Checks the size, the JSON, the name and the constants in that order, then the optional parts.
// The first problem raises TubeFileError, so a partly filled tube is never returned.
TubeFile ReadTubeFile(std::string_view text, std::string_view fileName) {
    const std::string file = BaseName(fileName);
    const auto fail = [&](const std::string& what) { return TubeFileError(file + ": " + what); };
    // Comes before parsing, so text over the limit never reaches the JSON parser, even when the
    // caller did not read it through ReadTubeFileAt.
    if (text.size() > kMaxTubeFileBytes) throw fail(TooLargeText(text.size(), kMaxTubeFileBytes, "a tube file"));
    Json j;
    try {
        // parse_error derives from Json::exception and has to be caught first, or its byte
        // position would be lost to the general handler.
        j = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        throw fail("not a tube file (no JSON at byte " + std::to_string(e.byte) + ")");
    } catch (const Json::exception&) {
        throw fail("not a tube file (a number beyond the range of a double)");
    }
    if (!j.is_object()) throw fail("not a tube file (no JSON object)");
    TubeFile tube;
    const auto name = j.find("name");
    if (name == j.end() || !name->is_string()) throw fail("the tube has no name");
    tube.Name = name->get<std::string>();
    if (std::string problem = TubeNameProblem(tube.Name); !problem.empty()) {
        // The problem follows "file: " in the message, so its first letter is lowered. The cast to
        // unsigned char is needed because std::tolower is undefined for negative char values.
        problem[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(problem[0])));
        throw fail(problem);
    }
    const auto constants = j.find("constants");
    if (constants == j.end() || !constants->is_object()) throw fail("the tube's constants are missing");
    for (const ModelConstant& c : kModelConstants) {
        const auto v = constants->find(c.Name);
        if (v == constants->end()) throw fail(std::string(c.Name) + " is missing");
        if (!v->is_number()) throw fail(std::string(c.Name) + " is not a number");
        const double value = v->get<double>();
        // Both bounds are allowed, so a constant that a fit left exactly on one can be read back.
        // The negation refuses NaN too.
        if (!(value >= c.Lower && value <= c.Upper))
            throw fail(std::string(c.Name) + " " + NumberText(value) + " is outside its bounds " +
                       NumberText(c.Lower) + " to " + NumberText(c.Upper));
        tube.Model.*c.Member = value;
    }
    if (const auto caps = j.find("capacitances"); caps != j.end()) {
        if (!caps->is_object()) throw fail("the tube's capacitances are no JSON object");
        for (const auto& [key, member] : {std::pair{"Cgk", &TubeCapacitances::Cgk}, {"Cgp", &TubeCapacitances::Cgp},
                                          {"Cpk", &TubeCapacitances::Cpk}}) {
            const auto v = caps->find(key);
            // A capacitance left out keeps the default already in tube.Caps, so a file may give
            // just one of the three.
            if (v == caps->end()) continue;
            // The type test has to come first: get<double> on a string or an object throws a JSON
            // exception, which would leave this function as something other than TubeFileError.
            if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < 0)
                throw fail(std::string(key) + " is not a capacitance of 0 F or more");
            tube.Caps.*member = v->get<double>();
        }
    }
    // A sample entry that is not a string is passed over and SampleFile stays empty, unlike a
    // wrong name or constant, which is refused.
    if (const auto sample = j.find("sample"); sample != j.end() && sample->is_string())
        tube.SampleFile = sample->get<std::string>();
    if (const auto fit = j.find("fit"); fit != j.end() && fit->is_object()) {
        // The type of the target selects the conversion: points goes into an int, the two errors
        // into doubles. A missing key leaves the target at 0, while a negative or non-numeric one
        // is refused.
        const auto figure = [&](const char* key, auto& into) {
            const auto v = fit->find(key);
            if (v == fit->end()) return;
            if (!v->is_number() || !std::isfinite(v->template get<double>()) || v->template get<double>() < 0)
                throw fail(std::string("the fit's ") + key + " is not a number of 0 or more");
            if constexpr (std::is_same_v<std::decay_t<decltype(into)>, int>) {
                // Tested before the cast because converting a double beyond the range of int is
                // undefined; 1e9 still fits a 32-bit int. A fraction is cut off, so 43.7 becomes
                // 43.
                if (v->template get<double>() > 1e9) throw fail(std::string("the fit's ") + key + " is out of range");
                into = static_cast<int>(v->template get<double>());
            } else {
                into = v->template get<double>();
            }
        };
        figure("points", tube.Points);
        figure("rms_ma", tube.RmsMa);
        figure("max_ma", tube.MaxMa);
    }
    return tube;
}

TubeFile ReadTubeFileAt(const std::string& path) {
    std::string text;
    try {
        // Errors from reading the file are turned into TubeFileError with the file's name in
        // front, so a caller handles them like errors in its content.
        text = ReadBoundedFile(path, kMaxTubeFileBytes, "a tube file");
    } catch (const BoundedFileError& e) {
        throw TubeFileError(FileNameInMessages(path) + ": " + e.what());
    }
    return ReadTubeFile(text, FileNameInMessages(path));
}

}  // namespace platograph
