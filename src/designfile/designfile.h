// SPDX-License-Identifier: GPL-3.0-or-later
// The design file: everything that makes a design, kept in one JSON document
// (extension .p6d) so that it opens the same on another machine, without the
// tube file or the tracer files it was made from. The document holds the
// seven entry texts and the stage designer's inputs exactly as typed (a text
// still being typed is kept too), the five overlay toggles, the stage panel,
// the tube in full and the measured samples with their points. Reading is as
// strict as the tracer readers: a file too large, malformed JSON, another
// format, a newer version, a missing or unknown key, a value out of range or
// an unknown circuit is refused with one message naming the file and the
// field ("bias.p6d: stage.circuit: no circuit 'pentode'"), and nothing of it
// is used. Pure C++ (nlohmann's JSON library), no Qt.
//
//   {
//     "format": "platograph-design",
//     "version": 1,
//     "entries": { "end-i": "80", "step-v": "2", ..., "rk": "590" },
//     "overlays": { "imax": false, "vmax": false, "wp": false, "rk-line": false, "load-line": true },
//     "stage": { "open": true, "circuit": "srpp", "choke": false,
//                "inputs": { "sections": "1", "rk2": "", "rl": "100k", "drive": "1", ... } },
//     "tube": { "name": "6H30", "constants": { "MuExponent": 0.001, ... },
//               "limits": { "vmax_v": 250, "imax_a": 0.05, "wp_w": 4 } },
//     "samples": [ { "name": "B1", "file": "B1.utd", "format": "uTracer",
//                    "points": [ [-2, 100, 12.5, 1, 14], ... ] } ]
//   }
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "measure/sample.h"
#include "model/tube.h"

namespace platograph {

// The document's "format" and newest "version"; a file of a newer version is
// refused ("made by a newer program").
inline constexpr const char* kDesignFormatName = "platograph-design";
inline constexpr int kDesignFormatVersion = 1;
// The file name extension the program gives design files, with its dot, and
// the MIME type the desktop knows them by (packaging/platograph-design.xml).
inline constexpr const char* kDesignFileExtension = ".p6d";
inline constexpr const char* kDesignMimeType = "application/x-platograph-design";
// Design files above this size are refused unread (bytes): the embedded
// points of a dense sample take room.
inline constexpr std::size_t kMaxDesignFileBytes = 64u << 20;

// The overlay toggles (the toolbar's Imax, Vmax, Wp, Rk line and load line).
struct DesignOverlays {
    bool Imax = false;
    bool Vmax = false;
    bool Wp = false;
    bool RkLine = false;
    bool LoadLine = false;
    friend bool operator==(const DesignOverlays&, const DesignOverlays&) = default;
};

// Every input of StageInputs() by its key at its starting text: its Default,
// "0" for a flag (the panel's and the command's starting state).
std::map<std::string, std::string> DefaultStageInputTexts();

// The stage designer's panel.
struct DesignStagePanel {
    bool Open = false;                         // the panel shows (the command: --stage)
    std::string Circuit = "common-cathode";    // Circuit::Key (design/circuit.h)
    // The common cathode's plate load is a choke whose DC resistance is the
    // input "choke" (the command: --choke given); else the window's Ra.
    bool Choke = false;
    // Every input of StageInputs() by its key, as typed: "sections" among
    // them; a flag in the command's sense ("1": --unbypassed given, "0" not).
    // An input the file does not hold (one newer than the file) takes its
    // starting text when read.
    std::map<std::string, std::string> Inputs = DefaultStageInputTexts();
    friend bool operator==(const DesignStagePanel&, const DesignStagePanel&) = default;
};

// One design.
struct DesignDocument {
    // The seven entry boxes' texts as typed, indexed by Entry (plot/entries.h,
    // tab order: End I, Step V, # Grid Lines, End V, Ra, B+, Rk); the
    // window's starting texts by default.
    std::array<std::string, 7> Entries{"80", "2", "8", "300", "10000", "200", "590"};
    DesignOverlays Overlays;
    DesignStagePanel Stage;
    // The tube drawn for, in full: name, constants and limits (V, A, W).
    platograph::Tube Tube;
    // The measured samples in the order they were opened, their points
    // embedded (Name, FileName, Format and every point's values, trust and line).
    std::vector<Sample> Samples;
};

// A design file that cannot be read or a document that cannot be written;
// what() names the file and the field ("d.p6d: tube.constants.DiodeRatio:
// 0 is outside 0.3 to 100000").
class DesignFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The document's text: UTF-8 JSON, LF line ends, numbers that read back
// exactly. Raises DesignFileError for a number that is not finite or a
// document the reader would refuse, so every file written reads back.
std::string WriteDesign(const DesignDocument& design);

// The document of a file's text; fileName (a path or a name) names it in
// messages by its last part. Raises DesignFileError.
DesignDocument ReadDesign(std::string_view text, std::string_view fileName);

// The one way a design file is read, by the window and the command alike:
// the file at path ("-": standard input), read by ReadBoundedFile
// (measure/boundedfile.h) within kMaxDesignFileBytes, then ReadDesign. A
// folder, a device, a pipe, a file larger than the limit or one that cannot
// be opened raises DesignFileError naming it before a byte is read.
DesignDocument ReadDesignFile(const std::string& path);

// Whether a file's text is a design file's rather than a tracer's or a tube
// file: a JSON object (after white space) with the key "format" in its first
// 4096 bytes; how the window tells what a file named to it is. Reading may
// still refuse it.
bool LooksLikeDesign(std::string_view text);

// Whether the file at path looks like a design (LooksLikeDesign of its first
// bytes); false for standard input and anything but a regular file.
bool FileLooksLikeDesign(const std::string& path);

}  // namespace platograph
