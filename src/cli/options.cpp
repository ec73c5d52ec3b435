// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>

#include "design/circuit.h"
#include "model/tube.h"
#include "plot/overlays.h"

namespace platograph {

namespace {

// Builds the table of the command's options and parses, checks and documents a command line from
// it. The row functions describe the options group by group, MakeTable joins them and gives the
// output rows their shared handler, and RenderOptionTable keeps the result. ParseRenderArguments
// finds an argument's row and lets its handler store the value in a RenderRequest;
// CheckWholeRequest then judges what no single handler can see, such as options that need or
// exclude one another. Usage, help and bash completion walk the same table, so a new row shows up
// there by itself. What is refused leaves as a UsageError.
constexpr const char* kProgram = "platograph-render";

// %g keeps six significant digits and drops trailing zeros, so 4.0 reads "4" and 0.25 reads
// "0.25". A result as long as "-1.23457e-308" takes 13 characters, well within the buffer.
std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The whole text has to be one decimal integer. from_chars skips no space, takes no plus sign and
// reports a number too large for int as an error; it stops at the first foreign character, which
// the comparison of end catches. So "-3" gives -3, while "", "+5", "12px" and "99999999999" give
// nullopt.
std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "AxB" with two integers.
std::optional<std::pair<int, int>> ParsePair(std::string_view text, char separator) {
    // The text is split at the first separator, and a second one stays in the right part, where
    // ParseInt fails on it: "640x480" gives 640 and 480, "640x480x2" fails on "480x2". Negative
    // numbers pass, so a caller with a range has to check it.
    const auto at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    const auto a = ParseInt(text.substr(0, at));
    const auto b = ParseInt(text.substr(at + 1));
    if (!a || !b) return std::nullopt;
    return std::pair{*a, *b};
}

// Because this never returns, callers may go on without a return after it, for example to use an
// optional they have just found filled. The message begins with the option's name, as in "--fit:
// needs a file name".
[[noreturn]] void Refuse(const std::string& option, const std::string& why) { throw UsageError{option + ": " + why}; }

// A file name exactly as the platform's bytes give it; a name that would not
// come back to the same bytes is refused rather than another file written.
// "-" is standard output where the option allows it (standardOutputs: the
// options that can, "--svg, --csv, --spice and --tube-out").
QString FileName(const OptionRow& row, const std::string& bytes, const std::string& standardOutputs) {
    // The empty text has to be refused before anything else, since the empty QString returned
    // below stands for standard output.
    if (bytes.empty()) Refuse(row.name, "needs a file name");
    if (bytes == "-") {
        if (row.standardOutput) return {};
        Refuse(row.name, "cannot write to standard output (" + standardOutputs + " can)");
    }
    const QString name = QFile::decodeName(QByteArray::fromStdString(bytes));
    if (QFile::encodeName(name).toStdString() != bytes) Refuse(row.name, "the file name is not valid in this locale");
    return name;
}

// ---- The plot: the window's entry boxes and toolbar toggles ---------------

struct BoxOption {
    Entry entry;
    const char* name;
    const char* argument;
    const char* description;
    const char* unit;
};

// The order here is the order in --help. The entry ties an option to its box: BoxRow uses it to
// find the default, the limits and the slot in the request, and EntryOptionName searches this
// array the other way, from box to option.
constexpr BoxOption kBoxOptions[] = {
    {Entry::EndI, "--end-i", "N", "the top of the current axis", "mA"},
    {Entry::StepV, "--step-v", "V", "the grid voltage between neighbouring curves", "V"},
    {Entry::GridLines, "--grid-lines", "N", "the number of curves after the 0 V one", ""},
    {Entry::EndV, "--end-v", "N", "the right end of the plate-voltage axis", "V"},
    {Entry::Ra, "--ra", "OHMS", "the plate load resistor of the load line", "ohm"},
    {Entry::Bplus, "--bplus", "V", "the supply voltage the load line starts from", "V"},
    {Entry::Rk, "--rk", "OHMS", "the cathode resistor of the bias line", "ohm"},
};

// The default and the limits are fetched by entry rather than written into kBoxOptions, so the
// help follows the values the boxes themselves use. An entry without whole-number limits gets an
// empty range, which HelpLine leaves out.
OptionRow BoxRow(const BoxOption& box) {
    OptionRow row;
    row.name = box.name;
    row.argument = box.argument;
    row.description = box.description;
    row.unit = box.unit;
    row.defaultText = std::string(DefaultEntryText(box.entry));
    const auto bounds = WholeNumberRange(box.entry);
    row.range = bounds ? "whole number, " + std::to_string(bounds->min) + " to " + std::to_string(bounds->max) : "";
    row.group = "Plot settings, as typed into the window's boxes";
    // The entry's enum value is the index into texts. The text is stored without checking that it
    // is a number or within the range shown in the help, and a repeated option overwrites the
    // earlier text.
    row.handle = [entry = box.entry](RenderRequest& request, const std::string& value) {
        // The text a box would hold: Unicode, whatever bytes were given.
        request.texts[static_cast<std::size_t>(entry)] = QString::fromStdString(value).toStdString();
    };
    return row;
}

// An overlay's switch, from its row of the overlay table; its description
// gives the typical tube's limit.
OptionRow Toggle(const OverlayRow& overlay) {
    const TubeLimits& limits = Typical6H30().Limits;
    OptionRow row;
    row.name = overlay.option;
    // An overlay's limit is a function that picks one figure out of the tube's limits, and it can
    // be null. The description is then used as it stands, with no value put into it.
    row.description = overlay.limit ? WithValue(overlay.description, Number(overlay.limit(limits))) : overlay.description;
    row.group = "Overlays, as the window's toolbar toggles";
    // on is a pointer to a member of the request's overlays, so the same lambda serves all the
    // toggles. It can switch an overlay on but not off.
    row.handle = [on = overlay.on](RenderRequest& request, const std::string&) { request.overlays.*on = true; };
    return row;
}

// The handler is left empty on purpose. Its refusal text names the options that can write to
// standard output, which are known only when the whole table exists, so StoreOutputsAlike sets it
// later. Calling a row's handle before that would throw std::bad_function_call.
OptionRow Output(const char* name, const char* description, OutputKind kind, bool standardOutput,
                 const char* group) {
    OptionRow row;
    row.name = name;
    row.argument = "FILE";
    row.description = description;
    row.group = group;
    row.output = kind;
    row.standardOutput = standardOutput;
    return row;
}

// Declared ahead of its definition because StageRows already needs it for the range and refusal
// texts.
std::string Joined(const std::vector<std::string>& names, const char* last);

// ---- The stage designer: one row per input of the stage ------------------
// The rows come from the designer's own input descriptions (design/circuit.h);
// the stage is built from RenderRequest::stageInputs.

std::vector<OptionRow> StageRows() {
    // Apart from --stage itself the rows need --stage, which CheckWholeRequest enforces after
    // parsing; the order of the options on the command line therefore does not matter, and --rl
    // may stand before --stage.
    std::vector<OptionRow> rows;
    OptionRow stage;
    stage.name = "--stage";
    stage.description = "prints the stage designer's figures for B+, Ra and Rk; its marks go on the pictures";
    stage.group = "The stage designer";
    stage.handle = [](RenderRequest& request, const std::string&) { request.stage = true; };
    rows.push_back(stage);

    OptionRow topology;
    topology.name = "--topology";
    topology.argument = "NAME";
    topology.description = "the circuit; an option it does not use is refused";
    topology.group = stage.group;
    topology.needs = {"--stage"};
    // The circuits' keys serve as completion words, as the range text and in the refusal. The
    // first circuit is shown as the default, so Circuits() must not be empty. defaultText is only
    // shown to the reader: no handler here stores it in a request.
    for (const Circuit* c : Circuits()) topology.words.push_back(c->Key);
    topology.defaultText = topology.words.front();
    topology.range = "one of " + Joined(topology.words, " or ");
    // The words are copied into the handler because topology is a local variable, gone long before
    // a command line is parsed.
    topology.handle = [words = topology.words](RenderRequest& request, const std::string& value) {
        if (FindCircuit(value) == nullptr)
            Refuse("--topology", "unknown circuit '" + value + "' (" + Joined(words, ", ") + ")");
        // Storing the name only after FindCircuit has found it matters later: CheckWholeRequest
        // dereferences the result of the same lookup without testing it.
        request.topology = value;
    };
    rows.push_back(topology);

    for (const CircuitInput& input : StageInputs()) {
        OptionRow row;
        // The option is the input's key with two dashes in front. stageInputs is keyed by this
        // full name, and CheckWholeRequest cuts the two characters off again to ask whether the
        // circuit uses the input.
        row.name = "--" + std::string(input.Key);
        row.argument = input.Argument;
        row.description = input.Help;
        row.unit = input.Kind == InputKind::Flag ? "" : input.Unit;
        // An input whose default is the empty string shows its placeholder as the default instead.
        row.defaultText = *input.Default ? input.Default : input.Placeholder;
        row.range = input.Range;
        row.group = stage.group;
        row.needs = {"--stage"};
        row.words.assign(input.Choices.begin(), input.Choices.end());
        // Offers "none" when the value of --rl is completed. The words of a row are not compared
        // with the value given, so this does not restrict what --rl takes.
        if (std::string_view(input.Key) == "rl") row.words = {"none"};
        // The handler holds a reference to the input, not a copy, so the inputs StageInputs()
        // yields have to live as long as the option table. The name is copied, since row is local
        // to the loop.
        row.handle = [&input, name = row.name](RenderRequest& request, const std::string& value) {
            // Only a choice is checked here, by exact comparison with its words. Other kinds are
            // stored as the text given, whatever it says.
            if (input.Kind == InputKind::Choice &&
                std::none_of(input.Choices.begin(), input.Choices.end(), [&](const char* c) { return value == c; }))
                Refuse(name, "'" + value + "' is not " + input.Range);
            // A flag comes without a value, so "1" is stored to mark it as set. A repeated option
            // replaces its earlier value in the map.
            request.stageInputs[name] = input.Kind == InputKind::Flag ? "1" : value;
        };
        rows.push_back(row);
    }
    return rows;
}

// ---- Your own tube: measured samples, a fit, a tube file, a match --------

// "a,b,c" as exactly n numbers.
std::optional<std::vector<double>> ParseNumbers(std::string_view text, std::size_t n) {
    // Reads one part per comma. For "150,30" the first comma is at 3, so "150" is read and start
    // becomes 4; no comma follows, so "30" is the last part. An empty part fails in from_chars,
    // which refuses "", "150," and "150,,30".
    std::vector<double> numbers;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view part = text.substr(start, comma == text.npos ? text.npos : comma - start);
        double v = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
        // from_chars also accepts "inf" and "nan" as numbers; isfinite keeps them out, so callers
        // can compare the results without minding NaN.
        if (ec != std::errc() || end != part.data() + part.size() || !std::isfinite(v)) return std::nullopt;
        numbers.push_back(v);
        if (comma == text.npos) break;
        start = comma + 1;
    }
    if (numbers.size() != n) return std::nullopt;
    return numbers;
}

std::vector<OptionRow> OwnTubeRows() {
    const char* group = "Your own tube";
    std::vector<OptionRow> rows;
    // Makes a row for an option that reads a file: the shared handler refuses an empty name, then
    // store puts the name where it belongs. The pointer returned leads into rows and is good only
    // until the next push_back, which may move the elements.
    const auto file = [&](const char* name, const char* argument, const char* description,
                          std::function<void(RenderRequest&, const std::string&)> store) {
        OptionRow row;
        row.name = name;
        row.argument = argument;
        row.description = description;
        row.group = group;
        row.handle = [name = std::string(name), store](RenderRequest& request, const std::string& value) {
            if (value.empty()) Refuse(name, "needs a file name");
            store(request, value);
        };
        rows.push_back(row);
        return &rows.back();
    };
    // Measured samples add up in the order given, whereas --fit, --tube and --match keep the last
    // value given.
    file("--measured", "FILE", "draws a measured sample's points on every picture (repeatable)",
         [](RenderRequest& r, const std::string& v) { r.measured.push_back(v); });
    file("--fit", "FILE", "fits the model to a measured sample, prints the figures and constants, and draws and "
         "exports with the fitted tube",
         [](RenderRequest& r, const std::string& v) { r.fit = v; });
    OptionRow tubeOut = Output("--tube-out", "writes the fitted tube as JSON; - writes it to standard output and the "
                               "--fit figures to standard error", OutputKind::Tube, true, group);
    tubeOut.needs = {"--fit"};
    rows.push_back(tubeOut);
    file("--tube", "FILE", "draws and exports with the tube of a JSON tube file (not with --fit)",
         [](RenderRequest& r, const std::string& v) { r.tube = v; });
    OptionRow* match = file("--match", "FILE1 FILE2", "fits two samples and prints how well they match",
                            [](RenderRequest& r, const std::string& v) {
                                // ParseRenderArguments joins the values of a two-value option with
                                // a newline, so "a.csv" and "b.csv" arrive as "a.csv\nb.csv" and
                                // are split at the first newline. The form --match=a.csv brings
                                // one name without a newline and is refused here, as is a pair
                                // with an empty half.
                                const std::size_t at = v.find('\n');
                                if (at == std::string::npos) Refuse("--match", "needs two file names");
                                r.match = {v.substr(0, at), v.substr(at + 1)};
                                if (r.match[0].empty() || r.match[1].empty()) Refuse("--match", "needs two file names");
                            });
    // Makes the parser take two arguments after --match. The pointer is still good at this point
    // because nothing has been added to rows since.
    match->values = 2;
    OptionRow at;
    at.name = "--at";
    at.argument = "VP,MA";
    at.description = "the operating point --match compares at";
    at.unit = "V, mA";
    at.defaultText = "150,30";
    at.group = group;
    at.needs = {"--match"};
    at.handle = [](RenderRequest& request, const std::string& value) {
        const auto n = ParseNumbers(value, 2);
        // The plate voltage may be zero or negative, but the current has to be above 0. The
        // optional is tested first, so a text that is not two numbers never reaches the
        // comparison.
        if (!n || !((*n)[1] > 0)) Refuse("--at", "'" + value + "' is no operating point (VP,MA, MA above 0)");
        request.atPlateV = (*n)[0];
        request.atPlateMa = (*n)[1];
    };
    rows.push_back(at);
    OptionRow region;
    region.name = "--region";
    region.argument = "V1,V2,MA1,MA2";
    region.description = "where --match compares the curves";
    region.unit = "V, mA";
    region.defaultText = "where both samples were measured";
    region.group = group;
    region.needs = {"--match"};
    region.handle = [](RenderRequest& request, const std::string& value) {
        const auto n = ParseNumbers(value, 4);
        // Both comparisons are strict, so a region without width or height is refused:
        // "100,200,10,50" passes, "100,100,10,50" does not.
        if (!n || !((*n)[1] > (*n)[0]) || !((*n)[3] > (*n)[2]))
            Refuse("--region", "'" + value + "' is no region (V1,V2,MA1,MA2 with V1 < V2 and MA1 < MA2)");
        request.region = *n;
    };
    rows.push_back(region);
    return rows;
}

// ---- Design files ---------------------------------------------------------

std::vector<OptionRow> DesignRows() {
    const char* group = "Design files";
    std::vector<OptionRow> rows;
    OptionRow design;
    design.name = "--design";
    design.argument = "FILE";
    design.description = "takes every setting (boxes, overlays, stage, tube, measured samples) from a design file "
                         "first; the options given override it";
    design.group = group;
    // Just the name is stored; the file is not opened here. A name in request.design also makes
    // ParseRenderArguments return without the final check.
    design.handle = [](RenderRequest& request, const std::string& value) {
        if (value.empty()) Refuse("--design", "needs a file name");
        request.design = value;
    };
    rows.push_back(design);
    rows.push_back(Output("--save-design", "writes the design of the command's settings (boxes, overlays, stage, "
                          "tube, measured samples) as a design file", OutputKind::Design, true, group));
    return rows;
}

// ---- The table ----------------------------------------------------------

// The entry boxes, then the overlay toggles.
std::vector<OptionRow> SettingRows() {
    std::vector<OptionRow> rows;
    for (const BoxOption& box : kBoxOptions) rows.push_back(BoxRow(box));

    for (const OverlayRow& overlay : OverlayRows()) rows.push_back(Toggle(overlay));
    return rows;
}

// The plot's size, the picture files and how they are drawn.
std::vector<OptionRow> PictureRows() {
    std::vector<OptionRow> rows;
    const std::string largest = std::to_string(kLargestPlotSide);
    OptionRow size;
    size.name = "--size";
    size.argument = "WxH";
    size.description = "the plot area";
    size.unit = "pixels";
    size.defaultText = std::to_string(kDesignPlotWidth) + "x" + std::to_string(kDesignPlotHeight);
    size.range = "1 to " + largest + " each";
    size.group = "The plot and its pictures";
    size.handle = [largest](RenderRequest& request, const std::string& value) {
        const auto wh = ParsePair(value, 'x');
        // Each side is checked on its own here. The product of size and scale has to wait for
        // CheckWholeRequest, because --scale may come later on the command line.
        if (!wh || wh->first < 1 || wh->second < 1 || wh->first > kLargestPlotSide || wh->second > kLargestPlotSide)
            Refuse("--size", "'" + value + "' is no plot size (WxH, 1 to " + largest + " pixels each)");
        request.width = wh->first;
        request.height = wh->second;
    };
    rows.push_back(size);

    const char* pictures = "The plot and its pictures";
    rows.push_back(Output("-o", "writes the Save BMP picture: the plot with its axis texts, 8-bit BMP",
                          OutputKind::Bmp, false, pictures));
    rows.push_back(Output("--plot", "writes the bare plot as a full-colour PNG", OutputKind::PlotPng, false, pictures));
    rows.push_back(Output("--png", "writes the picture with axis texts and caption as PNG", OutputKind::PicturePng,
                          false, pictures));
    rows.push_back(Output("--svg", "writes the picture as SVG (- for standard output)", OutputKind::Svg, true, pictures));
    rows.push_back(Output("--pdf", "writes the picture as a one-page PDF", OutputKind::Pdf, false, pictures));

    const std::string smallestScale = Number(kSmallestPlotScale), largestScale = Number(kLargestPlotScale);
    OptionRow scale;
    scale.name = "--scale";
    scale.argument = "R";
    scale.description = "device pixels per plot pixel of --plot and --png";
    scale.defaultText = "1";
    scale.range = smallestScale + " to " + largestScale;
    scale.group = pictures;
    // One of the options in needs is enough: --scale with --png alone is accepted.
    // CheckWholeRequest names the whole list when none of them is given.
    scale.needs = {"--plot", "--png"};
    scale.handle = [smallestScale, largestScale](RenderRequest& request, const std::string& value) {
        double factor = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), factor);
        // The range is written as a negated "inside" test so that "nan", which from_chars accepts,
        // is refused: comparisons with NaN are false, and the negation makes that a refusal. The
        // test of end refuses trailing text such as "2x".
        if (ec != std::errc() || end != value.data() + value.size() ||
            !(factor >= kSmallestPlotScale && factor <= kLargestPlotScale))
            Refuse("--scale", "'" + value + "' is no number from " + smallestScale + " to " + largestScale);
        request.scale = factor;
    };
    rows.push_back(scale);

    OptionRow noCaption;
    noCaption.name = "--no-caption";
    noCaption.description = "leaves out the caption line of --png, --svg and --pdf";
    noCaption.group = pictures;
    noCaption.needs = {"--png", "--svg", "--pdf"};
    noCaption.handle = [](RenderRequest& request, const std::string&) { request.caption = false; };
    rows.push_back(noCaption);
    return rows;
}

