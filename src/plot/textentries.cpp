// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot/textentries.h"

#include <stdexcept>

namespace platograph {

namespace {

std::size_t LabelIndex(const char* axis, int k, int last) {
    // Checked before the cast, so a zero or negative k cannot wrap to a huge index. With last =
    // 10, k = 10 gives slot 9 and k = 11 throws.
    if (k < 1 || k > last) throw std::out_of_range(std::string(axis) + " axis label " + std::to_string(k) + " does not exist");
    return static_cast<std::size_t>(k - 1);
}

}  // namespace

void AxisLabelTexts::SetVoltageLabel(int k, const std::string& text) { voltage[LabelIndex("voltage", k, 10)] = text; }

void AxisLabelTexts::SetCurrentLabel(int k, const std::string& text) { current[LabelIndex("current", k, 5)] = text; }

// Called only for its throw, so bad label numbers fail as in AxisLabelTexts.
void DiscardingLabels::SetVoltageLabel(int k, const std::string&) { LabelIndex("voltage", k, 10); }

void DiscardingLabels::SetCurrentLabel(int k, const std::string&) { LabelIndex("current", k, 5); }

}  // namespace platograph
