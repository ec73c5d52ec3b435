// SPDX-License-Identifier: GPL-3.0-or-later
// The design file written and read with nlohmann's JSON library: the writer
// lays the document out by hand (one line per measured point) and checks it
// with the reader's own rules; the reader walks the document field by field
// and names the first field at fault.
#include "designfile/designfile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <utility>

#include "design/circuit.h"
#include "measure/boundedfile.h"

namespace platograph {

namespace {

using Json = nlohmann::json;

// The entry boxes' keys, indexed by Entry: the command's options without "--".
constexpr std::array<const char*, 7> kEntryKeys = {"end-i", "step-v", "grid-lines", "end-v", "ra", "bplus", "rk"};

// The overlays' keys and switches, in the toolbar's order.
constexpr std::pair<const char*, bool DesignOverlays::*> kOverlayKeys[] = {
    {"imax", &DesignOverlays::Imax},       {"vmax", &DesignOverlays::Vmax},
    {"wp", &DesignOverlays::Wp},           {"rk-line", &DesignOverlays::RkLine},
    {"load-line", &DesignOverlays::LoadLine}};

// The tube's limits' keys (with their units) and fields.
constexpr std::pair<const char*, double TubeLimits::*> kLimitKeys[] = {
    {"vmax_v", &TubeLimits::Vmax}, {"imax_a", &TubeLimits::Imax}, {"wp_w", &TubeLimits::Wp}, {"vhk_v", &TubeLimits::Vhk}};

// A tube's interelectrode capacitances (Caps: Cgk, Cgp, Cpk in F), where the
// Tube value has them: the file holds them as "capacitances" then.
template <typename T>
constexpr bool kHasCapacitances = requires(const T& t) {
    // These expressions are only checked for validity, not evaluated. A Tube without Caps, or
    // whose Caps lacks one of the three names, makes the constant false instead of breaking the
    // build.
    t.Caps.Cgk;
    t.Caps.Cgp;
    t.Caps.Cpk;
};
template <typename T>
constexpr std::size_t CapacitanceBytes() {
    // The branch not taken is discarded, so a T without Caps still compiles and adds 0 bytes to
    // the size check below.
    if constexpr (kHasCapacitances<T>) return sizeof(T{}.Caps);
    else return 0;
}
// The capacitances' keys, in the order of their fields.
constexpr std::array<const char*, 3> kCapacitanceKeys = {"cgk_f", "cgp_f", "cpk_f"};
// T is deduced as const when writing and as non-const when reading, so the pointers are read-only
// or writable to suit. The order here must match kCapacitanceKeys, because both users pair the two
// lists by index.
template <typename T>
auto CapacitanceFields(T& tube) {
    return std::array<decltype(&tube.Caps.Cgk), 3>{&tube.Caps.Cgk, &tube.Caps.Cgp, &tube.Caps.Cpk};
}

// Every field of Tube is in the file: a field added to Tube and not here
// does not compile.
static_assert(sizeof(Tube) ==
              sizeof(std::string) + sizeof(TubeModel) + sizeof(TubeLimits) + CapacitanceBytes<Tube>());
// A fifth limit added to the struct without a row in kLimitKeys changes the size and stops the
// build.
static_assert(sizeof(TubeLimits) == std::size(kLimitKeys) * sizeof(double));
static_assert(CapacitanceBytes<Tube>() == 0 || CapacitanceBytes<Tube>() == kCapacitanceKeys.size() * sizeof(double));

// A text as typed in a box or a field: at most this many bytes (a box takes
// 32767 characters, each at most 3 bytes of UTF-8 in the Basic Multilingual
// Plane and 4 for a pair of UTF-16 units).
constexpr std::size_t kMaxTypedBytes = 3 * 32767;
// A sample's names and format: short texts.
constexpr std::size_t kMaxNameBytes = 4096;
// How far into a file LooksLikeDesign looks for the format's key.
constexpr std::size_t kDesignHeadBytes = 4096;

// Nine significant digits, for the range message of Bounded only. The file's own numbers go
// through JsonText, which loses nothing.
std::string NumberText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

// The whole JSON text of a value (a string escaped, a number that reads back
// exactly); invalid UTF-8 is replaced rather than refused.
std::string JsonText(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Walks a parsed document, naming the file and the field of every fault.
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Never returns, so a check can stand as a plain if before the value is used: after a Fail on
    // a missing key or a null pointer, the next line may dereference it.
    [[noreturn]] void Fail(const std::string& field, const std::string& why) const {
        // An empty field leaves out the middle part: "d.p6d: not a design file ..." beside "d.p6d:
        // stage.open: must be true or false".
        throw DesignFileError(file_ + ": " + (field.empty() ? why : field + ": " + why));
    }

    // The member key of object at field; its absence is an error.
    const Json& Member(const Json& object, const std::string& field, const char* key) const {
        // On a value that is not an object, find returns end() and the fault would read as a
        // missing key, so callers pass the value through Object first. The reference returned
        // points into the parsed document and lives as long as it does.
        const auto it = object.find(key);
        if (it == object.end()) Fail(Join(field, key), "is missing");
        return *it;
    }

    // Hands its argument back, so that a lookup and its type check fit in one expression around
    // Member.
    const Json& Object(const Json& value, const std::string& field) const {
        if (!value.is_object()) Fail(field, "must be an object");
        return value;
    }

    // Refuses a key of object that is not one of keys.
    template <typename Keys>
    void OnlyKeys(const Json& object, const std::string& field, const Keys& keys) const {
        // The library keeps an object's keys sorted, so of several unknown keys the first in byte
        // order is named, not the first in the file.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const bool known = std::any_of(std::begin(keys), std::end(keys),
                                           [&](const auto& key) { return it.key() == KeyOf(key); });
            if (!known) Fail(Join(field, it.key()), "is no key of a design");
        }
    }

