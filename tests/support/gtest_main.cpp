// SPDX-License-Identifier: GPL-3.0-or-later
// The main() of every test program but the widget tests' (tests/ui/main.cpp):
// its own home first, then GoogleTest.
#include <gtest/gtest.h>

#include "support/testhome.h"

int main(int argc, char** argv) {
    platograph::testing::UseOwnHome(argc > 0 ? argv[0] : nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
