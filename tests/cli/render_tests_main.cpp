// SPDX-License-Identifier: GPL-3.0-or-later
// The end-to-end tests of platograph-render: a home of their own, a GUI
// application on the offscreen platform (for reading the pictures back), then
// GoogleTest.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "support/guiapp.h"
#include "support/testhome.h"

int main(int argc, char** argv) {
    platograph::testing::UseOwnHome(argc > 0 ? argv[0] : nullptr);
    platograph::testing::PreferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