    // Nothing is converted: 0, 1 and "true" are refused.
    bool Bool(const Json& value, const std::string& field) const {
        if (!value.is_boolean()) Fail(field, "must be true or false");
        return value.get<bool>();
    }

    std::string Text(const Json& value, const std::string& field, std::size_t maxBytes) const {
        if (!value.is_string()) Fail(field, "must be a text");
        std::string text = value.get<std::string>();
        if (text.size() > maxBytes) Fail(field, "holds more than " + std::to_string(maxBytes) + " bytes");
        // (the parser has refused invalid UTF-8 already)
        if (text.find('\0') != std::string::npos) Fail(field, "holds a NUL character");
        return text;
    }

    // Whole numbers are taken as well as fractions: 250 and 250.0 both give 250.0.
    double Number(const Json& value, const std::string& field) const {
        if (!value.is_number()) Fail(field, "must be a number");
        const double v = value.get<double>();
        if (!std::isfinite(v)) Fail(field, "must be a finite number");
        return v;
    }

    double Bounded(const Json& value, const std::string& field, double lower, double upper) const {
        const double v = Number(value, field);
        // Both ends belong to the range. The negated form would also refuse a NaN, for which each
        // comparison is false.
        if (!(v >= lower && v <= upper))
            Fail(field, NumberText(v) + " is outside " + NumberText(lower) + " to " + NumberText(upper));
        return v;
    }

    // A key at the top level gets no leading dot: "" and "tube" give "tube", while "tube" and
    // "limits" give "tube.limits".
    static std::string Join(const std::string& field, const std::string& key) {
        return field.empty() ? key : field + "." + key;
    }

private:
    // The two overloads let OnlyKeys take a list of bare keys or a table of key and member rows.
    // Returning string_view makes the comparison one of content, not of pointers.
    static std::string_view KeyOf(const char* key) { return key; }
    template <typename T>
    static std::string_view KeyOf(const std::pair<const char*, T>& row) { return row.first; }

    std::string file_;
};

void ReadEntries(const Reader& r, const Json& j, DesignDocument& design) {
    const Json& entries = r.Object(r.Member(j, "", "entries"), "entries");
    r.OnlyKeys(entries, "entries", kEntryKeys);
    // Key i fills box i, whatever order the file lists the keys in. Every key must be there, but
    // its text is not parsed as a number, so an empty or half-typed box is valid.
    for (std::size_t i = 0; i < kEntryKeys.size(); ++i) {
        const std::string field = Reader::Join("entries", kEntryKeys[i]);
        design.Entries[i] = r.Text(r.Member(entries, "entries", kEntryKeys[i]), field, kMaxTypedBytes);
    }
}

