# Installing like any Linux tool (cmake --install, the .deb made by cpack): the
# program, the modem simulator, the manual page, the service unit and the example
# on-call programs.
include(GNUInstallDirs)

install(TARGETS zadovazi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS $<TARGET_FILE:hayes-sim> DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/man/zadovazi.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/contrib/notify-desktop.sh ${CMAKE_SOURCE_DIR}/contrib/push-http.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The unit waits for READY=1 and has a watchdog only when the program can send them.
file(READ ${CMAKE_SOURCE_DIR}/contrib/zadovazi.service ZADOVAZI_UNIT)
if(NOT LIBSYSTEMD_FOUND)
  string(REPLACE "Type=notify" "Type=simple" ZADOVAZI_UNIT "${ZADOVAZI_UNIT}")
  string(REGEX REPLACE "NotifyAccess=main\n" "" ZADOVAZI_UNIT "${ZADOVAZI_UNIT}")
  string(REGEX REPLACE "WatchdogSec=[0-9]+\n" "" ZADOVAZI_UNIT "${ZADOVAZI_UNIT}")
endif()
string(REPLACE "/usr/bin/zadovazi" "@BINDIR@/zadovazi" ZADOVAZI_UNIT "${ZADOVAZI_UNIT}")
file(WRITE ${CMAKE_BINARY_DIR}/contrib/zadovazi.service.in "${ZADOVAZI_UNIT}")
# ExecStart names the program where this install puts it (the prefix is known only
# at install time: cmake --install --prefix, or /usr in the .deb).
install(CODE "
  file(READ \"${CMAKE_BINARY_DIR}/contrib/zadovazi.service.in\" unit)
  string(REPLACE \"@BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
  file(WRITE \"${CMAKE_BINARY_DIR}/contrib/zadovazi.service\" \"\${unit}\")
")
set(ZADOVAZI_UNIT_DIR lib/systemd/system CACHE STRING "Where the systemd unit is installed (below the prefix)")
install(FILES ${CMAKE_BINARY_DIR}/contrib/zadovazi.service DESTINATION ${ZADOVAZI_UNIT_DIR})
# The service's settings file is the administrator's to make (from the example), so
# that neither an install nor a removal ever touches /etc.
install(FILES ${CMAKE_SOURCE_DIR}/contrib/zadovazi.default DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zadovazi)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZADOVAZI developers <zadovazi@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "phone-call notifier: counts the rings on a modem line and pages you")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "curl, jq")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libnotify-bin, bsd-mailx")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
