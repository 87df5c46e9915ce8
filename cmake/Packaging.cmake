# What `cmake --install` puts where, and the Debian package `cpack -G DEB` makes of it.
#
#   <prefix>/lib/selvora/Selvora           the program (started through the launcher)
#   <prefix>/bin/selvora                   the launcher: the program on the computer's data folder
#   <prefix>/bin/selvora-createdb, ...     the tools
#   <prefix>/share/applications, icons     the menu entry "Прием оплат" and its icon
#   /var/lib/selvora                       the data folder, made by the package for group selvora

set(SELVORA_DATA_DIR /var/lib/selvora)
set(SELVORA_GROUP selvora)
# Debian's place for a program's private files; not multiarch, so not CMAKE_INSTALL_LIBDIR.
set(SELVORA_PROGRAM_DIR lib/selvora)
set(SELVORA_BIN_DIR bin)
set(SELVORA_PACKAGE_PREFIX /usr)

install(TARGETS Selvora RUNTIME DESTINATION ${SELVORA_PROGRAM_DIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/packaging/selvora-share-folder DESTINATION ${SELVORA_PROGRAM_DIR})
install(TARGETS selvora-createdb RUNTIME DESTINATION ${SELVORA_BIN_DIR})
if(TARGET selvora-backup)
  install(TARGETS selvora-backup RUNTIME DESTINATION ${SELVORA_BIN_DIR})
endif()
install(TARGETS selvora-users RUNTIME DESTINATION ${SELVORA_BIN_DIR})

# The launcher finds the program relative to itself, so it works under any prefix.
file(RELATIVE_PATH SELVORA_PROGRAM_FROM_BINDIR /${SELVORA_BIN_DIR} /${SELVORA_PROGRAM_DIR})
configure_file(${CMAKE_SOURCE_DIR}/packaging/selvora.in ${CMAKE_BINARY_DIR}/packaging/selvora @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/selvora DESTINATION ${SELVORA_BIN_DIR})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/selvora.desktop DESTINATION share/applications)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/packaging/icons/hicolor DESTINATION share/icons)

# Maintainer scripts: the group and the data folder.
set(SELVORA_PROGRAM_PATH ${SELVORA_PACKAGE_PREFIX}/${SELVORA_PROGRAM_DIR})
foreach(script postinst postrm)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${script}.in ${CMAKE_BINARY_DIR}/packaging/${script}
                 @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                 GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME selvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Selvora)
set(CPACK_PACKAGE_CONTACT "Selvora developers <dev@selvora.ru>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "register of contract students and their payments")
set(CPACK_PACKAGE_DESCRIPTION "\
«Прием оплат» keeps an office's register of students studying under paid contracts and the \
payments received for each. The database is an embedded Firebird file in ${SELVORA_DATA_DIR}, \
shared by the members of group ${SELVORA_GROUP}, or a database on a Firebird server.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${SELVORA_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# The libraries linked (Qt 6, fbclient, libzip, libcurl, libsodium, libxlsxwriter) come from
# dpkg-shlibdeps; the engine is loaded by the client library at run time, so it is named here,
# with what the maintainer scripts run.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, acl, passwd")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/postinst
    ${CMAKE_BINARY_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