void ReadOverlays(const Reader& r, const Json& j, DesignDocument& design) {
    const Json& overlays = r.Object(r.Member(j, "", "overlays"), "overlays");
    r.OnlyKeys(overlays, "overlays", kOverlayKeys);
    // Each row pairs a key with the member it sets. The same table drives the key check above and
    // the writer, so one row serves all three.
    for (const auto& [key, on] : kOverlayKeys)
        design.Overlays.*on = r.Bool(r.Member(overlays, "overlays", key), Reader::Join("overlays", key));
}

void ReadStage(const Reader& r, const Json& j, DesignDocument& design) {
    const Json& stage = r.Object(r.Member(j, "", "stage"), "stage");
    r.OnlyKeys(stage, "stage", std::array<const char*, 4>{"open", "circuit", "choke", "inputs"});
    design.Stage.Open = r.Bool(r.Member(stage, "stage", "open"), "stage.open");
    design.Stage.Circuit = r.Text(r.Member(stage, "stage", "circuit"), "stage.circuit", kMaxNameBytes);
    // Checked while the file is read, so that a design naming an unknown circuit is refused
    // instead of opening with another one.
    if (FindCircuit(design.Stage.Circuit) == nullptr) r.Fail("stage.circuit", "no circuit '" + design.Stage.Circuit + "'");
    design.Stage.Choke = r.Bool(r.Member(stage, "stage", "choke"), "stage.choke");
    const Json& inputs = r.Object(r.Member(stage, "stage", "inputs"), "stage.inputs");
    // Every known input starts at its starting text and the loop overwrites those the file holds.
    // A missing input is therefore no fault, unlike a missing entry, overlay or tube constant.
    design.Stage.Inputs = DefaultStageInputTexts();
    for (auto it = inputs.begin(); it != inputs.end(); ++it) {
        const std::string field = "stage.inputs." + it.key();
        // This lookup does the work of OnlyKeys here: the valid keys come from the stage
        // designer's own inputs, and the kind found decides the checks below.
        const CircuitInput* input = FindStageInput(it.key());
        if (input == nullptr) r.Fail(field, "is no input of the stage designer");
        std::string text = r.Text(it.value(), field, kMaxTypedBytes);
        // Only flags and choices have a closed set of texts. Any other kind is kept as typed, even
        // if it is no number yet, within the byte and NUL limits of Text.
        if (input->Kind == InputKind::Flag && text != "0" && text != "1") r.Fail(field, "must be \"0\" or \"1\"");
        if (input->Kind == InputKind::Choice &&
            std::none_of(input->Choices.begin(), input->Choices.end(), [&](const char* c) { return text == c; })) {
            std::string choices;
            // The separator is chosen while choices is still empty for the first one, which gives
            // "a, b, c" without a leading comma.
            for (const char* c : input->Choices) choices += (choices.empty() ? "" : ", ") + std::string(c);
            r.Fail(field, "'" + text + "' is none of " + choices);
        }
        design.Stage.Inputs[it.key()] = std::move(text);
    }
}

// The tube's capacitances (optional: the typical tube's when left out), where
// the Tube value has them; else the key is refused as unknown.
template <typename T>
void ReadCapacitances(const Reader& r, const Json& tube, T& into) {
    if constexpr (kHasCapacitances<T>) {
        const auto caps = tube.find("capacitances");
        // Leaves the fields as the new DesignDocument set them, so a file without this key still
        // opens. Once the key is present, all three capacitances are required.
        if (caps == tube.end()) return;
        r.Object(*caps, "tube.capacitances");
        r.OnlyKeys(*caps, "tube.capacitances", kCapacitanceKeys);
        const auto fields = CapacitanceFields(into);
        for (std::size_t i = 0; i < kCapacitanceKeys.size(); ++i) {
            const std::string field = Reader::Join("tube.capacitances", kCapacitanceKeys[i]);
            const double v = r.Number(r.Member(*caps, "tube.capacitances", kCapacitanceKeys[i]), field);
            // Zero is allowed here, unlike for the tube's limits, which must lie above 0.
            if (!(v >= 0)) r.Fail(field, "must be a capacitance of 0 F or more");
            *fields[i] = v;
        }
    }
}

