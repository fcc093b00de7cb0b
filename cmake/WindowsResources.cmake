# Windows resources of the project's executables: manifest, icon and the
# built-in rules text "SetRules" (resources/windows/detector-setup.rc.in), a
# version resource for each of the two programs (version.rc.in), and, in the
# window, Qt's own configuration and translation (qt.conf and qtbase_ru.qm).
#
# The resource script is an interface source of the `rules` library, so every
# executable that links it (the window, the command-line tool, the rules
# tests) carries the "SetRules" resource its code reads. Elsewhere the rules
# text stays compiled in as bytes.
if(NOT WIN32 OR NOT TARGET rules)
    return()
endif()

enable_language(RC)
set(ds_resources ${CMAKE_BINARY_DIR}/resources)
set(ds_sources ${PROJECT_SOURCE_DIR}/resources/windows)

# What the version resources and the installer say.
set(DS_PRODUCT_NAME "Настройка датчика")
set(DS_COMPANY_NAME "detector-setup developers") # the package's vendor too
set(DS_COPYRIGHT "© 2026 the detector-setup developers, MIT License")
# What the version resources' comments and the Add/Remove Programs entries
# say; with a project address (DS_PROJECT_URL) that address too.
set(DS_DESCRIPTION "Настройка внешнего шлейфа и тампера радиодатчиков через COM-порт")
if(DS_PROJECT_URL)
    set(DS_COMMENTS "${DS_DESCRIPTION}. ${DS_PROJECT_URL}")
else()
    set(DS_COMMENTS "${DS_DESCRIPTION}")
endif()
set(ds_version_parts ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH} 0)
list(JOIN ds_version_parts "," ds_version_commas)
list(JOIN ds_version_parts "." ds_version4)

# The icon: the antenna drawn at every size Windows shows, by draw-images
# (draw-images/) at build time. A cross build cannot run the tool it builds, so it
# builds a second copy of it for the build machine, with the build machine's
# compiler and Qt, in host-tools/.
set(DS_WINDOWS_ICON ${ds_resources}/detector-setup.ico)
if(CMAKE_CROSSCOMPILING)
    include(ExternalProject)
    set(ds_host_tools ${CMAKE_BINARY_DIR}/host-tools)
    set(ds_draw ${ds_host_tools}/bin/draw-images)
    ExternalProject_Add(host-draw-images
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${ds_host_tools}
        CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DDS_BUILD_TESTS=OFF
        BUILD_COMMAND ${CMAKE_COMMAND} --build ${ds_host_tools} --target draw-images
        BUILD_BYPRODUCTS ${ds_draw}
        INSTALL_COMMAND ""
        # The host build knows when the drawing code changed.
        BUILD_ALWAYS ON)
    set(ds_draw_command ${ds_draw})
    set(ds_draw_depends ${ds_draw} host-draw-images)
else()
    # With a shared Qt the tool needs Qt's DLLs to start.
    set(ds_draw_command ${CMAKE_COMMAND} -E env
        "PATH=$<TARGET_FILE_DIR:Qt6::Core>$<SEMICOLON>$ENV{PATH}" $<TARGET_FILE:draw-images>)
    set(ds_draw_depends draw-images)
endif()
add_custom_command(OUTPUT ${DS_WINDOWS_ICON}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ds_resources}
    COMMAND ${ds_draw_command} --icon ${DS_WINDOWS_ICON}
    DEPENDS ${ds_draw_depends}
    COMMENT "Drawing the Windows icon"
    VERBATIM)
add_custom_target(windows-icon DEPENDS ${DS_WINDOWS_ICON})
add_dependencies(rules windows-icon)

set(ds_manifest ${ds_resources}/detector-setup.manifest)
configure_file(${ds_sources}/detector-setup.manifest.in ${ds_manifest} @ONLY)
set(DS_WINDOWS_RC ${ds_resources}/detector-setup.rc)
configure_file(${ds_sources}/detector-setup.rc.in ${DS_WINDOWS_RC} @ONLY)
set_property(TARGET rules APPEND PROPERTY INTERFACE_SOURCES ${DS_WINDOWS_RC})
# The manifest comes from the resource script; MSVC's linker must not add one.
set_property(TARGET rules APPEND PROPERTY INTERFACE_LINK_OPTIONS
    $<$<CXX_COMPILER_ID:MSVC>:/MANIFEST:NO>)

# The resource compiler reports no dependencies: rebuild the resources when a
# file they take in changes, in every directory whose targets compile them.
function(ds_rc_directories dir out)
    set(dirs ${dir})
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        ds_rc_directories(${sub} more)
        list(APPEND dirs ${more})
    endforeach()
    set(${out} ${dirs} PARENT_SCOPE)
endfunction()
ds_rc_directories(${PROJECT_SOURCE_DIR} ds_rc_dirs)
set_property(SOURCE ${DS_WINDOWS_RC} DIRECTORY ${ds_rc_dirs} APPEND PROPERTY OBJECT_DEPENDS
    ${ds_manifest} ${DS_WINDOWS_ICON} ${PROJECT_SOURCE_DIR}/resources/SetRules.txt)

# The version resource of each program.
function(ds_version_resource target description)
    if(NOT TARGET ${target})
        return()
    endif()
    set(ds_program ${target})
    set(ds_description ${description})
    set(rc ${ds_resources}/${target}-version.rc)
    configure_file(${ds_sources}/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
ds_version_resource(detector-setup "${DS_PRODUCT_NAME}")
ds_version_resource(detector-setup-cli "${DS_PRODUCT_NAME}: командная строка")

# Qt's paths (qt.conf), built into the window and its tests, and the Russian
# translation of Qt's own texts, which stays a file of its own beside the
# programs (translations/qtbase_ru.qm): it is under the GPL with Qt's
# exception, and as a separate file it leaves the program's own terms alone.
# The translation is the one of the Qt the window is built with where that
# Qt has it (Qt's own kits), otherwise Debian's (package
# qt6-translations-l10n, of the same Qt version as the Qt that
# .ci/build-qt-windows.sh builds).
if(TARGET detector-setup-ui)
    find_file(DS_QTBASE_RU_QM qtbase_ru.qm
        PATHS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}" /usr/share/qt6/translations
        NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(DS_QTBASE_RU_QM)
        set(DS_QT_TRANSLATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations/qtbase_ru.qm)
        configure_file(${DS_QTBASE_RU_QM} ${DS_QT_TRANSLATION} COPYONLY)
    else()
        message(WARNING "qtbase_ru.qm not found (Debian: qt6-translations-l10n): "
                        "Qt's own texts in the window stay English")
        set(DS_QT_TRANSLATION "")
    endif()
    set(ds_qrc ${ds_resources}/qt-resources.qrc)
    configure_file(${ds_sources}/qt-resources.qrc.in ${ds_qrc} @ONLY)
    foreach(target detector-setup app_tests)
        if(TARGET ${target})
            target_sources(${target} PRIVATE ${ds_qrc})
            # Qt for Windows may be built without zstd (as here); zlib is
            # understood by every Qt.
            set_target_properties(${target} PROPERTIES AUTORCC ON AUTORCC_OPTIONS --no-zstd)
        endif()
    endforeach()
endif()
