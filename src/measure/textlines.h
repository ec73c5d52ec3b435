// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a measurement file as its readers see it: lines with their
// numbers, fields split by a separator or by blanks, and numbers read with a
// message that names the line. Used by the readers only.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platograph::measure {

struct TextLine {
    std::string_view Text;  // without its line end, trimmed of blanks at both ends
    int Number = 0;         // from 1
};

// A fault of one line; ReadMeasurements puts the file name in front.
class LineError : public std::runtime_error {
public:
    LineError(int line, const std::string& what);
    int Line;
};

// The non-empty lines of text (LF, CRLF or CR line ends), a UTF-8 byte order
// mark dropped. Raises LineError for a byte that no text file holds (NUL and
// the other control characters but tab, form feed, CR and LF).
std::vector<TextLine> SplitLines(std::string_view text);

// The fields of a line split at each separator, each trimmed of blanks and
// of one pair of surrounding double quotes.
std::vector<std::string_view> SplitFields(std::string_view line, char separator);

// The fields of a line split at runs of blanks (spaces and tabs).
std::vector<std::string_view> SplitBlanks(std::string_view line);

// The field as a finite double: an optional sign, digits with '.' (or ',' when
// decimalComma) and an exponent. Raises LineError "'x' is not a number" or
// "'nan' is not a finite number".
double ParseNumber(std::string_view field, int line, bool decimalComma = false);

// True when the field reads as a number (ParseNumber would not raise).
bool IsNumber(std::string_view field, bool decimalComma = false);

// "line N: C columns, expected E" as a LineError.
[[noreturn]] void RaiseColumnCount(int line, std::size_t found, std::size_t expected);

}  // namespace platograph::measure