void ReadTube(const Reader& r, const Json& j, DesignDocument& design) {
    const Json& tube = r.Object(r.Member(j, "", "tube"), "tube");
    // The list must follow the Tube type. If "capacitances" were accepted for a Tube without Caps,
    // ReadCapacitances would do nothing and the values would be dropped without a message.
    if constexpr (kHasCapacitances<Tube>)
        r.OnlyKeys(tube, "tube", std::array<const char*, 4>{"name", "constants", "limits", "capacitances"});
    else
        r.OnlyKeys(tube, "tube", std::array<const char*, 3>{"name", "constants", "limits"});
    design.Tube.Name = r.Text(r.Member(tube, "tube", "name"), "tube.name", kMaxNameBytes);
    // An empty problem means that the name is accepted. Otherwise its first letter is lowered,
    // because the text follows "tube.name: " inside a message.
    if (std::string problem = TubeNameProblem(design.Tube.Name); !problem.empty()) {
        // tolower is undefined for negative values other than EOF, which a plain char from a UTF-8
        // text can be, hence the cast to unsigned char.
        problem[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(problem[0])));
        r.Fail("tube.name", problem);
    }
    const Json& constants = r.Object(r.Member(tube, "tube", "constants"), "tube.constants");
    // The accepted keys are taken from kTubeConstants, so that table alone decides the names, the
    // members and the ranges of the constants.
    std::vector<const char*> names;
    for (const TubeConstant& c : kTubeConstants) names.push_back(c.Name);
    r.OnlyKeys(constants, "tube.constants", names);
    // Each constant is stored through its member pointer, and only after Bounded has held it to
    // its own Lower and Upper.
    for (const TubeConstant& c : kTubeConstants)
        design.Tube.Model.*c.Member = r.Bounded(r.Member(constants, "tube.constants", c.Name),
                                                Reader::Join("tube.constants", c.Name), c.Lower, c.Upper);
    const Json& limits = r.Object(r.Member(tube, "tube", "limits"), "tube.limits");
    r.OnlyKeys(limits, "tube.limits", kLimitKeys);
    for (const auto& [key, member] : kLimitKeys) {
        const std::string field = Reader::Join("tube.limits", key);
        const double v = r.Number(r.Member(limits, "tube.limits", key), field);
        // The unit is part of the key: an "imax_a" of 0.05 means 50 mA. Zero is refused, so a
        // limit cannot be switched off by writing 0.
        if (!(v > 0)) r.Fail(field, "must be a number above 0");
        design.Tube.Limits.*member = v;
    }
    ReadCapacitances(r, tube, design.Tube);
}

