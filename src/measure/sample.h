// SPDX-License-Identifier: GPL-3.0-or-later
// A measured sample: the points a curve tracer wrote for one tube (or one
// section of it), read from a file whose format is recognised by its content.
// Volts and milliamperes.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platograph {

struct MeasuredPoint {
    double GridV = 0;     // V, from the cathode
    double PlateV = 0;    // V, from the cathode
    double PlateMa = 0;   // mA
    bool Trusted = true;  // false: shown, but left out of a fit (clipped, skipped or negative reading)
    int Line = 0;         // the point's line in its file, from 1
};

struct Sample {
    std::string Name;      // the file's name without folder and extension ("B1")
    std::string FileName;  // the file's name without folder ("B1.utd")
    std::string Format;    // the reader that read it ("uTracer")
    std::vector<MeasuredPoint> Points;  // in the file's order
};

// A file that cannot be read as a measurement: what() names the file and,
// where there is one, the line ("B1.dat: line 17: 4 columns, expected 10").
class MeasureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Files above this size are refused unread (bytes); tracer files are a few
// hundred kilobytes at most.
inline constexpr std::size_t kMaxMeasureFileBytes = 16u << 20;

// The name a sample takes from its file name: the part after the last folder
// separator, without its last extension.
std::string SampleNameOf(std::string_view fileName);

// The points of the text of a file named fileName (used in messages and for
// the sample's name; may be a path). Raises MeasureError for an empty, binary,
// oversized or malformed text, a number that is not finite, or a text with
// no points at all; never returns part of a file.
Sample ReadMeasurements(std::string_view text, std::string_view fileName);

// ReadMeasurements on the file at path ("-": standard input), read by
// ReadBoundedFile (measure/boundedfile.h): a file that cannot be opened, is
// no regular file, or is larger than kMaxMeasureFileBytes raises MeasureError
// without being read.
Sample ReadMeasurementFile(const std::string& path);

}  // namespace platograph
