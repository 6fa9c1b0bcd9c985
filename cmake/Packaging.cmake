# Installation under a prefix in the GNU layout, and the Debian package of the programs:
#   cmake --install <build> --prefix <prefix>
#   cpack --config <build>/CPackConfig.cmake      (writes instrument-suite_<version>_<arch>.deb, and the
#                                                 programs' symbols as instrument-suite-dbgsym_<...>.ddeb)
#
# <prefix>/bin holds meter, meter-cli, korvel and the simulated instrument; share/man/man1 their manual pages;
# share/applications their desktop entries, share/metainfo their AppStream descriptions, share/icons/hicolor
# the icons in every size, share/instrument-suite the starting chip catalogue, share/doc/instrument-suite the
# README, the copyright and the changelog.
# An installed meter keeps each user's settings in ~/.config/meter/meter.ini, root's too (see
# settings/settings_location.h): share/instrument-suite beside bin/ is what tells it that it is installed.
# Both programs find the catalogue installed here when the folder they are started in has none
# (common/base_folders.h: INSTALLED_DATA_FOLDER names this folder).

if(METER_CORE_ONLY)
  return()
endif()

include(GNUInstallDirs)
set(SUITE_PACKAGE_NAME instrument-suite)

set(SUITE_PROGRAMS meter meter-cli korvel instrument-sim)
set(SUITE_DOC_FOLDER ${CMAKE_INSTALL_DATADIR}/doc/${SUITE_PACKAGE_NAME})
install(TARGETS ${SUITE_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The compilers' version notes (.comment, .note) tell a user nothing; Debian's own strip step removes them
# too. The symbols stay until the package is made, which moves them to the debug package.
string(CONFIGURE [[
  foreach(program IN ITEMS @SUITE_PROGRAMS@)
    execute_process(COMMAND "@CMAKE_OBJCOPY@" --remove-section=.comment --remove-section=.note
                            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/${program}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
]] remove_version_notes @ONLY)
install(CODE "${remove_version_notes}")

# Manual pages and the changelog go compressed, as Debian keeps them; -n leaves out the name and time, so
# that the build repeats.
set(compressed_outputs "")
function(suite_install_compressed source destination)
  get_filename_component(name ${source} NAME)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/compressed
                     COMMAND gzip -9nc ${source} > ${output}
                     DEPENDS ${source} VERBATIM)
  install(FILES ${output} DESTINATION ${destination})
  set(compressed_outputs ${compressed_outputs} ${output} PARENT_SCOPE)
endfunction()
foreach(program IN LISTS SUITE_PROGRAMS)
  suite_install_compressed(${PROJECT_SOURCE_DIR}/resources/man/${program}.1 ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
suite_install_compressed(${PROJECT_SOURCE_DIR}/resources/package/changelog ${SUITE_DOC_FOLDER})
add_custom_target(manual-pages ALL DEPENDS ${compressed_outputs})

install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/meter.desktop ${PROJECT_SOURCE_DIR}/resources/desktop/korvel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/org.instrument_suite.meter.metainfo.xml
              ${PROJECT_SOURCE_DIR}/resources/desktop/org.instrument_suite.korvel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${DESKTOP_ICON_FOLDER}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${PROJECT_SOURCE_DIR}/resources/catalogue/progr.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/${SUITE_PACKAGE_NAME})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/resources/package/copyright
        DESTINATION ${SUITE_DOC_FOLDER})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${SUITE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Instrument Suite Maintainers <maintainers@instrument-suite.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop programs of an RS-232 bench instrument, and its chip catalogue editor")
# CPack puts the summary first; the lines below keep within the 80 characters Debian's tools show.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "meter drives the instrument over a serial port: frequency-response sweeps with\n"
    "a live plot, a frequency counter, a serial-EEPROM programmer with a hex editor,\n"
    "and firmware upgrade; meter-cli runs the same jobs from a shell. Korvel edits\n"
    "progr.ini, the catalogue of memory chips that the programmer offers.\n"
    "instrument-sim simulates the instrument on a pseudo-terminal.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://instrument-suite.org/")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${SUITE_PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs are stripped as the package is made, their symbols kept apart in the debug package
# (instrument-suite-dbgsym), found by the build ID as Debian's own debug packages are.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebugPackage.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The libraries' packages come from what the executables link (dpkg-shlibdeps, with the versions they need:
# Qt 6's Core, Gui and Widgets, srecord's library, the C++ runtime). The fonts are named here: the plot
# readouts and the hex editor take their geometry from Liberation Mono's cells, the dialogs from DejaVu Sans.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
include(CPack)
