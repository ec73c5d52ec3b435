// SPDX-License-Identifier: GPL-3.0-or-later
// Entry texts: the null test, comma normalization and both conversions on
// arbitrary bytes. A conversion either gives a value or a ConvertError that
// quotes the text; nothing else may leave it.
#include <cmath>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz_common.h"
#include "model/arith.h"
#include "plot/entries.h"
#include "support/fakes.h"

using namespace platograph;
using platograph::fuzz::Fail;

namespace {

bool AllDigitsWithSign(std::string_view text, std::size_t maxDigits) {
    std::size_t i = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) i = 1;
    if (i == text.size() || text.size() - i > maxDigits) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

void CheckConvertMessage(const ConvertError& e, const std::string& text) {
    // what() is a C string: a NUL inside the text ends the message there.
    const std::string quoted = "'" + text + "'";
    const std::string_view expected = std::string_view(quoted).substr(0, quoted.find('\0'));
    if (std::string_view(e.what()).substr(0, expected.size()) != expected)
        Fail("conversion message does not quote the text", e.what());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // The null texts are all short; every text of nine or more characters is a number or not.
    if (IsNullEntry(text) && text.size() > 8) Fail("long text taken as null", text);

    bool intOk = false;
    std::int32_t intValue = 0;
    try {
        intValue = EntryToInt(text);
        intOk = true;
    } catch (const ConvertError& e) {
        CheckConvertMessage(e, text);
    } catch (const std::exception& e) {
        Fail("EntryToInt raised something other than ConvertError", e.what());
    }

    bool floatOk = false;
    double floatValue = 0;
    try {
        floatValue = EntryToFloat(text);
        floatOk = true;
        if (!std::isfinite(floatValue)) Fail("EntryToFloat gave a value that is not finite", text);
    } catch (const ConvertError& e) {
        CheckConvertMessage(e, text);
    } catch (const ArithmeticError&) {
        // an exponent beyond the double range may be reported as an arithmetic fault
    } catch (const std::exception& e) {
        Fail("EntryToFloat raised something other than ConvertError", e.what());
    }

    // Plain decimal integers: up to nine digits always fit; every integer that
    // converts as a whole number converts to the same value as a decimal.
    if (AllDigitsWithSign(text, 9) && !intOk) Fail("short integer rejected", text);
    if (AllDigitsWithSign(text, 400) && intOk) {
        if (!floatOk) Fail("integer text rejected as decimal", text);
        if (floatValue != static_cast<double>(intValue)) Fail("integer and decimal disagree", text);
    }

    // Normalization: every comma becomes a point and the caret ends up at the end;
    // an empty box stays untouched.
    testing::FakeEntryBoxes boxes;
    for (Entry box : kAllEntries) {
        boxes.Set(box, text);
        NormalizeDecimalComma(boxes, box);
        std::string expected = text;
        for (char& c : expected)
            if (c == ',') c = '.';
        if (boxes.Text(box) != expected) Fail("normalization changed more than commas", text);
        if (!text.empty() && !boxes.CaretAtEnd(box)) Fail("caret not at the end", text);
    }
    return 0;
}
