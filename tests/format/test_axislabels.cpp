// Axis-label texts for typical axis ends and the placement of the inner labels.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "format/axislabels.h"
#include "model/arith.h"

namespace platograph {
namespace {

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

TEST(PlaceAxisLabels, DesignSizePutsLabelsOnTheRoundedSteps) {
    const AxisLabelPlacement p = PlaceAxisLabels(37, 32, 462, 224, 12, 32);
    // Lbl1I..Lbl4I
    EXPECT_EQ(p.currentTops, (std::array<std::int32_t, 4>{206, 161, 116, 71}));
    EXPECT_EQ(p.voltageLefts,
              (std::array<std::int32_t, 9>{67, 113, 159, 205, 251, 297, 343, 389, 435}));
}

struct StepCase {
    std::int32_t size;
    std::int32_t step;
};

TEST(PlaceAxisLabels, StepsRoundHalfToEven) {
    // Widths: a tenth of the width; 46.5 goes down to the even 46.
    const StepCase widths[] = {{462, 46}, {465, 46}, {475, 48}, {455, 46}, {454, 45}, {0, 0}};
    for (const auto& c : widths) {
        SCOPED_TRACE("width " + std::to_string(c.size));
        const AxisLabelPlacement p = PlaceAxisLabels(37, 32, c.size, 224, 12, 32);
        for (std::int32_t k = 1; k <= 9; ++k) {
            EXPECT_EQ(p.voltageLefts[static_cast<std::size_t>(k - 1)], 37 + k * c.step - 16);
        }
    }
    // Heights: a fifth of the height (never a tie).
    const StepCase heights[] = {{224, 45}, {225, 45}, {227, 45}, {228, 46}, {5, 1}, {2, 0}};
    for (const auto& c : heights) {
        SCOPED_TRACE("height " + std::to_string(c.size));
        const AxisLabelPlacement p = PlaceAxisLabels(37, 32, 462, c.size, 12, 32);
        for (std::int32_t k = 1; k <= 4; ++k) {
            EXPECT_EQ(p.currentTops[static_cast<std::size_t>(k - 1)], 32 + (5 - k) * c.step - 6);
        }
    }
}

TEST(PlaceAxisLabels, HalfSizesOfTheLabelsRoundHalfToEven) {
    struct Case {
        std::int32_t height, width, top4, left1;
    };
    // Half of 13 is 6.5 -> 6, of 15 is 7.5 -> 8, of 33 is 16.5 -> 16.
    const Case cases[] = {{13, 33, 32 + 45 - 6, 37 + 46 - 16}, {15, 15, 32 + 45 - 8, 37 + 46 - 8},
                          {0, 0, 32 + 45, 37 + 46}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " x " + std::to_string(c.width));
        const AxisLabelPlacement p = PlaceAxisLabels(37, 32, 462, 224, c.height, c.width);
        EXPECT_EQ(p.currentTops[3], c.top4);
        EXPECT_EQ(p.voltageLefts[0], c.left1);
    }
}

TEST(PlaceAxisLabels, OverflowRaisesArithmeticError) {
    const std::int32_t big = std::numeric_limits<std::int32_t>::max();
    EXPECT_THROW(PlaceAxisLabels(1000000000, 32, big, 224, 12, 32), ArithmeticError);
    EXPECT_THROW(PlaceAxisLabels(37, big, 462, 224, 12, 32), ArithmeticError);
    EXPECT_THROW(PlaceAxisLabels(big - 100, 32, 462, 224, 12, 32), ArithmeticError);
    EXPECT_THROW(PlaceAxisLabels(std::numeric_limits<std::int32_t>::min(), 32, 0, 224, 12, 32),
                 ArithmeticError);
    try {
        PlaceAxisLabels(1000000000, 32, big, 224, 12, 32);
    } catch (const ArithmeticError& e) {
        EXPECT_STREQ(e.what(), kIntegerOverflow);
    }
}

}  // namespace
}  // namespace platograph