// CSV, the SPICE model and the readout.
std::vector<OptionRow> DataRows() {
    std::vector<OptionRow> rows;
    const char* data = "Data for other programs";
    rows.push_back(Output("--csv", "writes every curve point as drawn, as CSV (- for standard output)",
                          OutputKind::Csv, true, data));
    rows.push_back(Output("--spice", "writes the tube's model as a SPICE subcircuit (- for standard output)",
                          OutputKind::Spice, true, data));
    OptionRow dialect;
    dialect.name = "--spice-dialect";
    dialect.argument = "NAME";
    dialect.description = "the simulator --spice writes for";
    dialect.defaultText = SpiceDialectName(SpiceDialect::Ngspice);
    dialect.group = data;
    dialect.needs = {"--spice"};
    // A new dialect has to be added to this list to be offered by the completion and named in the
    // range, and to the refusal text below, which spells the names out.
    for (SpiceDialect d : {SpiceDialect::Ngspice, SpiceDialect::LTspice}) dialect.words.push_back(SpiceDialectName(d));
    dialect.range = Joined(dialect.words, " or ");
    dialect.handle = [](RenderRequest& request, const std::string& value) {
        const auto parsed = ParseSpiceDialect(value);
        if (!parsed) Refuse("--spice-dialect", "unknown dialect '" + value + "' (ngspice or ltspice)");
        request.dialect = *parsed;
    };
    rows.push_back(dialect);
    OptionRow readout;
    readout.name = "--readout";
    readout.argument = "X,Y";
    readout.description = "prints the status bar's readout for the pointer at plot pixel X,Y (repeatable)";
    readout.unit = "pixels";
    readout.group = data;
    readout.handle = [](RenderRequest& request, const std::string& value) {
        const auto xy = ParsePair(value, ',');
        // ParsePair lets negative numbers through, so "-5,10" is stored as a point; "5" and
        // "5,10,2" are refused. Repeated options are kept in the order given.
        if (!xy) Refuse("--readout", "'" + value + "' is no plot point (X,Y)");
        // Points off the plot are allowed: a held mouse button reports them too.
        request.readouts.push_back(*xy);
    };
    rows.push_back(readout);
    return rows;
}

