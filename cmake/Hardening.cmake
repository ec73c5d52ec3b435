# SPDX-License-Identifier: GPL-3.0-or-later
# The distribution's hardening flags for the optimised builds, as Debian's
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives them (Debian
# 12): fortified C library calls, the stack protector, stack-clash protection,
# control-flow protection (Intel CET: indirect-branch tracking and shadow-stack
# markings, where the compiler supports it for the target), format checks, a
# position-independent executable, and the relocations made read-only at
# start (relro with immediate binding). `hardening-check` (Debian package
# devscripts) passes the installed programs with no option. Off for the
# sanitizer and fuzz builds, whose instrumentation does the checking there.
include(CheckCXXCompilerFlag)
option(PLATOGRAPH_HARDEN "Build with the distribution's hardening flags" ON)
if(PLATOGRAPH_HARDEN AND NOT PLATOGRAPH_SANITIZE AND NOT PLATOGRAPH_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                      # _FORTIFY_SOURCE needs the optimiser.
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  # Each where the compiler takes it for this target (-fcf-protection is x86 only).
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "PLATOGRAPH_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      add_compile_options(${flag})
    endif()
  endforeach()
  # The linker marks a program IBT and SHSTK compatible only when every object
  # it links is marked, and Debian 12's C start-up files (Scrt1.o, crti.o,
  # crtn.o) carry no marks although their few instructions need none; so the
  # link states the marks that our own code, all built with -fcf-protection,
  # earns.
  if(PLATOGRAPH_HAS_fcf_protection)
    include(CheckLinkerFlag)
    check_linker_flag(CXX "-Wl,-z,ibt,-z,shstk" PLATOGRAPH_LINKER_HAS_cet_marks)
    if(PLATOGRAPH_LINKER_HAS_cet_marks)
      add_link_options(-Wl,-z,ibt -Wl,-z,shstk)
    endif()
  endif()
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
