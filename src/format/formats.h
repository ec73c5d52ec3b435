// SPDX-License-Identifier: GPL-3.0-or-later
// Engineering-unit number formatting for axis labels, curve labels and the
// cursor readout.
#pragma once

#include <string>
#include <string_view>

namespace platograph {

// The decimal separator every pattern and the general notation write; "." by default.
char DecimalSeparator();
void SetDecimalSeparator(char separator);

std::string FormatPattern(std::string_view pattern, long double value);
std::string FormatGeneral(long double value);

std::string FormatVolts(double value);
std::string FormatAmps(double value);
std::string FormatNumber(long double value);
std::string FormatVoltsReadout(double value);
std::string FormatAmpsReadout(double value);
std::string FormatWatts(double value);
std::string FormatOhms(double value);
std::string FormatNumberReadout(long double value);

}  // namespace platograph
