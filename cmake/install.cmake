# Installation and the Debian package.
#
#   cmake --install build --prefix P   the programs in P/bin, the manual pages
#                                      (gzipped) in P/share/man/man1, the
#                                      documents (the README and the guide
#                                      among them) in P/share/doc/plaxel
#   cpack -G DEB (make package)        build/plaxel_VERSION_ARCH.deb, the same
#                                      files under /usr
#
# The version is that of project() in CMakeLists.txt.
include(GNUInstallDirs)

# A package's directories are world-readable, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS plaxel plaxel-db plaxel-sample RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Linked as Debian links its programs: the relocations read-only once loaded.
foreach(program plaxel plaxel-db plaxel-sample)
  target_link_options(${program} PRIVATE -Wl,-z,relro -Wl,-z,now)
endforeach()

# Files compressed at build time, as Debian ships them.
find_program(PLAXEL_GZIP gzip REQUIRED)
set(PLAXEL_GZIPPED)
function(plaxel_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${PLAXEL_GZIP} -DIN=${source} -DOUT=${output}
            -P ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/cmake/gzip_file.cmake
    VERBATIM)
  set(PLAXEL_GZIPPED ${PLAXEL_GZIPPED} ${output} PARENT_SCOPE)
endfunction()

set(PLAXEL_MANUAL_PAGES
    ${CMAKE_SOURCE_DIR}/man/plaxel.1 ${CMAKE_SOURCE_DIR}/man/plaxel-db.1
    ${CMAKE_SOURCE_DIR}/man/plaxel-sample.1)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/man ${CMAKE_BINARY_DIR}/doc)
foreach(page ${PLAXEL_MANUAL_PAGES})
  get_filename_component(name ${page} NAME)
  plaxel_gzip(${page} ${CMAKE_BINARY_DIR}/man/${name}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# Documents above 4 kB are compressed, the copyright file never.
plaxel_gzip(${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/doc/README.md.gz)
plaxel_gzip(${CMAKE_SOURCE_DIR}/docs/guide.md ${CMAKE_BINARY_DIR}/doc/guide.md.gz)
plaxel_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/README.md.gz ${CMAKE_BINARY_DIR}/doc/guide.md.gz
              ${CMAKE_BINARY_DIR}/doc/changelog.gz
              ${CMAKE_SOURCE_DIR}/packaging/copyright
              ${CMAKE_SOURCE_DIR}/data/LICENSE-gedcom-samples.txt
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(plaxel_install_files ALL DEPENDS ${PLAXEL_GZIPPED})

# The changelog's newest entry names the release it describes; a release
# number raised without an entry is a package that lies about its history.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog PLAXEL_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT PLAXEL_CHANGELOG_TOP MATCHES "^plaxel \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog does not begin with an entry for ${PROJECT_VERSION}: "
                  "add one before making a package")
endif()

set(PLAXEL_MAINTAINER "plaxel developers <plaxel@example.org>"
    CACHE STRING "Name and mail address of the package's maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plaxel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT ${PLAXEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${PLAXEL_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# plaxel-db survey reads ISO 3166 from iso-codes' JSON at run time; the
# libraries found by shlibdeps are added to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "iso-codes")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repair the place names of PAF 2.x genealogy databases")
set(CPACK_PACKAGE_DESCRIPTION
    "plaxel mends the places of a PAF 2.x database in its own files INDIV2.DAT,
MARR2.DAT and NAME2.DAT: it moves words between the four place levels (and
may rename them on the way), and inserts missing county names. It is a
dialogue in a text terminal of 80 columns and 25 rows. Only the place levels
of the records change; every other byte is written back as it was read.
.
plaxel-db lists, checks and compares databases, makes the same repairs from
the command line (with dry runs) and takes recorded repairs back, and
plaxel-sample writes a sample database to try the repairs on.")
include(CPack)
