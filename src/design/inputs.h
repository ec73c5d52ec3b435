// The designer's own inputs as the user types them, in the panel and on the
// command line: the load after the coupling capacitor (ohms, "none" or empty
// for none, an optional k or M multiplier) and the drive (volts peak). Either
// '.' or ',' is the decimal point.
#pragma once

#include <string_view>

namespace platograph {

// RL in ohms, kNoLoad for "none" or an empty text. Raises StageError with a
// message for the user when the text is no resistance; a value of 0 or below
// is left for DesignStage to refuse.
double ParseLoadText(std::string_view text);

// The drive's peak in volts. Raises StageError "The drive must be a number
// above 0 V" for a text that is no number, or a number that is not above 0.
double ParseDriveText(std::string_view text);

}  // namespace platograph
