# SPDX-License-Identifier: GPL-3.0-or-later
# A table of files found at build time: the circuits of the designer
# (src/design/circuit_<name>.cpp) and the readers of tracer files
# (src/measure/reader_<name>.cpp) are each one file, and no list names them.
#
#   platograph_file_table(VARIABLE PREFIX MACRO INCLUDE)
#
# finds the files <PREFIX><name>.cpp beside the calling CMakeLists.txt (<name>
# lower-case letters and digits, else a configure error), sets VARIABLE to
# them, sorted, for the library's sources, and writes the file INCLUDE (under
# the binary folder's generated/) with one line MACRO(<name>) per file, in the
# same order. The file is rewritten only when its text changes, and a file
# added or removed makes the build configure again.
function(platograph_file_table variable prefix macro include)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${prefix}*.cpp)
  list(SORT files)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(text "// Made by ${here}/CMakeLists.txt from the files ${prefix}*.cpp.\n")
  foreach(file IN LISTS files)
    get_filename_component(stem ${file} NAME_WE)
    string(LENGTH ${prefix} skip)
    string(SUBSTRING ${stem} ${skip} -1 name)
    if(NOT name MATCHES "^[a-z0-9]+$")
      message(FATAL_ERROR "${file}: such a file is named ${prefix}<lower-case letters and digits>.cpp")
    endif()
    string(APPEND text "${macro}(${name})\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/${include} CONTENT "${text}")
  set(${variable} ${files} PARENT_SCOPE)
endfunction()
