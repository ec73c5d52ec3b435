# SPDX-License-Identifier: GPL-3.0-or-later
# platograph-render end to end: render_tests runs the built program as a user
# would (test_render.cpp, test_render_faults.cpp), with no display.
add_executable(render_tests render_tests_main.cpp test_render.cpp test_render_faults.cpp)
target_link_libraries(render_tests PRIVATE platograph_test_support platograph_test_home Qt6::Gui GTest::gtest)
target_compile_definitions(render_tests PRIVATE PLATOGRAPH_RENDER_EXE="$<TARGET_FILE:platograph-render>"
                           MEASURE_FIXTURES="${PROJECT_SOURCE_DIR}/tests/measure/fixtures")
add_dependencies(render_tests platograph-render)
# The worked example of the stage designer's document is what --stage prints.
target_compile_definitions(render_tests PRIVATE PLATOGRAPH_DESIGNER_DOC="${PROJECT_SOURCE_DIR}/docs/designer.md")
platograph_gtest(render_tests)
