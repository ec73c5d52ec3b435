// SPDX-License-Identifier: GPL-3.0-or-later
// A fitted tube as a small JSON file: its name, the model's constants, the
// sample it was fitted to and the fit's figures. Reading refuses a file with
// a constant missing, not a number, or outside its bounds, naming it.
//
//   {
//     "name": "6H30 · B1",
//     "constants": { "MuExponent": 0.18, ..., "LawExponent": 1.36 },
//     "capacitances": { "Cgk": 6.3e-12, "Cgp": 5e-12, "Cpk": 2.4e-12 },
//     "sample": "B1.utd",
//     "fit": { "points": 43, "rms_ma": 0.43, "max_ma": 1.05 }
//   }
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/tube.h"

namespace platograph {

// Tube files above this size are refused (bytes).
inline constexpr std::size_t kMaxTubeFileBytes = 1u << 20;

struct TubeFile {
    std::string Name;        // "6H30 · B1" (a tube name: TubeNameProblem)
    TubeModel Model;
    std::string SampleFile;  // the measured file it was fitted to ("B1.utd"); may be empty
    int Points = 0;          // trustworthy points the fit used
    double RmsMa = 0;        // mA
    double MaxMa = 0;        // mA
    TubeCapacitances Caps{};  // per section, F; a file without them: the typical 6H30's
};

// A tube file that cannot be used; what() names the file and what is wrong.
class TubeFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's text (UTF-8, LF line ends, numbers that read back exactly).
// Raises TubeFileError for a constant or figure that is not finite.
std::string TubeFileText(const TubeFile& tube);

// The tube of a file's text; fileName names it in messages. Raises
// TubeFileError for text that is no JSON object, a missing name or one that
// is no tube name (TubeNameProblem), and
// a constant that is missing, not a number, or outside its bounds
// ("B1.json: DiodeRatio is missing"), and a capacitance that is not a
// finite number of 0 F or more. The capacitances (each one, or all: the
// typical 6H30's), the sample and the figures may be left out.
TubeFile ReadTubeFile(std::string_view text, std::string_view fileName);

// The one way a tube file is read, by the window and the command alike: the
// file at path ("-": standard input), read by ReadBoundedFile
// (measure/boundedfile.h) within kMaxTubeFileBytes, then ReadTubeFile. A
// folder, a device, a pipe, a file larger than the limit, or one that cannot
// be opened raises TubeFileError naming the file and the reason before a byte
// of it is read ("zero: is a device, not a file").
TubeFile ReadTubeFileAt(const std::string& path);

// The tube the file holds: its name, constants and capacitances, the typical 6H30's limits.
Tube TubeOf(const TubeFile& file);


}  // namespace platograph
