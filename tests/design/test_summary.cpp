// SPDX-License-Identifier: GPL-3.0-or-later
// The stage summary text: its names, units and order, the six-digit number
// format, and the worked example at the window's defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "design/summary.h"

namespace platograph {
namespace {

struct FormatCase {
    double Value;
    const char* Text;
};

class SignificantTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(SignificantTest, SixSignificantDigits) {
    EXPECT_EQ(FormatSignificant(GetParam().Value), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignificantTest,
                         ::testing::Values(FormatCase{9.575321, "9.57532"}, FormatCase{-12.435349, "-12.4353"},
                                           FormatCase{200, "200"}, FormatCase{0.0, "0"}, FormatCase{-0.0, "0"},
                                           FormatCase{1234567, "1.23457e+06"}, FormatCase{0.000123456, "0.000123456"},
                                           FormatCase{1.1273e-7, "1.1273e-07"}, FormatCase{999999.5, "1e+06"},
                                           FormatCase{0.5586199, "0.55862"}));

TEST(Summary, NotFiniteIsAnError) {
    EXPECT_THROW(FormatSignificant(std::numeric_limits<double>::quiet_NaN()), StageError);
    EXPECT_THROW(FormatSignificant(-INFINITY), StageError);
}

// The window's defaults: B+ 200 V, Ra 10 k, Rk 590 ohm bypassed, no load,
// 1 V peak. Any change in these figures is a change of the designer's results.
const char* const kWorkedExample =
    "Iq 9.57532 mA\n"
    "Vp 104.247 V\n"
    "Vk 5.64944 V\n"
    "Vpk 98.5974 V\n"
    "Vgk -5.64944 V\n"
    "Pa 0.944101 W\n"
    "mu 14.7419 -\n"
    "gm 7.94774 mA/V\n"
    "rp 1854.85 ohm\n"
    "gain -12.4353 -\n"
    "gain_db 21.8931 dB\n"
    "zout 1564.63 ohm\n"
    "headroom 5.64944 Vpk\n"
    "swing 69.1984 Vpk\n"
    "hd2 0.55862 %\n"
    "hd3 0.0101079 %\n"
    "hd4 0.000287488 %\n"
    "hd5 1.1273e-05 %\n"
    "thd 0.558711 %\n"
    "max_out 15.6362 Vrms\n"
    "max_out_drive 1.77996 Vpk\n"
    "max_out_dbv 23.8826 dBV\n"
    "clip_pos 10.5502 Vpk\n"
    "clip_neg 5.64944 Vpk\n"
    "out_pos 64.4346 Vpk\n"
    "out_neg 73.9622 Vpk\n"
    "peak_vpk 110.889 V\n"
    "peak_ip 10.8322 mA\n"
    "peak_pa 0.944304 W\n"
    "vhk 5.64944 V\n"
    "limits none -\n";

TEST(Summary, WorkedExampleAtTheWindowDefaults) {
    EXPECT_EQ(FormatStageSummary(DesignStage(StageSettings{}, 1.0)), kWorkedExample);
}

}  // namespace
}  // namespace platograph
