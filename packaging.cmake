# Installing like any Linux tool (cmake --install; the Debian package in debian/
# is built on top of it): the program, the modem simulator, their manual pages, the
# service unit and the example on-call programs and defaults file.
include(GNUInstallDirs)

install(TARGETS zadovazi hayes-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/man/zadovazi.1 ${CMAKE_SOURCE_DIR}/man/hayes-sim.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/contrib/notify-desktop.sh ${CMAKE_SOURCE_DIR}/contrib/push-http.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The service's defaults file is the administrator's to make (from the example), so
# that neither an install nor a removal ever touches it.
install(FILES ${CMAKE_SOURCE_DIR}/contrib/zadovazi.default DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The unit's ExecStart names the program where this install puts it (the prefix is
# known only at install time: cmake --install --prefix, or /usr in the package).
file(READ ${CMAKE_SOURCE_DIR}/contrib/zadovazi.service ZADOVAZI_UNIT_TEXT)
string(REPLACE "/usr/bin/zadovazi" "@BINDIR@/zadovazi" ZADOVAZI_UNIT_TEXT "${ZADOVAZI_UNIT_TEXT}")
file(WRITE ${CMAKE_BINARY_DIR}/contrib/zadovazi.service.in "${ZADOVAZI_UNIT_TEXT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/contrib/zadovazi.service)
install(CODE "
  file(READ \"${CMAKE_BINARY_DIR}/contrib/zadovazi.service.in\" unit)
  string(REPLACE \"@BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
  file(WRITE \"${CMAKE_BINARY_DIR}/contrib/zadovazi.service\" \"\${unit}\")
")
# Below the prefix unless absolute (the Debian package puts it in /lib/systemd/system,
# where its tools look for units).
set(ZADOVAZI_UNIT_DIR lib/systemd/system CACHE STRING "Where the systemd unit is installed (below the prefix unless absolute)")
install(FILES ${CMAKE_BINARY_DIR}/contrib/zadovazi.service DESTINATION ${ZADOVAZI_UNIT_DIR})
