// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests run inside one QApplication on the offscreen platform.
#include <QApplication>
#include <gtest/gtest.h>

#include "support/guiapp.h"
#include "support/testhome.h"

int main(int argc, char** argv) {
    platograph::testing::UseOwnHome(argc > 0 ? argv[0] : nullptr);
    platograph::testing::PreferOffscreenPlatform();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
