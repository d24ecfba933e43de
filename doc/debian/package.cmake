# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (ZZ_DEBIAN_LAYOUT): what Debian's policy asks beyond the plain install
# (a compressed manual, the copyright file instead of the licence text, the changelog), the
# xboard plugin entry with its logo, so that GUIs list the program, and the package itself.
find_program(ZZ_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/zeruzariz.6.gz
  COMMAND ${ZZ_GZIP} -9nc ${CMAKE_BINARY_DIR}/zeruzariz.6 > ${CMAKE_BINARY_DIR}/zeruzariz.6.gz
  DEPENDS ${CMAKE_BINARY_DIR}/zeruzariz.6)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.Debian.gz
  COMMAND ${ZZ_GZIP} -9nc ${CMAKE_SOURCE_DIR}/doc/debian/changelog
          > ${CMAKE_BINARY_DIR}/changelog.Debian.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/debian/changelog)
add_custom_target(debian_docs ALL
  DEPENDS ${CMAKE_BINARY_DIR}/zeruzariz.6.gz ${CMAKE_BINARY_DIR}/changelog.Debian.gz)

install(FILES ${CMAKE_BINARY_DIR}/zeruzariz.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/doc/debian/copyright ${CMAKE_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/zeruzariz.eng
        DESTINATION ${CMAKE_INSTALL_DATADIR}/plugins/xboard)
install(FILES ${CMAKE_SOURCE_DIR}/doc/zeruzariz.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/plugins/logos)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeruzariz)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "VESK Chess team <vesk-chess@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chess program for a text terminal, xboard and UCI engine")
# The long description below the summary; CPack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "VESK Chess plays chess at the console: type moves in standard algebraic or\n"
    "coordinate notation and the computer answers. It keeps opening books (one of\n"
    "which learns from results and can be built from your own games), saves and\n"
    "loads games as PGN and positions as EPD, and solves EPD test suites.\n"
    "\n"
    "Started with --xboard it serves xboard GUIs, with --uci any UCI GUI.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links, worked out from the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xboard | pychess")
include(CPack)
