# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers: a build speed-up only. GoogleTest's header and Qt's
# headers take seconds to parse in every source that includes them; a target
# precompiles them once and each of its sources loads the result instead.
#
# A precompiled header is given to a source only where the source would see
# every one of its headers without it: the source includes the header itself,
# or one of the project's headers that it includes does. A source that lacks
# one is compiled without the precompiled header, so a missing #include fails
# to compile with the precompiled headers as without them (PLATOGRAPH_PCH=OFF
# builds the same sources, only slower).
option(PLATOGRAPH_PCH "Precompile GoogleTest's and Qt's headers for the targets that include them" ON)

# platograph_pch(<target> [FROM <other target>] <header>...), in the folder
# that made the target; each header as a source writes it, e.g.
# <gtest/gtest.h>. With FROM, the target uses the precompiled headers of the
# other target (made earlier, with the same headers, the same flags and the
# same position independence (Qt makes the programs that link it -fPIC, the
# others are -fPIE) and no macro the target lacks) instead of making its own,
# so the test programs share three
# precompiled GoogleTests. A mismatch is a warning with GCC (-Winvalid-pch)
# and an error with clang.
function(platograph_pch target)
  if(NOT PLATOGRAPH_PCH)
    return()
  endif()
  set(from "")
  if(ARGV1 STREQUAL "FROM")
    set(from ${ARGV2})
    list(REMOVE_AT ARGN 0 1)
  endif()
  get_target_property(sources ${target} SOURCES)
  set(given 0)
  foreach(source IN LISTS sources)
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE path)
    file(STRINGS ${path} lines REGEX "^#include ")
    # The project's headers it includes, one level down, found beside it, under
    # src/ or under tests/.
    set(seen "${lines}")
    cmake_path(GET path PARENT_PATH here)
    foreach(line IN LISTS lines)
      if(line MATCHES "^#include \"([^\"]+)\"")
        foreach(base ${here} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
          if(EXISTS ${base}/${CMAKE_MATCH_1})
            file(STRINGS ${base}/${CMAKE_MATCH_1} inner REGEX "^#include <")
            list(APPEND seen ${inner})
            break()
          endif()
        endforeach()
      endif()
    endforeach()
    set(covered TRUE)
    foreach(header IN LISTS ARGN)
      string(FIND "${seen}" "#include ${header}" at)
      if(at EQUAL -1)
        set(covered FALSE)
        break()
      endif()
    endforeach()
    if(covered)
      math(EXPR given "${given} + 1")
    else()
      set_source_files_properties(${path} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
  message(VERBOSE "Precompiled headers of ${target}: ${given} of its sources")
  if(given GREATER 0 AND from)
    target_precompile_headers(${target} REUSE_FROM ${from})
  elseif(given GREATER 0)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