// Help, version and the completion script.
std::vector<OptionRow> AboutRows() {
    std::vector<OptionRow> rows;
    const char* about = "About the command";
    OptionRow help;
    // The short form -h has no row in the table. ParseRenderArguments recognises it by itself
    // before looking at rows.
    help.name = "--help";
    help.description = "prints this help";
    help.group = about;
    help.handle = [](RenderRequest& request, const std::string&) { request.help = true; };
    rows.push_back(help);
    OptionRow version;
    version.name = "--version";
    version.description = "prints the program's name and version";
    version.group = about;
    version.handle = [](RenderRequest& request, const std::string&) { request.version = true; };
    rows.push_back(version);
    OptionRow completion;
    completion.name = "--bash-completion";
    completion.description = "prints the bash completion script of these options";
    completion.group = about;
    completion.handle = [](RenderRequest& request, const std::string&) { request.completion = true; };
    rows.push_back(completion);
    return rows;
}

// Every output stores its file the same way; the last of an option counts.
void StoreOutputsAlike(std::vector<OptionRow>& rows) {
    // Collected over the whole table, this gives "--svg, --csv, --spice, --tube-out and
    // --save-design" for the refusal of, say, --png with "-". The first loop has to finish before
    // the handlers are made, since each gets the complete list.
    std::vector<std::string> standardOutputs;
    for (const OptionRow& row : rows)
        if (row.output && row.standardOutput) standardOutputs.push_back(row.name);
    for (OptionRow& row : rows) {
        if (!row.output) continue;
        // The row is copied into its own handler, because the reference would not survive the
        // vector being moved or copied. The copy is made before handle is assigned, so it holds an
        // empty handler and not itself.
        row.handle = [option = row, can = Joined(standardOutputs, " and ")](RenderRequest& request,
                                                                            const std::string& value) {
            const QString file = FileName(option, value, can);
            auto& outputs = request.outputs;
            // Removes what the same option stored earlier, so the request holds at most one output
            // per option. With "--png a.png --svg b.svg --png c.png" the list ends as b.svg,
            // c.png: the repeated option moves to the end.
            outputs.erase(std::remove_if(outputs.begin(), outputs.end(),
                                         [&](const RequestedOutput& o) { return o.option == option.name; }),
                          outputs.end());
            outputs.push_back(RequestedOutput{option.name, *option.output, file});
        };
    }
}

