#include "measure/sample.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "measure/readers.h"

namespace platograph {

namespace {

std::string BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == path.npos ? path : path.substr(slash + 1));
}

std::string SizeText(std::uintmax_t bytes) {
    const double mb = static_cast<double>(bytes) / (1u << 20);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", mb);
    return text;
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
        Raise(file, SizeText(text.size()) + " is more than a measurement file holds (at most " +
                        SizeText(kMaxMeasureFileBytes) + ")");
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
            Raise(file,
                  "not a measurement file this program reads (a uTracer .utd file, curve-tracer .dat data, "
                  "or a CSV or TSV table whose header names the grid voltage, plate voltage and plate current)");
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
    const std::string file = BaseName(path);
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) Raise(file, "is a folder, not a file");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) Raise(file, "cannot be opened (" + ec.message() + ")");
    if (size > kMaxMeasureFileBytes)
        Raise(file, SizeText(size) + " is more than a measurement file holds (at most " +
                        SizeText(kMaxMeasureFileBytes) + ")");
    std::ifstream in(path, std::ios::binary);
    if (!in) Raise(file, "cannot be opened");
    std::string text;
    text.reserve(static_cast<std::size_t>(size));
    // at most the limit and one byte more, whatever the file grew to meanwhile
    char buffer[65536];
    while (in && text.size() <= kMaxMeasureFileBytes) {
        in.read(buffer, sizeof buffer);
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) Raise(file, "cannot be read");
    return ReadMeasurements(text, path);
}

}  // namespace platograph
