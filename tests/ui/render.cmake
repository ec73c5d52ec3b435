# platograph-render is tested end to end by ui_tests, which runs the built program.
target_compile_definitions(ui_tests PRIVATE PLATOGRAPH_RENDER_EXE="$<TARGET_FILE:platograph-render>")
add_dependencies(ui_tests platograph-render)
# The worked example of the stage designer's document is what --stage prints.
target_compile_definitions(ui_tests PRIVATE PLATOGRAPH_DESIGNER_DOC="${PROJECT_SOURCE_DIR}/docs/designer.md")
