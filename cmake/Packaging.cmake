# Installation and the Debian package.
#
#   cmake --install build --prefix /usr/local
#   cmake -DDS_PACKAGE_MAINTAINER="Name <address>" build && cmake --build build
#   cd build && cpack -G DEB        (needs dpkg-dev for the dependencies)
#
# Installed: the window (detector-setup) with its menu entries (the window,
# and its series window) and icon, the command-line tool
# (detector-setup-cli), and, where it is built, the simulated detector as
# detector-setup-sim for trying the tools without hardware; on Linux a
# manual page for each (gzip-compressed, as Debian wants them), the licence
# terms as Debian's machine-readable copyright file and the changelog
# (share/doc/detector-setup/), and, installed to /usr (the package), the
# README of /etc/detector-setup, the folder for the site's rules.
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
        install(TARGETS detector-setup-pdf LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/detector-setup)
    endif()
endif()

if(TARGET detector-sim)
    # detector-setup-sim (its OUTPUT_NAME), stripped with the others.
    install(TARGETS detector-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Who makes the Debian package: its Maintainer field, and the signature of
# its changelog. Given when the package is built, by whoever builds it
# (-DDS_PACKAGE_MAINTAINER="Name <address>"), or taken from DEBFULLNAME and
# DEBEMAIL as Debian's own tools take it; without one, cpack -G DEB refuses.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
    set(ds_maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
    set(ds_maintainer_default "")
endif()
set(DS_PACKAGE_MAINTAINER "${ds_maintainer_default}" CACHE STRING
    "Maintainer of the Debian package, \"Name <address>\" (default: DEBFULLNAME <DEBEMAIL>)")
if(DS_PACKAGE_MAINTAINER AND NOT DS_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "DS_PACKAGE_MAINTAINER must read \"Name <address>\", not "
                        "\"${DS_PACKAGE_MAINTAINER}\"")
endif()

if(NOT WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/copyright
            DESTINATION ${CMAKE_INSTALL_DOCDIR})

    # The manual pages and the changelog, compressed as Debian wants them
    # (gzip -9n: no name or time in the file, so the package is the same
    # from build to build).
    find_program(DS_GZIP gzip REQUIRED)
    set(ds_pages detector-setup-cli)
    if(TARGET detector-setup)
        list(APPEND ds_pages detector-setup)
    endif()
    if(TARGET detector-sim)
        list(APPEND ds_pages detector-setup-sim)
    endif()
    set(ds_compressed "")
    foreach(page IN LISTS ds_pages)
        set(source ${PROJECT_SOURCE_DIR}/resources/linux/${page}.1)
        set(output ${CMAKE_BINARY_DIR}/linux/${page}.1.gz)
        add_custom_command(OUTPUT ${output}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/linux
            COMMAND ${DS_GZIP} -9nc ${source} > ${output}
            DEPENDS ${source} VERBATIM)
        list(APPEND ds_compressed ${output})
        install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endforeach()
    configure_file(${PROJECT_SOURCE_DIR}/resources/linux/changelog.in
                   ${CMAKE_BINARY_DIR}/linux/changelog @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/linux/changelog.gz
        COMMAND ${DS_GZIP} -9nc ${CMAKE_BINARY_DIR}/linux/changelog >
                ${CMAKE_BINARY_DIR}/linux/changelog.gz
        DEPENDS ${CMAKE_BINARY_DIR}/linux/changelog VERBATIM)
    list(APPEND ds_compressed ${CMAKE_BINARY_DIR}/linux/changelog.gz)
    install(FILES ${CMAKE_BINARY_DIR}/linux/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
    add_custom_target(linux-docs ALL DEPENDS ${ds_compressed})

    # The folder for the site's rules is /etc/detector-setup whatever the
    # prefix (the programs look there), but only a system installation (the
    # package's, to /usr) puts its README there: an installation to
    # /usr/local or ~/.local writes nothing outside its prefix.
    install(CODE "
        if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
            file(INSTALL DESTINATION \"/etc/detector-setup\" TYPE FILE RENAME README
                 FILES \"${PROJECT_SOURCE_DIR}/resources/linux/etc-README\")
        endif()")
    # What the package holds under /etc is the administrator's to change:
    # an upgrade keeps a changed file.
    file(WRITE ${CMAKE_BINARY_DIR}/linux/conffiles "/etc/detector-setup/README\n")
endif()

set(CPACK_PACKAGE_NAME detector-setup)
set(CPACK_PACKAGE_VENDOR "detector-setup developers")
set(CPACK_PACKAGE_CONTACT "${DS_PACKAGE_MAINTAINER}")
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
if(NOT WIN32)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/linux/conffiles)
    # The package is installed to /usr with DESTDIR, so that what goes to
    # /etc lands in the package too, not on the machine that builds it.
    set(CPACK_SET_DESTDIR ON)
    set(CPACK_INSTALL_PREFIX /usr)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
# Refuses a Debian package without its maintainer (see DS_PACKAGE_MAINTAINER).
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackageChecks.cmake)
include(CPack)
