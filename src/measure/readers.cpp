// SPDX-License-Identifier: GPL-3.0-or-later
#include "measure/readers.h"

#include <algorithm>
#include <string_view>

namespace platograph::measure {

// The reader files' functions: measure/readerfiles.inc, made by CMake from
// the files reader_*.cpp, holds one PLATOGRAPH_READER_FILE(<name>) each.
#define PLATOGRAPH_READER_FILE(name) const MeasureReader& ReaderFile_##name();
#include "measure/readerfiles.inc"
#undef PLATOGRAPH_READER_FILE

std::span<const MeasureReader> MeasureReaders() {
    static const std::vector<MeasureReader> table = [] {
#define PLATOGRAPH_READER_FILE(name) ReaderFile_##name(),
        std::vector<MeasureReader> readers{
#include "measure/readerfiles.inc"
        };
#undef PLATOGRAPH_READER_FILE
        std::sort(readers.begin(), readers.end(), [](const MeasureReader& a, const MeasureReader& b) {
            return a.Order != b.Order ? a.Order < b.Order : std::string_view(a.Name) < std::string_view(b.Name);
        });
        return readers;
    }();
    return table;
}

std::vector<std::string> MeasureFileExtensions() {
    std::vector<std::string> extensions;
    for (const MeasureReader& reader : MeasureReaders())
        for (const char* extension : reader.Extensions)
            if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end())
                extensions.emplace_back(extension);
    return extensions;
}

std::string DescribeMeasureFormats() {
    std::vector<std::string_view> parts;
    for (const MeasureReader& reader : MeasureReaders())
        if (reader.Described != nullptr) parts.emplace_back(reader.Described);
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += i + 1 == parts.size() ? (parts.size() > 2 ? ", or " : " or ") : ", ";
        out += parts[i];
    }
    return out;
}

}  // namespace platograph::measure
