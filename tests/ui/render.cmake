# platograph-render is tested end to end by ui_tests, which runs the built program.
target_compile_definitions(ui_tests PRIVATE PLATOGRAPH_RENDER_EXE="$<TARGET_FILE:platograph-render>")
add_dependencies(ui_tests platograph-render)
# The README's worked example of the stage designer is what --stage prints.
target_compile_definitions(ui_tests PRIVATE PLATOGRAPH_README="${PROJECT_SOURCE_DIR}/README.md")
