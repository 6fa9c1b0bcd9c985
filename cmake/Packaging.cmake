# Installation under a prefix in the GNU layout, and the Debian package of the programs:
#   cmake --install <build> --prefix <prefix>
#   cpack --config <build>/CPackConfig.cmake      (writes instrument-suite_<version>_<arch>.deb)
#
# <prefix>/bin holds meter, meter-cli, korvel and the simulated instrument, share/man/man1 meter-cli's manual; share/applications their desktop entries,
# share/icons/hicolor the icons in every size, share/instrument-suite the starting chip catalogue.
# An installed meter keeps each user's settings in ~/.config/meter/meter.ini (see
# settings/settings_location.h). Both programs find the catalogue installed here when the folder they are
# started in has none (catalogue/catalogue_location.h: INSTALLED_CATALOGUE_FOLDER names this folder).

if(METER_CORE_ONLY)
  return()
endif()

include(GNUInstallDirs)
set(SUITE_PACKAGE_NAME instrument-suite)

install(TARGETS meter meter-cli korvel instrument-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Manual pages go compressed, as Debian keeps them; -n leaves out the time, so that the build repeats.
set(SUITE_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/meter-cli.1.gz)
add_custom_command(OUTPUT ${SUITE_MAN_PAGE}
                   COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/resources/man/meter-cli.1 > ${SUITE_MAN_PAGE}
                   DEPENDS ${PROJECT_SOURCE_DIR}/resources/man/meter-cli.1 VERBATIM)
add_custom_target(manual-pages ALL DEPENDS ${SUITE_MAN_PAGE})
install(FILES ${SUITE_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/meter.desktop ${PROJECT_SOURCE_DIR}/resources/desktop/korvel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${DESKTOP_ICON_FOLDER}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/resources/catalogue/progr.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/${SUITE_PACKAGE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${SUITE_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SUITE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "meter and Korvel developers <meter@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop programs of an RS-232 bench instrument, and its chip catalogue editor")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "meter drives the instrument over a serial port: frequency-response sweeps with a live plot, a frequency "
    "counter, a serial-EEPROM programmer with a hex editor, and firmware upgrade. Korvel edits progr.ini, the "
    "catalogue of memory chips that the programmer offers. instrument-sim simulates the instrument on a "
    "pseudo-terminal.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${SUITE_PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries' packages come from what the executables link (dpkg-shlibdeps, with the versions they need:
# Qt 6's Core, Gui and Widgets, srecord's library, the C++ runtime). The fonts are named here: the plot
# readouts and the hex editor take their geometry from Liberation Mono's cells, the dialogs from DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
include(CPack)
