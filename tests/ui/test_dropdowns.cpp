// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dropdowns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace platograph {
namespace {

using Items = std::vector<std::string>;

// Checks the resistor decade itself first, then the length and sample texts of each drop-down
// list, and last that Ra and Rk carry the decade's changes at their scales. E192 has 193 and 806
// and goes from 246 straight to 249; here 193 is absent, 805 stands in place of 806, and 245
// follows 246.
TEST(ResistorDecade, HoldsTheThreeChangesOfTheE192Series) {
    const auto& d = ResistorDecade();
    EXPECT_EQ(d.front(), 100);
    EXPECT_EQ(d.back(), 988);
    EXPECT_EQ(std::count(d.begin(), d.end(), 193), 0);
    EXPECT_EQ(std::count(d.begin(), d.end(), 806), 0);
    const auto at243 = std::find(d.begin(), d.end(), 243) - d.begin();
    // Without a 243, find gives end and the index equals the size, so this stops the test before
    // it reads past the decade.
    ASSERT_LT(at243 + 3, static_cast<long>(d.size()));
    EXPECT_EQ(d[at243 + 1], 246);
    EXPECT_EQ(d[at243 + 2], 245);
    EXPECT_EQ(d[at243 + 3], 249);
    const auto at796 = std::find(d.begin(), d.end(), 796) - d.begin();
    EXPECT_EQ(d[at796 + 1], 805);
    EXPECT_EQ(d[at796 + 2], 816);
    // Apart from 245 the decade ascends.
    for (std::size_t i = 1; i < d.size(); ++i)
        if (d[i] != 245) {
            // 245 is excused only as the right-hand value: 245 < 249 is still checked.
            EXPECT_LT(d[i - 1], d[i]) << "at " << i;
        }
}

struct ListCase {
    const char* name;
    Items (*make)();
    std::size_t count;
    // Must not be empty, and its last entry must be the list's last item, because the test
    // compares it with items.back().
    std::vector<std::pair<std::size_t, std::string>> samples;  // index, text
};

class DropDownList : public ::testing::TestWithParam<ListCase> {};

TEST_P(DropDownList, HasItsCountAndItems) {
    const ListCase& c = GetParam();
    const Items items = c.make();
    ASSERT_EQ(items.size(), c.count);
    for (const auto& [index, text] : c.samples) EXPECT_EQ(items.at(index), text) << "item " << index;
    EXPECT_EQ(items.back(), c.samples.back().second);
}

// Ra is four decades of 192 and a final 1000000: 4 * 192 + 1 = 769. Rk is "0", two whole decades
// and the 135 items from 1000 to 4990: 1 + 192 + 192 + 135 = 520.
const std::vector<ListCase> kLists = {
    {"EndI", EndIItems, 28, {{0, "5"}, {19, "100"}, {20, "150"}, {27, "500"}}},
    {"StepV", StepVItems, 34, {{0, "1"}, {9, "10"}, {10, "12"}, {23, "100"}, {33, "700"}}},
    {"GridLines", GridLinesItems, 20, {{0, "1"}, {19, "20"}}},
    {"EndV", EndVItems, 30, {{0, "50"}, {19, "1000"}, {20, "1100"}, {29, "2000"}}},
    {"Ra", RaItems, 769,
     {{0, "100"}, {191, "988"}, {192, "1000"}, {384, "10000"}, {576, "100000"}, {767, "988000"},
      {768, "1000000"}}},
    {"Rk", RkItems, 520,
     {{0, "0"}, {1, "10"}, {2, "10.1"}, {9, "11"}, {192, "98.8"}, {193, "100"}, {384, "988"},
      {385, "1000"}, {519, "4990"}}},
};

INSTANTIATE_TEST_SUITE_P(Boxes, DropDownList, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DropDownList, RaAndRkCarryTheDecadeChangesInEveryScale) {
    const Items ra = RaItems();
    const Items rk = RkItems();
    auto has = [](const Items& items, const char* text) {
        return std::find(items.begin(), items.end(), text) != items.end();
    };
    for (const char* missing : {"193", "1930", "19300", "193000", "806", "8060"})
        EXPECT_FALSE(has(ra, missing)) << missing;
    // 8060 is not asked for here, since Rk ends at 4990.
    for (const char* missing : {"19.3", "193", "1930", "80.6", "806"}) EXPECT_FALSE(has(rk, missing)) << missing;
    EXPECT_TRUE(has(rk, "80.5"));
    EXPECT_TRUE(has(ra, "805000"));
    const auto at = std::find(rk.begin(), rk.end(), "24.6") - rk.begin();
    EXPECT_EQ(rk[at + 1], "24.5");
    EXPECT_EQ(rk[at + 2], "24.9");
}

}  // namespace
}  // namespace platograph
