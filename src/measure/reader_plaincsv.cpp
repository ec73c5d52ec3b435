// SPDX-License-Identifier: GPL-3.0-or-later
// Plain CSV or TSV: a header naming the grid-voltage, plate-voltage and
// plate-current columns (see MapColumns), then one row per point; comma,
// semicolon or tab separated, a decimal comma where the comma separates no
// fields. Lines beginning with '#' are comments. A header that names a
// quantity in two columns is refused, naming its line and both columns.
#include "measure/columns.h"
#include "measure/readers.h"

namespace platograph::measure {

namespace {

Recognition Recognise(std::span<const TextLine> lines) {
    const TextLine* header = HeaderLine(lines);
    return header != nullptr && MapColumns(header->Text) ? Recognition::Likely : Recognition::No;
}

std::vector<MeasuredPoint> Read(std::span<const TextLine> lines) {
    const TextLine* header = HeaderLine(lines);
    const ColumnMap map = *MapColumns(header->Text);
    if (!map.Twice.empty()) throw LineError(header->Number, map.Twice);
    return ReadRows(lines.subspan(static_cast<std::size_t>(header - lines.data()) + 1), map,
                    [](std::string_view, int) { return true; });
}

}  // namespace

const MeasureReader& ReaderFile_plaincsv() {
    static const MeasureReader reader{
        .Name = "CSV",
        .Order = 4,
        .Extensions = {"csv", "tsv", "txt"},
        .Described = "a CSV or TSV table whose header names the grid voltage, plate voltage and plate current",
        .Recognise = Recognise,
        .Read = Read,
    };
    return reader;
}

}  // namespace platograph::measure