void ReadSamples(const Reader& r, const Json& j, DesignDocument& design) {
    const Json& samples = r.Member(j, "", "samples");
    // An empty list is valid, as a design may have no measurements; a sample without points is
    // refused further down.
    if (!samples.is_array()) r.Fail("samples", "must be a list");
    design.Samples.clear();
    design.Samples.reserve(samples.size());
    for (std::size_t s = 0; s < samples.size(); ++s) {
        // Indexes in messages count from 0, as in the JSON list: the first sample is "samples[0]".
        const std::string at = "samples[" + std::to_string(s) + "]";
        const Json& one = r.Object(samples[s], at);
        r.OnlyKeys(one, at, std::array<const char*, 4>{"name", "file", "format", "points"});
        Sample sample;
        sample.Name = r.Text(r.Member(one, at, "name"), at + ".name", kMaxNameBytes);
        sample.FileName = r.Text(r.Member(one, at, "file"), at + ".file", kMaxNameBytes);
        sample.Format = r.Text(r.Member(one, at, "format"), at + ".format", kMaxNameBytes);
        const Json& points = r.Member(one, at, "points");
        if (!points.is_array()) r.Fail(at + ".points", "must be a list");
        if (points.empty()) r.Fail(at + ".points", "holds no point");
        sample.Points.reserve(points.size());
        for (std::size_t p = 0; p < points.size(); ++p) {
            const Json& point = points[p];
            // Names a point by its place: the plate current of the third point of the first sample
            // is reported as "samples[0].points[2][2]".
            const auto field = [&] { return at + ".points[" + std::to_string(p) + "]"; };
            if (!point.is_array() || point.size() != 5)
                r.Fail(field(), "must be [grid V, plate V, plate mA, trusted 0 or 1, line]");
            MeasuredPoint m;
            m.GridV = r.Number(point[0], field() + "[0]");
            m.PlateV = r.Number(point[1], field() + "[1]");
            m.PlateMa = r.Number(point[2], field() + "[2]");
            // The type is tested before the value, because get would cut 0.5 down to 0. So 1.0 and
            // true are refused too; only the integers 0 and 1 pass.
            if (!point[3].is_number_integer() || (point[3].get<std::int64_t>() != 0 && point[3].get<std::int64_t>() != 1))
                r.Fail(field() + "[3]", "must be 0 or 1");
            m.Trusted = point[3].get<std::int64_t>() == 1;
            // The upper bound is tested in 64 bits before the cast to int below: with a 32-bit
            // int, 2147483648 is refused instead of turning negative.
            if (!point[4].is_number_integer() || point[4].get<std::int64_t>() < 0 ||
                point[4].get<std::int64_t>() > std::numeric_limits<int>::max())
                r.Fail(field() + "[4]", "must be a line number of 0 or more");
            m.Line = static_cast<int>(point[4].get<std::int64_t>());
            sample.Points.push_back(m);
        }
        design.Samples.push_back(std::move(sample));
    }
}

// Cuts at the last slash or backslash, so paths of Windows and Unix both work on either system:
// "a/b\c.p6d" gives "c.p6d". A name without a separator comes back whole.
std::string BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == path.npos ? path : path.substr(slash + 1));
}

// The index of the first byte after an optional UTF-8 byte order mark and JSON's white space. For
// a blank text it equals text.size(), so the caller must compare before indexing.
std::size_t FirstNonSpace(std::string_view text) {
    std::size_t i = 0;
    // substr stops at the end of the text, so one shorter than three bytes just compares unequal.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    return i;
}

// ",\n    "capacitances": { ... }" where the Tube value has them.
template <typename T, typename Number>
void WriteCapacitances(const T& tube, std::string& out, const Number& number) {
    if constexpr (kHasCapacitances<T>) {
        const auto fields = CapacitanceFields(tube);
        // Begins with the comma that follows the limits. A Tube without Caps writes nothing at
        // all, and the limits then end the object without a stray comma.
        out += ",\n    \"capacitances\": {";
        for (std::size_t i = 0; i < kCapacitanceKeys.size(); ++i)
            out += std::string(i ? ", " : " ") + JsonText(kCapacitanceKeys[i]) + ": " + number(*fields[i], kCapacitanceKeys[i]);
        out += " }";
    }
}

}  // namespace

std::map<std::string, std::string> DefaultStageInputTexts() {
    // The map sorts by key, which also fixes the order in which WriteDesign lists the inputs.
    std::map<std::string, std::string> texts;
    for (const CircuitInput& input : StageInputs()) texts[input.Key] = input.Kind == InputKind::Flag ? "0" : input.Default;
    return texts;
}