void Append(std::vector<OptionRow>& rows, std::vector<OptionRow> group) {
    for (OptionRow& row : group) rows.push_back(std::move(row));
}

// The groups in the order the help lists them.
std::vector<OptionRow> MakeTable() {
    // StoreOutputsAlike runs after the last Append because it needs to see all the outputs. Rows
    // of one group have to stay next to each other, since RenderHelp prints a heading whenever the
    // group changes.
    std::vector<OptionRow> rows;
    Append(rows, SettingRows());
    Append(rows, PictureRows());
    Append(rows, DataRows());
    Append(rows, StageRows());
    Append(rows, OwnTubeRows());
    Append(rows, DesignRows());
    Append(rows, AboutRows());
    StoreOutputsAlike(rows);
    return rows;
}

// Compares the full name, so abbreviations such as --read are not found. The pointer leads into
// the static table and stays good; it is null for an unknown name.
const OptionRow* FindOption(std::string_view name) {
    for (const OptionRow& row : RenderOptionTable())
        if (row.name == name) return &row;
    return nullptr;
}

// last goes before the final name and a comma before the others in between: three names with " or
// " read "--png, --svg or --pdf", two read "--plot or --png". One name comes back alone, and an
// empty list gives an empty text.
std::string Joined(const std::vector<std::string>& names, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? last : ", ";
        text += names[i];
    }
    return text;
}

