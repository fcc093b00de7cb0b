# Installation and the Debian package.
#
#   cmake --install build --prefix /usr/local
#   cd build && cpack -G DEB        (needs dpkg-dev for the dependencies)
#
# Installed: the window (detector-setup) with its menu entries (the window,
# and its series window) and icon, the
# command-line tool (detector-setup-cli) with its manual page, and, where it
# is built, the simulated detector as detector-setup-sim for trying the tools
# without hardware; on Linux the licence terms as Debian's machine-readable
# copyright file (share/doc/detector-setup/copyright).
include(${CMAKE_CURRENT_LIST_DIR}/WindowsResources.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
include(GNUInstallDirs)

if(TARGET detector-setup)
    install(TARGETS detector-setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(NOT WIN32)
        # The window, and the same program opening its series window.
        install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/detector-setup.desktop
                      ${PROJECT_SOURCE_DIR}/resources/linux/detector-setup-series.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/detector-setup.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
    endif()
endif()

if(TARGET detector-setup-cli)
    install(TARGETS detector-setup-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(TARGET detector-setup-pdf)
        # What the command line loads for report --pdf.
        install(TARGETS detector-setup-pdf LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/detector-setup)
    endif()
    if(NOT WIN32)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/detector-setup-cli.1
                DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endif()

if(NOT WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/copyright
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

if(TARGET detector-sim)
    # detector-setup-sim (its OUTPUT_NAME), stripped with the others.
    install(TARGETS detector-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_PACKAGE_NAME detector-setup)
set(CPACK_PACKAGE_VENDOR "detector-setup developers")
set(CPACK_PACKAGE_CONTACT "Detector Setup Maintainers <maintainers@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Setup tool for wireless security detectors over a serial port")
set(CPACK_PACKAGE_DESCRIPTION
    "A window and a command-line tool with which an installer identifies a wireless\n"
    "security detector on a serial (COM) port, checks its firmware against the\n"
    "firmware rules and sets the mode of its external loop input and tamper contact\n"
    "(normally closed or normally open). The interface is in Russian.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# Dependencies come from the linked libraries (dpkg-shlibdeps), not a list.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Russian texts for Qt's own buttons in the message boxes, and Wine's Tahoma, the
# font the window is laid out in; the tool works without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-wine")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
