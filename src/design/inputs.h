// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's own inputs as the user types them, in the panel and on the
// command line: resistances in ohms (an optional k or M multiplier), the load
// after the coupling capacitor ("none" or empty for none), voltages, the
// sections and the drive (volts peak). Either '.' or ',' is the decimal
// point. Each parser raises StageError with a message naming the field.
#pragma once

#include <optional>
#include <string_view>

namespace platograph {

// RL in ohms, kNoLoad for "none" or an empty text. A value of 0 or below is
// left for DesignStage to refuse.
double ParseLoadText(std::string_view text);

// A resistance in ohms, 0 or more: "<field> must be a resistance of 0 ohm or
// more (e.g. 590 or 1k)" otherwise.
double ParseResistanceText(std::string_view text, const char* field);
// The same, or none for an empty text.
std::optional<double> ParseOptionalResistance(std::string_view text, const char* field);

// A finite number of volts: "<field> must be a number of volts" otherwise.
double ParseVoltsText(std::string_view text, const char* field);

// 1 or 2: "Sections must be 1 or 2" otherwise.
int ParseSectionsText(std::string_view text);

// The THD limit of the clean output, typed in percent, as a fraction: "The
// THD limit must be a number of percent above 0 and below 100" otherwise.
double ParseThdLimitText(std::string_view text);

// The drive's peak in volts. Raises StageError "The drive must be a number
// above 0 V" for a text that is no number, or a number that is not above 0.
double ParseDriveText(std::string_view text);

}  // namespace platograph
