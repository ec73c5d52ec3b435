// SPDX-License-Identifier: GPL-3.0-or-later
// Texts of the sixteen axis labels.
#pragma once

#include <array>
#include <string>

namespace platograph {

// Texts of Lbl1V..Lbl10V (index k-1 holds Lbl{k}V) for a voltage-axis end in volts.
std::array<std::string, 10> VoltageLabelTexts(double endV);
// Texts of Lbl1I..Lbl5I (index k-1 holds Lbl{k}I) for a current-axis end in mA.
std::array<std::string, 5> CurrentLabelTexts(double endImA);

}  // namespace platograph