// The files the command reads, with the option that names each; "-" is
// standard input.
std::vector<std::pair<std::string, std::string>> InputFiles(const RenderRequest& request) {
    // An option that reads a file has to be listed here as well as in the table; the checks for
    // standard input and for overwritten files in CheckWholeRequest know only what this returns.
    // The two --match files count as two inputs.
    std::vector<std::pair<std::string, std::string>> inputs;
    for (const std::string& file : request.measured) inputs.emplace_back("--measured", file);
    if (!request.fit.empty()) inputs.emplace_back("--fit", request.fit);
    if (!request.tube.empty()) inputs.emplace_back("--tube", request.tube);
    if (!request.design.empty()) inputs.emplace_back("--design", request.design);
    for (const std::string& file : request.match) inputs.emplace_back("--match", file);
    return inputs;
}

// Where a file name leads: the file's device and inode where it exists, else
// its absolute path with "." and ".." worked out.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    QString path;
};

FileIdentity IdentityOf(const QString& name) {
    FileIdentity identity;
    identity.path = QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    // stat follows symbolic links, so a link and its target get the same device and inode. When it
    // fails for whatever reason, the file counts as not existing and the path alone identifies it.
    struct stat info {};
    if (::stat(QFile::encodeName(name).constData(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    return identity;
}

// Device and inode recognise one file under two names, such as a hard link, which the paths would
// miss. For files yet to be written only the path is left, so "out.png" and "./out.png" are still
// seen as the same.
bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists && b.exists) return a.device == b.device && a.inode == b.inode;
    return a.path == b.path;
}

// What a command that asks for nothing is told to give.
std::string NothingAsked() {
    // Outputs that need another option are left out, as --tube-out is no use without --fit. The
    // four names added below are not outputs but print something, and they have to match the
    // conditions in CheckWholeRequest under which this text is raised.
    std::vector<std::string> asks;
    for (const OptionRow& row : RenderOptionTable())
        if (row.output && row.needs.empty()) asks.push_back(row.name);
    for (const char* name : {"--readout", "--stage", "--fit", "--match"}) asks.emplace_back(name);
    return "nothing was asked for (give " + Joined(asks, " or ") + ")";
}

}  // namespace

