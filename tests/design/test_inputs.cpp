// SPDX-License-Identifier: GPL-3.0-or-later
// The designer's own inputs as typed: loads with multipliers and "none",
// drives, and the texts refused with a message.
#include <gtest/gtest.h>

#include <string>

#include "design/inputs.h"
#include "design/stage.h"

namespace platograph {
namespace {

// A comma reads as a decimal point and a space may precede the multiplier, so "4,7 k" is 4.7 ×
// 1000 = 4700. Zero and negative loads parse as plain numbers: the parser itself does no range
// check.
TEST(StageInputs, LoadTexts) {
    const struct {
        const char* text;
        double ohms;
    } cases[] = {
        {"", kNoLoad},        {"  none ", kNoLoad}, {"None", kNoLoad},    {"100000", 100000},
        {"100k", 100000},     {"4,7 k", 4700},      {"1.5M", 1.5e6},      {"2.2e4", 22000},
        {"-5", -5},           {"0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLoadText(c.text), c.ohms) << c.text;
    // 1e999 is well formed but overflows a double, so it is refused along with the malformed
    // texts.
    for (const char* bad : {"abc", "k", "10 ohm", "1e999", "nan", "inf", "+5", "5m", "1..2"})
        EXPECT_THROW(ParseLoadText(bad), StageError) << bad;
}

// The THD limit in percent, as a fraction; only (0, 100) % is a limit.
TEST(StageInputs, ThdLimitTexts) {
    EXPECT_EQ(ParseThdLimitText("1"), 0.01);
    EXPECT_EQ(ParseThdLimitText(" 0,1 "), 0.001);
    EXPECT_EQ(ParseThdLimitText("99.5"), 0.995);
    // The comparison is exact, so even a tiny percentage must come through the division by 100
    // unrounded to zero.
    EXPECT_EQ(ParseThdLimitText("1e-300"), 1e-302);
    // Both ends are excluded: "-0" equals 0, and "100.0" is the upper bound itself.
    for (const char* bad : {"", "0", "-0", "-1", "100", "100.0", "250", "abc", "1%", "nan", "inf", "1e999"}) {
        try {
            ParseThdLimitText(bad);
            // Records a failure without throwing, so the loop still tries the remaining texts.
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const StageError& e) {
            EXPECT_STREQ(e.what(), "The THD limit must be a number of percent above 0 and below 100");
        }
    }
}

TEST(StageInputs, DriveTexts) {
    EXPECT_EQ(ParseDriveText(" 1 "), 1.0);
    EXPECT_EQ(ParseDriveText("0,25"), 0.25);
    EXPECT_EQ(ParseDriveText("3e-2"), 0.03);
    // Unlike a load, an empty drive has no default meaning, and a unit suffix is refused.
    for (const char* bad : {"", "0", "-1", "abc", "1V", "nan", "inf", "1e999", "-0"}) {
        try {
            ParseDriveText(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const StageError& e) {
            EXPECT_STREQ(e.what(), "The drive must be a number above 0 V");
        }
    }
}

}  // namespace
}  // namespace platograph
