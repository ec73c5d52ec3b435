// SPDX-License-Identifier: GPL-3.0-or-later
// platograph-render's options: one table from which the parser, --help and
// the bash completion are all made, so that they cannot differ. Adding an
// option is one row (name, argument, description, unit, default, range, what
// it needs, completion words) and its handler.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "designfile/designfile.h"
#include "export/spicemodel.h"
#include "plot/entries.h"
#include "plot/plotsize.h"
#include "plot/redraw.h"

namespace platograph {

// The files the command can write.
enum class OutputKind { Bmp, PlotPng, PicturePng, Svg, Pdf, Csv, Spice, Tube, Design };

// One file to write, as asked on the command line.
struct RequestedOutput {
    std::string option;  // "-o", "--csv", ...
    OutputKind kind;
    QString fileName;    // empty for standard output ("-")
    bool ToStandardOutput() const { return fileName.isEmpty(); }
};

// What the command line asks for.
struct RenderRequest {
    bool help = false;
    bool version = false;
    bool completion = false;  // --bash-completion
    // The entry boxes' texts as typed (the window's starting texts where not
    // given), indexed by Entry.
    std::array<std::string, 7> texts = DefaultEntryTextArray();
    Overlays overlays;
    std::int32_t width = kDesignPlotWidth;    // plot area, pixels
    std::int32_t height = kDesignPlotHeight;
    double scale = 1;  // device pixels per plot pixel of --plot and --png
    bool caption = true;
    SpiceDialect dialect = SpiceDialect::Ngspice;
    std::vector<std::pair<int, int>> readouts;  // plot pixels
    bool stage = false;
    std::string topology = "common-cathode";          // the stage designer's circuit (design/circuit.h)
    std::map<std::string, std::string> stageInputs;  // the stage designer's inputs as typed, by option ("1" a flag)
    std::vector<RequestedOutput> outputs;            // the last of each option counts (--tube-out among them)
    // Your own tube: measured samples drawn on the pictures, a fit, a tube file, a match.
    // An input file "-" is standard input (read by one option at most).
    std::vector<std::string> measured;  // --measured files, in order
    std::string fit;                    // --fit file; empty: none. Its tube is the command's tube.
    std::string tube;                   // --tube file; empty: the typical 6H30
    std::vector<std::string> match;     // --match A B: two files, or none
    double atPlateV = 150, atPlateMa = 30;  // --at, V and mA
    std::vector<double> region;         // --region V1,V2,MA1,MA2; empty: where both were measured
    // --design: the file whose settings come first (empty: none), and once
    // read (WithDesign) the design it held; the options given override it.
    std::string design;
    std::optional<DesignDocument> loaded;
    std::vector<std::string> given;  // the options given, in order ("--end-v"); "--stage" too when the design opens the stage
};

// A malformed command line (exit status 2); why is the message, naming the
// option ("nothing was asked for ..." for a command that asks for no output).
struct UsageError {
    std::string why;
};

// One option.
struct OptionRow {
    std::string name;         // "--end-v", "-o"
    std::string argument;     // "N", "FILE"; empty for a switch
    int values = 1;           // how many arguments follow (--match A B: 2), passed joined by '\n'
    std::string description;  // one line
    std::string unit;         // "V", "ohm"; empty: none
    std::string defaultText;  // empty: none
    std::string range;        // "-5000 to 5000"; empty: any
    std::string group;        // the heading it is listed under in --help
    // Options of which one must be given too ("--stage"; "--plot --png"); empty: none.
    std::vector<std::string> needs;
    std::vector<std::string> words;  // the values completion offers; empty: none (a FILE argument completes file names)
    std::optional<OutputKind> output;    // the option names a file to write
    bool standardOutput = false;         // an output that "-" sends to standard output
    // Stores the value (the empty string for a switch); raises UsageError.
    std::function<void(RenderRequest&, const std::string& value)> handle;
};

// Every option, in the order --help lists them.
const std::vector<OptionRow>& RenderOptionTable();

// The option that sets a box's text: "--end-v" for End V.
std::string EntryOptionName(Entry box);

// The options that name a file to write ("-o", "--plot", "--png", ...).
std::vector<std::string> OutputOptionNames();

// Parses the arguments (without the program name); raises UsageError. With
// --design the checks of the whole command line wait for WithDesign.
RenderRequest ParseRenderArguments(const std::vector<std::string>& args);

// The checks that need the whole command line (options that need another,
// options the circuit does not use, standard input and output, outputs
// naming inputs, a command asking for nothing) over request.given; raises
// UsageError.
void CheckWholeRequest(const RenderRequest& request);

// The one-line synopsis, --help's text and the bash completion script, all
// from the table.
std::string RenderUsage();
std::string RenderHelp();
std::string RenderBashCompletion();

}  // namespace platograph
