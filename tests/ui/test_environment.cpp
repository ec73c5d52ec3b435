// SPDX-License-Identifier: GPL-3.0-or-later
// Qt scale settings the window program cannot work with are dropped before
// the application starts; usable ones stay.
#include <gtest/gtest.h>

#include <QByteArray>
#include <string>

#include "ui/environment.h"

namespace platograph {
namespace {

// Gives DropUnusableScaleSettings one environment value at a time and checks whether the variable
// survives. The environment belongs to the whole process, so the test saves the three variables
// first, clears them before each case and puts them back at the end.
struct Setting {
    const char* name;
    const char* value;
    bool kept;
};

TEST(EnvironmentTest, UnusableScaleSettingsAreDroppedAndUsableOnesKept) {
    // One zero factor costs the whole list, as in "1;0", while the empty part after "2;" does no
    // harm.
    const Setting cases[] = {
        {"QT_SCALE_FACTOR", "0", false},      {"QT_SCALE_FACTOR", "-1", false},
        {"QT_SCALE_FACTOR", "nan", false},    {"QT_SCALE_FACTOR", "inf", false},
        {"QT_SCALE_FACTOR", "2x", false},     {"QT_SCALE_FACTOR", "1e-9", false},
        {"QT_SCALE_FACTOR", "1.5", true},     {"QT_SCALE_FACTOR", " 2 ", true},
        {"QT_SCREEN_SCALE_FACTORS", "1;0", false}, {"QT_SCREEN_SCALE_FACTORS", "VGA1=0;HDMI=2", false},
        {"QT_SCREEN_SCALE_FACTORS", "VGA1=1.25;HDMI=2", true}, {"QT_SCREEN_SCALE_FACTORS", "2;", true},
        {"QT_FONT_DPI", "0", false},          {"QT_FONT_DPI", "-96", false},
        {"QT_FONT_DPI", "96", true},          {"QT_FONT_DPI", "144", true},
    };
    const char* names[] = {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"};
    QByteArray saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
        // qgetenv gives an empty array for an unset variable and for an empty one alike; this flag
        // lets the restore tell them apart.
        wasSet[i] = qEnvironmentVariableIsSet(names[i]);
        saved[i] = qgetenv(names[i]);
    }
    for (const Setting& c : cases) {
        for (const char* name : names) qunsetenv(name);
        qputenv(c.name, c.value);
        // In the other variables' cases a usable 120 stands beside the tested value and must come
        // through unchanged.
        qputenv("QT_FONT_DPI", std::string(c.name) == "QT_FONT_DPI" ? c.value : "120");
        DropUnusableScaleSettings();
        EXPECT_EQ(qEnvironmentVariableIsSet(c.name), c.kept) << c.name << "=" << c.value;
        if (c.kept) {
            // A kept value is not rewritten: " 2 " still has its spaces.
            EXPECT_EQ(qgetenv(c.name), QByteArray(c.value));
        }
        if (std::string(c.name) != "QT_FONT_DPI") {
            EXPECT_EQ(qgetenv("QT_FONT_DPI"), "120");
        }
    }
    for (int i = 0; i < 3; ++i) {
        if (wasSet[i])
            qputenv(names[i], saved[i]);
        else
            qunsetenv(names[i]);
    }
}

}  // namespace
}  // namespace platograph
