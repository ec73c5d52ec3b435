// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs the redraw fuzzer (fuzz/fuzz_redraw.cpp) found to take far longer
// than a keystroke may: labels of absurd grid voltages hundreds of digits
// wide, a hyperbola starting millions of columns left of the plot, and the
// heaviest accepted curve families and bias-line searches. Each must end as
// before (same error or none); the fuzz target, whose corpus keeps them, holds
// each to half a second.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <exception>
#include <string>

#include "plot/rastercanvas.h"
#include "plot/redraw.h"
#include "support/fakes.h"
#include "support/guiapp.h"

namespace platograph {
namespace {

struct Finding {
    const char* name;
    std::array<const char*, 7> texts;  // tab order: End I, Step V, # Grid Lines, End V, Ra, B+, Rk
    Overlays overlays;
    std::int32_t width, height;
    const char* error;  // "" when the redraw ends normally
};

constexpr Overlays kAll{true, true, true, true, true};
constexpr Overlays kWpOnly{false, false, true, false, false};

const Finding kFindings[] = {
    {"hyperbola_from_millions_of_columns_left", {"-1", "2", "8", "1", "10000", "200", "590"}, kWpOnly, 1600, 900,
     "Pixel coordinate out of range"},
    {"hyperbola_negative_end_i_design_size", {"-1", "2", "8", "1", "10000", "200", "590"}, kAll, 462, 224,
     "Floating point division by zero"},
    {"labels_three_hundred_digits_wide", {"40", "1e300", "39", "300", "10000", "200", "590"}, {true, false, false, true, false}, 1, 1,
     ""},
    {"labels_two_hundred_digits_small_plot", {"80", "1e200", "50", "8", "300", "0E+590", "590"}, kAll, 50, 25, ""},
    {"labels_hundred_digits_design_size", {"140", ".672974924E106", "50", "300", "10000", "200", "590"}, kAll, 462, 224,
     ""},
    {"many_tiny_grid_steps", {"2", "0.00000020E00000164", "050", "76", "10000", "200", "590"}, kAll, 462, 224, ""},
    {"most_curves_widest_range_negative_rk", {"2000", "100", "50", "5000", "10000", "200", "-0.001"}, kAll, 462, 224, ""},
    {"most_curves_positive_grid_large_rk", {"2000", "-1", "50", "5000", "10000", "200", "-1000"}, kAll, 462, 224, ""},
};

class FuzzFinding : public ::testing::TestWithParam<Finding> {};

TEST_P(FuzzFinding, EndsAsBefore) {
    testing::EnsureGuiApplication();
    const Finding& f = GetParam();
    testing::FakeEntryBoxes boxes;
    for (std::size_t i = 0; i < kAllEntries.size(); ++i) boxes.Set(kAllEntries[i], f.texts[i]);
    testing::FakeAxisLabels labels;
    RasterCanvas canvas(f.width, f.height);
    PlotState state;
    std::string error;
    try {
        platograph::Redraw(state, boxes, labels, canvas, f.overlays);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, f.error);
}

INSTANTIATE_TEST_SUITE_P(Redraw, FuzzFinding, ::testing::ValuesIn(kFindings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platograph
