# The distribution's hardening flags for the optimised builds, as Debian's
# `DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags` gives them (Debian
# 12): fortified C library calls, the stack protector, format checks, a
# position-independent executable, and the relocations made read-only at
# start (relro with immediate binding). Off for the sanitizer and fuzz builds,
# whose instrumentation does the checking there.
option(PLATOGRAPH_HARDEN "Build with the distribution's hardening flags" ON)
if(PLATOGRAPH_HARDEN AND NOT PLATOGRAPH_SANITIZE AND NOT PLATOGRAPH_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security
                      # _FORTIFY_SOURCE needs the optimiser.
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
