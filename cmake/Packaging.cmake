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

configure_file(${packaging_dir}/platograph.metainfo.xml.in
               ${packaging_out}/${PLATOGRAPH_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_out}/${PLATOGRAPH_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Man pages: the version and date filled in, then compressed as Debian wants.
set(man_pages platograph.1 platograph-render.1)
set(man_archives)
foreach(page ${man_pages})
  configure_file(${packaging_dir}/man/${page} ${packaging_out}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${packaging_out}/man/${page}.gz
                     COMMAND gzip -9 -n -c ${packaging_out}/man/${page} > ${packaging_out}/man/${page}.gz
                     DEPENDS ${packaging_out}/man/${page}
                     COMMENT "Compressing man page ${page}"
                     VERBATIM)
  list(APPEND man_archives ${packaging_out}/man/${page}.gz)
endforeach()
add_custom_target(platograph-man ALL DEPENDS ${man_archives})
install(FILES ${man_archives} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${packaging_dir}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/platograph)

# The Debian package: platograph_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME platograph)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR HalvoRex)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plate curves of the 6H30 triode")
set(CPACK_PACKAGE_DESCRIPTION
    "Platograph draws the plate characteristics of the 6H30 double triode from an\n"
    "empirical model of the tube: the family of plate curves, the load line of a\n"
    "plate resistor from the supply voltage, the cathode bias line, the tube's\n"
    "voltage, current and dissipation limits, and a live readout of Vp, Vg, Ip,\n"
    "P, mu, gm and rp under the mouse pointer. The plot can be saved as an 8-bit\n"
    "BMP picture.\n"
    "\n"
    "platograph-render draws the same plot without a screen and writes the\n"
    "picture, the bare plot and cursor readouts from the command line.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(PLATOGRAPH_MAINTAINER "HalvoRex <platograph@halvorex.com>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${PLATOGRAPH_MAINTAINER}")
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