// Checks from the outside in: size, JSON syntax, format, version, top-level keys, then the
// sections. The design is returned only after every section has passed, so a caller gets a whole
// document or an exception, never a part of one.
DesignDocument ReadDesign(std::string_view text, std::string_view fileName) {
    const Reader r(BaseName(fileName));
    // Tested before parsing, so that an oversized text is refused before the parser builds its
    // tree.
    if (text.size() > kMaxDesignFileBytes) r.Fail("", TooLargeText(text.size(), kMaxDesignFileBytes, "a design file"));
    Json j;
    try {
        j = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        // parse_error derives from Json::exception, so its handler has to come first; it alone
        // carries the byte position.
        r.Fail("", "not a design file (no JSON at byte " + std::to_string(e.byte) + ")");
    } catch (const Json::exception&) {
        // A number such as 1e999 is sound JSON but does not fit a double; the library reports it
        // as out of range, not as a parse error.
        r.Fail("", "not a design file (a number beyond the range of a double)");
    }
    if (!j.is_object()) r.Fail("", "not a design file (no JSON object)");
    // Looked up without Member, so that a missing key, a value that is no text and another
    // format's name all give the same "not a design file" message.
    const auto format = j.find("format");
    if (format == j.end() || !format->is_string() || format->get<std::string>() != kDesignFormatName)
        r.Fail("format", std::string("not a design file (no \"format\": \"") + kDesignFormatName + "\")");
    // The version is judged before the keys. A newer file may hold keys unknown here, and the
    // message should then speak of the newer program, not of the first strange key.
    const Json& version = r.Member(j, "", "version");
    if (!version.is_number_integer() || version.get<std::int64_t>() < 1) r.Fail("version", "must be a whole number from 1");
    if (version.get<std::int64_t>() > kDesignFormatVersion)
        r.Fail("version", std::to_string(version.get<std::int64_t>()) + " is newer than this program reads (" +
                              std::to_string(kDesignFormatVersion) + "): made by a newer program");
    r.OnlyKeys(j, "",
               std::array<const char*, 7>{"format", "version", "entries", "overlays", "stage", "tube", "samples"});
    // Starts from the default texts and values. Each reader below fills its own part and throws at
    // its first fault, so their order decides which of several faults is named.
    DesignDocument design;
    ReadEntries(r, j, design);
    ReadOverlays(r, j, design);
    ReadStage(r, j, design);
    ReadTube(r, j, design);
    ReadSamples(r, j, design);
    return design;
}

