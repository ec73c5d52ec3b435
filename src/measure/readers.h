// SPDX-License-Identifier: GPL-3.0-or-later
// The table of measurement readers: each file format is one reader (one
// source file, reader_<name>.cpp, found by the build) that says how sure it is
// that a text is in its format and reads its points. ReadMeasurements asks
// every reader and lets the surest one read; the window's open dialog offers
// the readers' extensions.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "measure/sample.h"
#include "measure/textlines.h"

namespace platograph::measure {

// How sure a reader is that the lines are in its format.
enum class Recognition {
    No = 0,        // not this format
    Possible = 1,  // could be (a plain table of numbers)
    Likely = 2,    // a header of this format's kind
    Certain = 3,   // this format's own header
};

struct MeasureReader {
    const char* Name;  // the format as named in messages ("uTracer")
    int Order;         // its place in the table: lower first (it wins a tie of sureness), then by Name
    std::vector<const char*> Extensions;  // the file name endings it is written with, no dot ("utd")
    // What a file of it is, for the message on a file no reader takes ("a
    // uTracer .utd file"); nullptr leaves the format out of that message.
    const char* Described;
    Recognition (*Recognise)(std::span<const TextLine> lines);
    // The points of the lines; raises LineError for a malformed line. The
    // lines are the non-empty ones of the file.
    std::vector<MeasuredPoint> (*Read)(std::span<const TextLine> lines);
};

// The points of a table whose fields are separated by blanks: every row for
// which skip(row) is false split at blanks, refused unless it has columns
// fields, and made into a point by point(fields, line number); the point's
// line is set here.
template <typename Skip, typename MakePoint>
std::vector<MeasuredPoint> ReadBlankSeparatedRows(std::span<const TextLine> rows, std::size_t columns, Skip&& skip,
                                                  MakePoint&& point) {
    std::vector<MeasuredPoint> points;
    for (const TextLine& row : rows) {
        if (skip(row)) continue;
        const std::vector<std::string_view> fields = SplitBlanks(row.Text);
        if (fields.size() != columns) RaiseColumnCount(row.Number, fields.size(), columns);
        MeasuredPoint p = point(fields, row.Number);
        p.Line = row.Number;
        points.push_back(p);
    }
    return points;
}

// The table of readers in their Order (the order of preference between
// equally sure ones). It is made of the reader files found in src/measure at
// build time: a file reader_<name>.cpp (<name> in lower-case letters and
// digits) defines
//   const MeasureReader& ReaderFile_<name>();
// returning its reader, a function-local static, and nothing else has to
// list it. The table is made at its first use.
std::span<const MeasureReader> MeasureReaders();

// Every reader's extensions in the table's order, each once ("utd", "dat", ...).
std::vector<std::string> MeasureFileExtensions();

// The readers' descriptions joined into one phrase: "A, B, or C".
std::string DescribeMeasureFormats();

}  // namespace platograph::measure
