# Installing like any Linux tool (cmake --install; the Debian package in debian/
# is built on top of it): the program, the modem simulator, their manual pages, the
# service units and the example on-call programs, udev rule and defaults file.
include(GNUInstallDirs)

install(TARGETS zadovazi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The simulator is built as tools/hayes-sim (the tests run it by that name) and
# installed under a name that says whose it is.
install(PROGRAMS $<TARGET_FILE:hayes-sim> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME zadovazi-hayes-sim)
install(FILES ${CMAKE_SOURCE_DIR}/man/zadovazi.1 ${CMAKE_SOURCE_DIR}/man/zadovazi-hayes-sim.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/contrib/notify-desktop.sh ${CMAKE_SOURCE_DIR}/contrib/push-http.sh
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# The service's defaults file and the udev rule are the administrator's to make
# (from the examples), so that neither an install nor a removal ever touches them.
install(FILES ${CMAKE_SOURCE_DIR}/contrib/zadovazi.default ${CMAKE_SOURCE_DIR}/contrib/60-zadovazi.rules
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The units' ExecStart names the program where this install puts it (the prefix is
# known only at install time: cmake --install --prefix, or /usr in the package).
# Below the prefix unless absolute (the Debian package puts them in
# /lib/systemd/system, where its tools look for units).
set(ZADOVAZI_UNIT_DIR lib/systemd/system CACHE STRING "Where the systemd units are installed (below the prefix unless absolute)")
foreach(unit zadovazi.service zadovazi@.service zadovazi-purge.service zadovazi-purge.timer zadovazi-purge@.service
             zadovazi-purge@.timer)
  file(READ ${CMAKE_SOURCE_DIR}/contrib/${unit} ZADOVAZI_UNIT_TEXT)
  string(REPLACE "/usr/bin/zadovazi" "@BINDIR@/zadovazi" ZADOVAZI_UNIT_TEXT "${ZADOVAZI_UNIT_TEXT}")
  file(WRITE ${CMAKE_BINARY_DIR}/contrib/${unit}.in "${ZADOVAZI_UNIT_TEXT}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/contrib/${unit})
  install(CODE "
    file(READ \"${CMAKE_BINARY_DIR}/contrib/${unit}.in\" unit)
    string(REPLACE \"@BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
    file(WRITE \"${CMAKE_BINARY_DIR}/contrib/${unit}\" \"\${unit}\")
  ")
  install(FILES ${CMAKE_BINARY_DIR}/contrib/${unit} DESTINATION ${ZADOVAZI_UNIT_DIR})
endforeach()