std::string WriteDesign(const DesignDocument& design) {
    // JSON has no form for NaN or infinity, and the library would write null in its place.
    // Throwing here names the value by its short key instead, such as "vmax_v" or "grid V".
    const auto number = [](double v, const char* field) {
        if (!std::isfinite(v)) throw DesignFileError(std::string(field) + ": is not a finite number");
        return JsonText(Json(v));
    };
    std::string out = "{\n";
    // The format has to stay near the start: LooksLikeDesign searches only the head of the file,
    // and long entry texts written before it could push it out of reach.
    out += "  \"format\": " + JsonText(kDesignFormatName) + ",\n";
    out += "  \"version\": " + std::to_string(kDesignFormatVersion) + ",\n";
    out += "  \"entries\": {";
    for (std::size_t i = 0; i < kEntryKeys.size(); ++i)
        out += std::string(i ? ", " : " ") + JsonText(kEntryKeys[i]) + ": " + JsonText(design.Entries[i]);
    out += " },\n  \"overlays\": {";
    for (std::size_t i = 0; i < std::size(kOverlayKeys); ++i)
        out += std::string(i ? ", " : " ") + JsonText(kOverlayKeys[i].first) + ": " +
               (design.Overlays.*kOverlayKeys[i].second ? "true" : "false");
    out += " },\n  \"stage\": {\n";
    out += "    \"open\": " + std::string(design.Stage.Open ? "true" : "false") + ",\n";
    out += "    \"circuit\": " + JsonText(design.Stage.Circuit) + ",\n";
    out += "    \"choke\": " + std::string(design.Stage.Choke ? "true" : "false") + ",\n";
    out += "    \"inputs\": {";
    // A map has no index to test, so this flag decides between the opening space and the comma.
    bool first = true;
    for (const auto& [key, text] : design.Stage.Inputs) {
        out += std::string(first ? " " : ", ") + JsonText(key) + ": " + JsonText(text);
        first = false;
    }
    out += " }\n  },\n  \"tube\": {\n";
    out += "    \"name\": " + JsonText(design.Tube.Name) + ",\n";
    out += "    \"constants\": {";
    // Only finiteness is tested at this point; the constants' ranges are left to the read at the
    // end.
    for (std::size_t i = 0; i < kTubeConstants.size(); ++i)
        out += std::string(i ? ", " : " ") + JsonText(kTubeConstants[i].Name) + ": " +
               number(design.Tube.Model.*kTubeConstants[i].Member, kTubeConstants[i].Name);
    out += " },\n    \"limits\": {";
    for (std::size_t i = 0; i < std::size(kLimitKeys); ++i)
        out += std::string(i ? ", " : " ") + JsonText(kLimitKeys[i].first) + ": " +
               number(design.Tube.Limits.*kLimitKeys[i].second, kLimitKeys[i].first);
    out += " }";
    WriteCapacitances(design.Tube, out, number);
    out += "\n  },\n  \"samples\": [";
    for (std::size_t s = 0; s < design.Samples.size(); ++s) {
        const Sample& sample = design.Samples[s];
        out += std::string(s ? "," : "") + "\n    {\n";
        out += "      \"name\": " + JsonText(sample.Name) + ",\n";
        out += "      \"file\": " + JsonText(sample.FileName) + ",\n";
        out += "      \"format\": " + JsonText(sample.Format) + ",\n";
        out += "      \"points\": [";
        for (std::size_t p = 0; p < sample.Points.size(); ++p) {
            const MeasuredPoint& m = sample.Points[p];
            // One point per line, such as [-2.0, 100.0, 12.5, 1, 14]. Trust and line are written
            // as integers because the reader refuses 1.0 in those places.
            out += std::string(p ? ",\n        [" : "\n        [") + number(m.GridV, "grid V") + ", " +
                   number(m.PlateV, "plate V") + ", " + number(m.PlateMa, "plate mA") + ", " +
                   (m.Trusted ? "1" : "0") + ", " + std::to_string(m.Line) + "]";
        }
        out += "\n      ]\n    }";
    }
    // Each sample begins with its own line break, so the closing bracket needs a new line only
    // after samples; without them the list is written as [].
    out += design.Samples.empty() ? "]\n}\n" : "\n  ]\n}\n";
    // What is written reads back: a value the reader refuses is refused here.
    try {
        // The document returned is dropped; only the exception matters. It catches what the code
        // above does not test, such as a constant out of range, a text too long or a sample
        // without points: "cannot be written: design: samples[0].points: holds no point".
        ReadDesign(out, "design");
    } catch (const DesignFileError& e) {
        throw DesignFileError(std::string("cannot be written: ") + e.what());
    }
    return out;
}

DesignDocument ReadDesignFile(const std::string& path) {
    std::string text;
    try {
        // The size limit holds while the file is read; ReadDesign tests it again for texts that
        // reach it by another way.
        text = ReadBoundedFile(path, kMaxDesignFileBytes, "a design file");
    } catch (const BoundedFileError& e) {
        // Turned into DesignFileError with the file's name in front, so that callers have one
        // exception type to catch for a bad file and for a bad document.
        throw DesignFileError(FileNameInMessages(path) + ": " + e.what());
    }
    return ReadDesign(text, FileNameInMessages(path));
}

// A plain search, not a parse, because the head passed by FileLooksLikeDesign may be cut off in
// the middle of the document. A match is therefore only a hint, and ReadDesign decides.
bool LooksLikeDesign(std::string_view text) {
    const std::size_t start = FirstNonSpace(text);
    // The length is compared first, since an empty or blank text has no byte at start.
    if (start >= text.size() || text[start] != '{') return false;
    // A design names its format first; a tube file (also a JSON object) has no "format".
    return text.substr(start, kDesignHeadBytes).find("\"format\"") != std::string_view::npos;
}

bool FileLooksLikeDesign(const std::string& path) {
    // Only a regular file's first bytes: a pipe or a device is never opened here.
    std::error_code error;
    // With the error_code argument, a path that does not exist or cannot be examined gives false
    // instead of an exception.
    if (path == kStandardInputName || !std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    std::string head(kDesignHeadBytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer puts the stream in a failed state, but gcount still tells how
    // many bytes arrived, and the unused NULs are cut off. If the file could not be opened the
    // count is 0, and the answer is false.
    head.resize(static_cast<std::size_t>(in.gcount()));
    return LooksLikeDesign(head);
}

}  // namespace platograph
