// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/sample.h"

#include <cmath>

#include "measure/boundedfile.h"
#include "measure/readers.h"

namespace platograph {

namespace {

std::string BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == path.npos ? path : path.substr(slash + 1));
}

[[noreturn]] void Raise(const std::string& file, const std::string& what) { throw MeasureError(file + ": " + what); }

}  // namespace

std::string SampleNameOf(std::string_view fileName) {
    std::string name = BaseName(fileName);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

Sample ReadMeasurements(std::string_view text, std::string_view fileName) {
    using namespace measure;
    Sample sample;
    sample.FileName = BaseName(fileName);
    sample.Name = SampleNameOf(fileName);
    const std::string& file = sample.FileName;
    if (text.size() > kMaxMeasureFileBytes)
        Raise(file, TooLargeText(text.size(), kMaxMeasureFileBytes, "a measurement file"));
    try {
        const std::vector<TextLine> lines = SplitLines(text);
        if (lines.empty()) Raise(file, "the file is empty");
        const MeasureReader* best = nullptr;
        Recognition sure = Recognition::No;
        for (const MeasureReader& reader : MeasureReaders()) {
            const Recognition r = reader.Recognise(lines);
            if (r > sure) best = &reader, sure = r;
        }
        if (best == nullptr)
            Raise(file, "not a measurement file this program reads (" + DescribeMeasureFormats() + ")");
        sample.Format = best->Name;
        sample.Points = best->Read(lines);
    } catch (const LineError& e) {
        Raise(file, e.what());
    }
    if (sample.Points.empty()) Raise(file, "no measured points, only a header");
    for (MeasuredPoint& p : sample.Points) {
        if (!std::isfinite(p.PlateMa))
            Raise(file, "line " + std::to_string(p.Line) + ": the plate current is out of range");
        if (p.PlateMa < 0.0) p.Trusted = false;
    }
    return sample;
}

Sample ReadMeasurementFile(const std::string& path) {
    try {
        const std::string text = ReadBoundedFile(path, kMaxMeasureFileBytes, "a measurement file");
        return ReadMeasurements(text, FileNameInMessages(path));
    } catch (const BoundedFileError& e) {
        Raise(FileNameInMessages(path), e.what());
    }
}

}  // namespace platograph
