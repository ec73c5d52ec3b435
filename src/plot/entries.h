// SPDX-License-Identifier: GPL-3.0-or-later
// The seven entry boxes as the redraw sees them, and the tests and conversions
// of their texts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platograph {

// In tab order.
enum class Entry { EndI, StepV, GridLines, EndV, Ra, Bplus, Rk };
inline constexpr std::array<Entry, 7> kAllEntries = {Entry::EndI, Entry::StepV, Entry::GridLines,
                                                     Entry::EndV, Entry::Ra,    Entry::Bplus,
                                                     Entry::Rk};

// The texts the boxes start with, indexed by Entry: End I 80 mA, Step V 2 V,
// 8 grid lines, End V 300 V, Ra 10000 ohm, B+ 200 V, Rk 590 ohm.
inline constexpr std::array<std::string_view, 7> kDefaultEntryTexts = {"80",    "2",   "8",  "300",
                                                                       "10000", "200", "590"};
inline std::string_view DefaultEntryText(Entry box) { return kDefaultEntryTexts[static_cast<std::size_t>(box)]; }
// The same texts as strings, for holders of entry texts.
inline std::array<std::string, 7> DefaultEntryTextArray() {
    std::array<std::string, 7> texts;
    for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = std::string(kDefaultEntryTexts[i]);
    return texts;
}

// The accepted range of a whole-number box whose value sets the work of a
// redraw. Every curve walks the voltage axis volt by volt and the bias line
// walks the current axis in 0.01 mA steps, so End V, End I and the number of
// curves decide how long a redraw takes; these bounds keep the slowest redraw
// well under half a second, also in the instrumented build the fuzzer runs
// (fuzz/fuzz_redraw.cpp), where 100 curves over 10000 V took 0.5 s and more.
struct WholeNumberBounds {
    std::int32_t min;
    std::int32_t max;
};
// End I -2000..2000 mA, # Grid Lines -50..50, End V -5000..5000 V; none for
// the boxes that take any number.
inline std::optional<WholeNumberBounds> WholeNumberRange(Entry box) {
    switch (box) {
        case Entry::EndI: return WholeNumberBounds{-2000, 2000};
        case Entry::GridLines: return WholeNumberBounds{-50, 50};
        case Entry::EndV: return WholeNumberBounds{-5000, 5000};
        default: return std::nullopt;
    }
}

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

// A text refused where the redraw converts one box: what() is the message the
// window shows, Box() the box that holds the text.
class EntryConvertError : public ConvertError {
public:
    EntryConvertError(Entry box, const std::string& message) : ConvertError(message), box_(box) {}
    Entry Box() const { return box_; }

private:
    Entry box_;
};

bool IsNullEntry(std::string_view text);

// The caption of a box's label without its accelerator mark: "End V", "# Grid Lines".
const char* EntryCaption(Entry box);

// Why nothing is drawn or exported while a box holds a number still being
// typed, after the box is named: "0 draws nothing (a box holding 0, -, . or
// nothing is still being typed)"; an empty text, or one with a space, quoted
// ("'' draws nothing ...").
std::string StillTypedReason(std::string_view text);
// The same with the box's caption, as the window says it: "End V: '' draws
// nothing (...)". platograph-render names the box by its option instead.
std::string StillTypedMessage(Entry box, std::string_view text);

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
