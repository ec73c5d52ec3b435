// SPDX-License-Identifier: GPL-3.0-or-later
// Axis-label texts for typical axis ends.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "format/axislabels.h"

namespace platograph {
namespace {

// Each table row pairs an axis end with the texts expected at equal steps along that axis, and
// each test passes the end to its label function and compares the texts by index. Voltages come in
// tenths of the end and currents in fifths. The unit is picked per label, not per axis: at 1500 V
// the sixth label is 900 v and the seventh 1.05 kv.
struct VoltageCase {
    double endV;
    std::array<const char*, 10> texts;  // Lbl1V .. Lbl10V
};

TEST(VoltageLabelTexts, ShowTenthsOfTheAxisEnd) {
    const VoltageCase cases[] = {
        {300, {"30 v", "60 v", "90 v", "120 v", "150 v", "180 v", "210 v", "240 v", "270 v", "300 v"}},
        {1000, {"100 v", "200 v", "300 v", "400 v", "500 v", "600 v", "700 v", "800 v", "900 v", "1 kv"}},
        {1, {"0.1 v", "0.2 v", "0.3 v", "0.4 v", "0.5 v", "0.6 v", "0.7 v", "0.8 v", "0.9 v", "1 v"}},
        {2000, {"200 v", "400 v", "600 v", "800 v", "1 kv", "1.2 kv", "1.4 kv", "1.6 kv", "1.8 kv", "2 kv"}},
        {1500, {"150 v", "300 v", "450 v", "600 v", "750 v", "900 v", "1.05 kv", "1.2 kv", "1.35 kv", "1.5 kv"}},
        {400, {"40 v", "80 v", "120 v", "160 v", "200 v", "240 v", "280 v", "320 v", "360 v", "400 v"}},
        {0.5, {"50 mv", "0.1 v", "0.15 v", "0.2 v", "0.25 v", "0.3 v", "0.35 v", "0.4 v", "0.45 v", "0.5 v"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("End V " + std::to_string(c.endV));
        const auto texts = VoltageLabelTexts(c.endV);
        // Index i stands for the fraction (i + 1) / 10 of the end, so the last text is the end
        // itself. The loop runs over the returned size, which must not exceed the ten expected
        // texts.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE("Lbl" + std::to_string(i + 1) + "V");
            EXPECT_EQ(texts[i], c.texts[i]);
        }
    }
}

struct CurrentCase {
    double endImA;
    std::array<const char*, 5> texts;  // Lbl1I .. Lbl5I
};

// The ends are given in mA but the texts switch to A from 1000 mA: for 1000 the fourth label is
// still 800 mA and the fifth is 1 A.
TEST(CurrentLabelTexts, ShowFifthsOfTheAxisEndInAmperes) {
    const CurrentCase cases[] = {
        {80, {"16 mA", "32 mA", "48 mA", "64 mA", "80 mA"}},
        {500, {"100 mA", "200 mA", "300 mA", "400 mA", "500 mA"}},
        {1, {".2 mA", ".4 mA", ".6 mA", ".8 mA", "1 mA"}},
        {33, {"6.6 mA", "13.2 mA", "19.8 mA", "26.4 mA", "33 mA"}},
        {5, {"1 mA", "2 mA", "3 mA", "4 mA", "5 mA"}},
        {3, {".6 mA", "1.2 mA", "1.8 mA", "2.4 mA", "3 mA"}},
        {1000, {"200 mA", "400 mA", "600 mA", "800 mA", "1 A"}},
        // The 60 % divisor 1666.666 lifts 1.005 A just over the tie.
        {1675, {"335 mA", "670 mA", "1.01 A", "1.34 A", "1.68 A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("End I " + std::to_string(c.endImA));
        const auto texts = CurrentLabelTexts(c.endImA);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE("Lbl" + std::to_string(i + 1) + "I");
            EXPECT_EQ(texts[i], c.texts[i]);
        }
    }
}

}  // namespace
}  // namespace platograph
