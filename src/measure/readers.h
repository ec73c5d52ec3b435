// The table of measurement readers: each file format is one reader (one
// source file) that says how sure it is that a text is in its format and
// reads its points. ReadMeasurements asks every reader and lets the surest
// one read.
#pragma once

#include <span>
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
    Recognition (*Recognise)(std::span<const TextLine> lines);
    // The points of the lines; raises LineError for a malformed line. The
    // lines are the non-empty ones of the file.
    std::vector<MeasuredPoint> (*Read)(std::span<const TextLine> lines);
};

// Every reader, in the order of preference between equally sure ones.
std::span<const MeasureReader> MeasureReaders();

// The readers, each defined in its own file.
extern const MeasureReader kUtracerReader;    // utracer.cpp
extern const MeasureReader kPsuTracerReader;  // psutracer.cpp
extern const MeasureReader kCurveCsvReader;   // curvecsv.cpp
extern const MeasureReader kPlainCsvReader;   // plaincsv.cpp

}  // namespace platograph::measure