// Checks the settings together and raises UsageError at the first conflict. It expects the names
// in given to be options of the table and topology to be a known circuit, since both lookups are
// dereferenced untested. Parsing ensures this for what it stores; code that changes the request
// before calling this has to keep to it.
void CheckWholeRequest(const RenderRequest& request) {
    const std::set<std::string> present(request.given.begin(), request.given.end());
    for (const std::string& name : request.given) {
        const OptionRow& row = *FindOption(name);
        if (row.needs.empty()) continue;
        if (std::none_of(row.needs.begin(), row.needs.end(), [&](const std::string& r) { return present.count(r); }))
            Refuse(name, "means nothing without " + Joined(row.needs, " or "));
    }
    // A mistyped design is never solved as another one.
    const Circuit& circuit = *FindCircuit(request.topology);
    for (const auto& [name, text] : request.stageInputs)
        if (!CircuitUses(circuit, name.substr(2))) Refuse(name, "not used by the " + request.topology + " circuit");
    // Rounds to the nearest pixel, halves away from zero: a side of 401 at scale 1.5 is 601.5 and
    // counts as 602. The result of the multiplication is what must fit, although size and scale
    // have each passed their own limits.
    const auto scaled = [&](int side) { return std::lround(side * request.scale); };
    if (scaled(request.width) > kLargestPlotSide || scaled(request.height) > kLargestPlotSide)
        Refuse("--scale", "the plot size times the scale exceeds " + std::to_string(kLargestPlotSide) + " pixels");

    const auto& outputs = request.outputs;
    if (outputs.empty() && request.readouts.empty() && !request.stage && request.fit.empty() && request.match.empty())
        throw UsageError{NothingAsked()};
    // The fitted tube is the command's tube.
    if (!request.fit.empty() && !request.tube.empty())
        Refuse("--tube", "cannot be given with --fit (the fitted tube is the command's tube)");

    // Standard input is read once.
    const auto inputs = InputFiles(request);
    // Points at the option name inside inputs, which does not change after this. The pointer also
    // tells whether "-" has been seen, so "--match - -" is refused at its second file.
    const std::string* reader = nullptr;
    for (const auto& [option, file] : inputs) {
        if (file != "-") continue;
        if (reader != nullptr) Refuse(option, "standard input is already read by " + *reader);
        reader = &option;
    }

    // Holds who uses standard output, for the refusal below. The printed texts may share it, so
    // --stage with --readout is fine and the later assignment merely decides which one is named. A
    // file sent there must have it to itself.
    std::string standardOutput;
    if (request.stage) standardOutput = "the --stage summary";
    // With --tube-out - the tube file is standard output, the figures go to standard error.
    const bool tubeToStandardOutput = std::any_of(outputs.begin(), outputs.end(), [](const RequestedOutput& o) {
        return o.kind == OutputKind::Tube && o.ToStandardOutput();
    });
    // This exception is what lets "--fit FILE --tube-out -" pass the loop below. Adding --stage,
    // --match or --readout to it still fills the text and gets --tube-out refused.
    if (!request.fit.empty() && !tubeToStandardOutput) standardOutput = "the --fit figures";
    if (!request.match.empty()) standardOutput = "the --match figures";
    if (!request.readouts.empty()) standardOutput = "the --readout lines";
    for (const RequestedOutput& output : outputs) {
        if (!output.ToStandardOutput()) continue;
        if (!standardOutput.empty()) Refuse(output.option, "standard output already carries " + standardOutput);
        // From here on this output owns standard output, so a second one, as in "--svg - --csv -",
        // is refused.
        standardOutput = output.option;
    }
    // No output overwrites an input or another output.
    std::vector<std::pair<std::string, FileIdentity>> read;
    for (const auto& [option, file] : inputs)
        if (file != "-") read.emplace_back(option, IdentityOf(QFile::decodeName(QByteArray::fromStdString(file))));
    std::vector<std::pair<std::string, FileIdentity>> written;
    for (const RequestedOutput& output : outputs) {
        if (output.ToStandardOutput()) continue;
        // Each output is compared with the outputs before it and with all the inputs. This also
        // refuses --save-design onto the file that --design reads.
        const FileIdentity identity = IdentityOf(output.fileName);
        for (const auto& [option, other] : written)
            if (SameFile(identity, other)) Refuse(output.option, "names the same file as " + option);
        for (const auto& [option, other] : read)
            if (SameFile(identity, other)) Refuse(output.option, "names the same file as " + option);
        written.emplace_back(output.option, identity);
    }
}

