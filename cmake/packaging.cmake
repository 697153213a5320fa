# Installing and packaging: the manual page and the documents go where a
# console tool's go (the program itself is installed by the top level), and
# CPack builds a Debian package of them. The top level includes this file
# after the treskavine target; scripts/package-test.sh builds, installs,
# tries and removes the package.
include(GNUInstallDirs)

# The manual page, compressed as Debian keeps them; gzip -n leaves out the
# name and time stamp, so the same page always gives the same bytes.
find_program(TRESKAVINE_GZIP gzip)
set(treskavine_man_source ${PROJECT_SOURCE_DIR}/man/treskavine.1)
if(TRESKAVINE_GZIP)
  set(treskavine_man_page ${PROJECT_BINARY_DIR}/man/treskavine.1.gz)
  add_custom_command(
    OUTPUT ${treskavine_man_page}
    COMMAND ${CMAKE_COMMAND} -E copy ${treskavine_man_source} ${PROJECT_BINARY_DIR}/man/treskavine.1
    COMMAND ${TRESKAVINE_GZIP} -9 -n -f ${PROJECT_BINARY_DIR}/man/treskavine.1
    DEPENDS ${treskavine_man_source}
    VERBATIM)
  add_custom_target(treskavine_man_page ALL DEPENDS ${treskavine_man_page})
else()
  set(treskavine_man_page ${treskavine_man_source})
endif()
install(FILES ${treskavine_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The Debian package. Its version is the program's own, as --version prints
# it ("treskavine 2.3a"); scripts/package-test.sh checks that they agree.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME treskavine)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}a")
set(CPACK_PACKAGE_VENDOR "The TRESKAVINE developers")
set(CPACK_PACKAGE_CONTACT "TRESKAVINE maintainers <maintainers@users.noreply.c-seed-4cb5fcd2.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "rebuild the name file of a PAF 2.x database with only the names in use")
# One line of the package's long description per line here, as Debian
# wants them under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "PAF 2.x never drops a name that no record uses any more. treskavine builds
a new NAME2.DAT that holds only the names still used by INDIV2.DAT and
MARR2.DAT, rewrites every name pointer of those two files, and can
standardise place names on the way (county terms, state names and postal
codes, USA at place level four). The three files are replaced as one step,
through a journal, and the old ones are kept in a backup folder.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are those dpkg-shlibdeps finds for the program (libc,
# libstdc++, libgcc).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
