// The seven entry boxes as the redraw sees them, and the tests and conversions
// of their texts.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platograph {

// In tab order.
enum class Entry { EndI, GridV, GridLines, EndV, Ra, Bplus, Rk };
inline constexpr std::array<Entry, 7> kAllEntries = {Entry::EndI, Entry::GridV, Entry::GridLines,
                                                     Entry::EndV, Entry::Ra,    Entry::Bplus,
                                                     Entry::Rk};

// Read and write a box's text, put its caret after the last character.
// Writing a text is not a user edit: it must not start another redraw.
class EntryBoxes {
public:
    virtual ~EntryBoxes() = default;
    virtual std::string Text(Entry box) const = 0;
    virtual void SetText(Entry box, const std::string& text) = 0;
    virtual void CaretToEnd(Entry box) = 0;
};

// A text that is no valid number: "'abc' is not a valid integer value".
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool IsNullEntry(std::string_view text);

// The caption of a box's label without its accelerator mark: "End V", "# Grid Lines".
const char* EntryCaption(Entry box);

// The longest text a box takes, in characters (UTF-16 code units).
inline constexpr std::size_t kLongestEntryText = 32767;
// Raises ConvertError "End V holds more than 32767 characters" when a box's
// text (length in characters) is longer than a box takes: such a text is
// refused whole, never cut.
void CheckEntryLength(Entry box, std::size_t characters);
void NormalizeDecimalComma(EntryBoxes& boxes, Entry box);

// Whole number with optional sign, fitting a signed 32-bit integer.
std::int32_t EntryToInt(std::string_view text);
// Decimal number with optional sign, fraction and exponent; "." separator.
double EntryToFloat(std::string_view text);

}  // namespace platograph