namespace {

// text broken at spaces into lines that end before column kHelpWidth, the
// lines after the first indented by indent (the first starts there).
constexpr std::size_t kHelpWidth = 80;

// column counts the characters on the current line, the indent included. A word longer than a line
// is not cut but stands on a line of its own, and an empty text gives an empty result.
std::string Wrapped(const std::string& text, std::size_t indent) {
    std::string out;
    std::size_t column = indent;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the space before the word, so a line holds at most 79 characters: at column 70
        // a word of 8 still fits, one of 9 starts a new line. The test for column > indent keeps
        // the first word of a line from breaking again.
        if (column > indent && column + 1 + word.size() >= kHelpWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        at = end + 1;
    }
    return out;
}

// "  --end-v N" and what follows it in --help.
std::string HelpLine(const OptionRow& row) {
    std::string head = "  " + row.name + (row.argument.empty() ? "" : " " + row.argument);
    std::string notes;
    // Puts "; " between the notes but not before the first. --end-v, for example, begins its notes
    // with "V; default".
    const auto note = [&](const std::string& text) { notes += (notes.empty() ? "" : "; ") + text; };
    if (!row.unit.empty()) note(row.unit);
    if (!row.defaultText.empty()) note("default " + row.defaultText);
    if (!row.range.empty()) note(row.range);
    if (!row.needs.empty()) note("with " + Joined(row.needs, " or "));
    const std::string text = row.description + (notes.empty() ? "" : " (" + notes + ")");
    constexpr std::size_t kColumn = 22;
    // Descriptions start at column 22 with at least two spaces before them. "  --end-v N" has 11
    // characters and is padded with 11 spaces; "  --spice-dialect NAME" has 22, so its description
    // goes to the next line.
    std::string lines = head.size() + 2 > kColumn ? head + "\n" + std::string(kColumn, ' ')
                                                  : head + std::string(kColumn - head.size(), ' ');
    return lines + Wrapped(text, kColumn) + "\n";
}

}  // namespace

// Built at the first call and kept until the program ends, so references and pointers to rows stay
// good. The functions that build the table must not call this, or FindOption, since entering a
// static's initialization again is undefined behaviour.
const std::vector<OptionRow>& RenderOptionTable() {
    static const std::vector<OptionRow> table = MakeTable();
    return table;
}

// A box with no option of its own is named by its caption instead, so a message always has
// something to call it.
std::string EntryOptionName(Entry box) {
    for (const BoxOption& option : kBoxOptions)
        if (option.entry == box) return option.name;
    return EntryCaption(box);
}

std::vector<std::string> OutputOptionNames() {
    std::vector<std::string> names;
    for (const OptionRow& row : RenderOptionTable())
        if (row.output) names.push_back(row.name);
    return names;
}

// Reads the arguments in two passes: the first looks for requests that make the rest irrelevant,
// the second hands values to the rows' handlers. A UsageError ends it at the first bad argument.
// With --design the request comes back without the combined check, so CheckWholeRequest still has
// to be called once the design's settings are in.
RenderRequest ParseRenderArguments(const std::vector<std::string>& args) {
    RenderRequest request;
    // Help and version win wherever they stand among the options.
    for (const std::string& a : args) {
        // Nothing after "--" is an option, so a --help there does not count and the second pass
        // refuses it as an unexpected argument.
        if (a == "--") break;
        if (a == "--help" || a == "-h") request.help = true;
        if (a == "--version") request.version = true;
        if (a == "--bash-completion") request.completion = true;
    }
    // Returning here means that a mistake elsewhere on the line does not keep the help from being
    // shown.
    if (request.help || request.version || request.completion) return request;

    std::vector<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        // "--" ends the options; the command takes nothing else.
        if (name == "--") {
            if (i + 1 < args.size())
                throw UsageError{"unexpected argument '" + args[i + 1] + "' after -- (the command takes options only)"};
            break;
        }
        std::optional<std::string> inlineValue;
        // Splits at the first "=", so "--csv=a=b.csv" gives the value "a=b.csv". This applies to
        // names with two dashes only; "-o=x.bmp" stays whole and is an unknown option.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionRow* row = FindOption(name);
        if (row == nullptr) throw UsageError{"unknown option '" + args[i] + "'"};
        std::string value;
        if (row->argument.empty()) {
            // Tests whether "=" was there, not whether text follows it, so "--stage=" is refused
            // too.
            if (inlineValue) Refuse(name, "takes no value");
        } else if (inlineValue) {
            value = *inlineValue;
        } else {
            for (int n = 0; n < row->values; ++n) {
                if (i + 1 >= args.size()) Refuse(name, row->values == 1 ? "needs a value" : "needs " + row->argument);
                const std::string& next = args[++i];
                // Most likely a forgotten value followed by the next option.
                if (next.rfind("--", 0) == 0) Refuse(name, "needs a value, not '" + next + "'");
                // The newline is what the handler of --match splits at; for options with one value
                // nothing is added.
                value += (n == 0 ? "" : "\n") + next;
            }
        }
        row->handle(request, value);
        // Stores the name without "=value", because CheckWholeRequest looks it up in the table and
        // compares it with the names in needs.
        given.push_back(name);
    }
    request.given = std::move(given);
    // A design's settings may satisfy what an option needs (--rl: --stage).
    if (request.design.empty()) CheckWholeRequest(request);
    return request;
}

