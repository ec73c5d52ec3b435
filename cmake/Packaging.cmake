# SPDX-License-Identifier: GPL-3.0-or-later
# Installed beside the programs, the desktop entry and the icon (src/ui): the
# AppStream metainfo, a man page for each program and the copyright notice;
# and the Debian package that `cpack -G DEB` makes from all of it
# (scripts/package.sh builds and checks it). Test and benchmark programs have
# no install rule and so never reach the package.
include(GNUInstallDirs)

# The day this version was released, for the metainfo's release entry and the
# man pages' footers. Set it together with project(VERSION).
set(PLATOGRAPH_RELEASE_DATE "2026-12-17")

# The AppStream id, also the metainfo's file name.
set(PLATOGRAPH_APPSTREAM_ID "com.halvorex.platograph")

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

# The design file's type (.p6d) for the desktop; the desktop entry names it
# in MimeType. Debian's shared-mime-info trigger updates the database.
install(FILES ${packaging_dir}/platograph-design.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME platograph.xml)

configure_file(${packaging_dir}/platograph.metainfo.xml.in
               ${packaging_out}/${PLATOGRAPH_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${PLATOGRAPH_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages: the version and date filled in; platograph-render's options are
# made from its option table by the build's tool platograph-manpage
# (src/cli/manpage.*), in place of the template's marker line, as --help and
# the bash completion are; then compressed as Debian wants.
add_executable(platograph-manpage ${PROJECT_SOURCE_DIR}/src/cli/manpage_main.cpp)
target_link_libraries(platograph-manpage PRIVATE platograph_cli)
configure_file(${packaging_dir}/man/platograph.1 ${packaging_out}/man/platograph.1 @ONLY)
configure_file(${packaging_dir}/man/platograph-render.1.in ${packaging_out}/man/platograph-render.1.in @ONLY)
add_custom_command(OUTPUT ${packaging_out}/man/platograph-render.1
                   COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                           $<TARGET_FILE:platograph-manpage> ${packaging_out}/man/platograph-render.1.in
                           ${packaging_out}/man/platograph-render.1
                   DEPENDS platograph-manpage ${packaging_out}/man/platograph-render.1.in
                   COMMENT "The man page of platograph-render, its options from the option table"
                   VERBATIM)
set(man_archives)
foreach(page platograph.1 platograph-render.1)
  add_custom_command(OUTPUT ${packaging_out}/man/${page}.gz
                     COMMAND gzip -9 -n -c ${packaging_out}/man/${page} > ${packaging_out}/man/${page}.gz
                     DEPENDS ${packaging_out}/man/${page}
                     COMMENT "Compressing man page ${page}"
                     VERBATIM)
  list(APPEND man_archives ${packaging_out}/man/${page}.gz)
endforeach()
add_custom_target(platograph-man ALL DEPENDS ${man_archives})
install(FILES ${man_archives} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The installed programs without the .comment section (the compiler's and the
# C library's version strings, which lintian reports): removed after the
# install rule of each program has copied (and, for a package, stripped) it.
install(CODE "set(platograph_objcopy \"${CMAKE_OBJCOPY}\")")
install(CODE [[
  foreach(program platograph platograph-render)
    set(installed "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/${program}")
    execute_process(COMMAND "${platograph_objcopy}" --remove-section=.comment "${installed}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "objcopy --remove-section=.comment ${installed} failed")
    endif()
  endforeach()
]])

# The copyright notice and, as Debian wants of a package of its own making, a
# changelog; its date in the form of RFC 2822 ("Thu, 17 Dec 2026 00:00:00 +0000").
string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" date_ok "${PLATOGRAPH_RELEASE_DATE}")
if(NOT date_ok)
  message(FATAL_ERROR "PLATOGRAPH_RELEASE_DATE '${PLATOGRAPH_RELEASE_DATE}' is not YYYY-MM-DD")
endif()
math(EXPR year "${CMAKE_MATCH_1}")
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
# Zeller's congruence, with January and February as months 13 and 14 of the year before.
set(y ${year})
set(m ${month})
if(m LESS 3)
  math(EXPR m "${m} + 12")
  math(EXPR y "${y} - 1")
endif()
math(EXPR weekday "(${day} + (13 * (${m} + 1)) / 5 + ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400) % 7")
set(weekdays Sat Sun Mon Tue Wed Thu Fri)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekdays ${weekday} weekday_name)
math(EXPR month_index "${month} - 1")
list(GET months ${month_index} month_name)
set(PLATOGRAPH_RELEASE_DATE_RFC2822
    "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 00:00:00 +0000")

install(FILES ${packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/platograph)

# The Debian package: platograph_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME platograph)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR HalvoRex)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plate curves of the 6H30 triode")
# One bracket argument, so that the text stays one string: set() with several
# quoted lines made a CMake list, whose separators had to be removed again
# with every ';' of the text itself.
set(CPACK_PACKAGE_DESCRIPTION [[
Platograph draws the plate characteristics of the 6H30 double triode from an
empirical model of the tube: the family of plate curves, the load line of a
plate resistor from the supply voltage, the cathode bias line, the tube's
voltage, current and dissipation limits, and a live readout of Vp, Vg, Ip,
P, mu, gm and rp under the mouse pointer. The plot is saved as an 8-bit BMP
picture, exported as a PNG, SVG or PDF picture with a caption, as curve data
in CSV and as a SPICE model for ngspice or LTspice, and printed.

A stage designer works out four circuits on the plot (common cathode with a
plate resistor or a choke, cathode follower, SRPP and mu-follower):
operating point, gain, output impedance, headroom and distortion, the clean
output at a THD limit with every limit over the swing, and the response at
every frequency (Bode plot, Miller input capacitance, supply rejection,
noise), checked against ngspice. A whole design is kept in a design file
(.p6d). Curve tracers' files (uTracer, two laboratory supplies, CSV
or TSV) are drawn over the curves; the model is fitted to a measured sample
and the fitted tube used everywhere and kept in a JSON tube file; two
samples are matched at an operating point.

platograph-render draws the same plot without a window and writes every
export, cursor readouts, the stage designer's figures, fits, matches and
design files from the command line; bash completion included.]])
set(PLATOGRAPH_MAINTAINER "HalvoRex <platograph@halvorex.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${PLATOGRAPH_MAINTAINER}")

configure_file(${packaging_dir}/changelog.in ${packaging_out}/changelog @ONLY)
add_custom_command(OUTPUT ${packaging_out}/changelog.gz
                   COMMAND gzip -9 -n -c ${packaging_out}/changelog > ${packaging_out}/changelog.gz
                   DEPENDS ${packaging_out}/changelog
                   COMMENT "Compressing the changelog"
                   VERBATIM)
add_custom_target(platograph-changelog ALL DEPENDS ${packaging_out}/changelog.gz)
install(FILES ${packaging_out}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/platograph)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PLATOGRAPH_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.halvorex.com")
# The Qt and C++ libraries come from dpkg-shlibdeps (Debian's dpkg-dev); the
# fonts are loaded by name at run time, so no library points at them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