// line mirrors the last line of usage so that its length can be tested. Each item brings its
// leading space along, and the options about the command itself are left out.
std::string RenderUsage() {
    std::string usage = std::string("usage: ") + kProgram;
    std::string line = usage;
    for (const OptionRow& row : RenderOptionTable()) {
        // Compared as text with the heading in AboutRows, so the two have to be changed together.
        if (row.group == "About the command") continue;
        std::string item = " [" + row.name + (row.argument.empty() ? "" : " " + row.argument) + "]";
        if (row.name == "--readout") item += "...";
        if (line.size() + item.size() > 79) {
            usage += "\n";
            // Indents by "usage: " and the program's name, 7 + 17 = 24 characters, so items on
            // later lines begin under the first.
            line = std::string(7 + std::string(kProgram).size(), ' ');
            usage += line;
        }
        line += item;
        usage += item;
    }
    return usage + "\n";
}

std::string RenderHelp() {
    std::string help = std::string("usage: ") + kProgram + " [OPTION]...\n"
                       "Draws the plate curves of the 6H30 as the window Platograph draws them,\n"
                       "without a window, and writes only the files it is given.\n";
    std::string group;
    for (const OptionRow& row : RenderOptionTable()) {
        // Starting from an empty group makes the first row print its heading. A group whose rows
        // were apart in the table would get its heading twice.
        if (row.group != group) {
            group = row.group;
            help += "\n" + group + ":\n";
        }
        help += HelpLine(row);
    }
    std::vector<std::string> reads, writes;
    for (const OptionRow& row : RenderOptionTable()) {
        if (row.output && row.standardOutput) writes.push_back(row.name);
        // An input file is recognised by its argument text beginning with FILE, which also covers
        // "FILE1 FILE2" of --match. The completion script uses the same test, so a new option that
        // reads a file needs an argument of that form.
        if (!row.output && row.argument.rfind("FILE", 0) == 0) reads.push_back(row.name);
    }
    help += "\n" + Wrapped("A FILE of - is standard input for " + Joined(reads, " or ") +
                           " (for one of them), standard output for " + Joined(writes, " or ") + ".", 0) +
            "\n"
            "\nExit status: 0 done, 1 a setting refused or a file not written (nothing\n"
            "written), 2 a malformed command line or one that asks for nothing.\n"
            "\nExamples:\n"
            "  " + kProgram + " --end-v 400 --load-line -o curves.bmp --readout 231,140\n"
            "  " + kProgram + " --stage --rl 100k --drive 3 --plot stage.png\n"
            "  " + kProgram + " --rk-line --no-caption --svg - > curves.svg\n";
    return help;
}

// Sorts the options that take a value into three kinds: fixed words, file names, and values
// nothing can be offered for. An option without an argument joins none of them, so after it the
// script offers the option names again.
std::string RenderBashCompletion() {
    std::string options, files, values, words;
    for (const OptionRow& row : RenderOptionTable()) {
        options += (options.empty() ? "" : " ") + row.name;
        if (row.argument.empty()) continue;
        // Words are tested first, so a row that has them is completed with them whatever its
        // argument is called. They are put between single quotes in the script and split at
        // spaces, so a word may contain neither.
        if (!row.words.empty()) {
            std::string list;
            for (const std::string& w : row.words) list += (list.empty() ? "" : " ") + w;
            words += "    " + row.name + ") COMPREPLY=($(compgen -W '" + list + "' -- \"$cur\")); return ;;\n";
        } else if (row.argument.rfind("FILE", 0) == 0) {  // FILE, FILE1 FILE2
            files += (files.empty() ? "" : "|") + row.name;
        } else {
            values += (values.empty() ? "" : "|") + row.name;
        }
    }
    // The option whose value is being typed: the word before it, the word
    // before "=" for --option=value (bash splits at "="), or --match for its
    // second file.
    return std::string("# bash completion for ") + kProgram + " (made by " + kProgram + " --bash-completion)\n"
           "_platograph_render() {\n"
           "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\" before=\"\"\n"
           "  [ \"$COMP_CWORD\" -ge 2 ] && before=\"${COMP_WORDS[COMP_CWORD-2]}\"\n"
           "  local option=\"$prev\"\n"
           "  if [ \"$cur\" = \"=\" ]; then cur=\"\"\n"
           "  elif [ \"$prev\" = \"=\" ]; then option=\"$before\"\n"
           "  elif [ \"$before\" = \"--match\" ] && [[ $prev != -* ]]; then option=\"--match\"\n"
           "  fi\n"
           "  case \"$option\" in\n" + words +
           "    " + files + ") compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
           "    " + values + ") COMPREPLY=(); return ;;\n"
           "  esac\n"
           "  COMPREPLY=($(compgen -W '" + options + "' -- \"$cur\"))\n"
           "}\n"
           "complete -F _platograph_render " + kProgram + "\n";
}

}  // namespace platograph
