# The Windows installer and the portable ZIP, built on Linux from the
# cross-built programs (stripped copies):
#
#   cmake --build build-mingw --target installer      (needs makensis, package nsis)
#   cmake --build build-mingw --target portable-zip
#
# give build-mingw/detector-setup-VERSION-setup.exe (resources/windows/
# detector-setup.nsi) and build-mingw/detector-setup-VERSION-portable.zip,
# whose folder detector-setup-VERSION holds the same two programs. Both ship
# the licence of the project (LICENSE, as LICENSE.txt) and the notices of the
# third-party code linked into the programs (resources/windows/
# THIRD-PARTY-NOTICES.txt), as Windows text files.
if(NOT WIN32 OR NOT TARGET detector-setup OR NOT TARGET detector-setup-cli)
    return()
endif()

set(ds_stripped ${CMAKE_BINARY_DIR}/package)
set(ds_programs ${ds_stripped}/detector-setup.exe ${ds_stripped}/detector-setup-cli.exe)
set(ds_texts ${ds_stripped}/LICENSE.txt ${ds_stripped}/THIRD-PARTY-NOTICES.txt)
# Qt's Russian texts, a file of their own in translations/ beside the programs.
set(ds_translations)
set(ds_nsis_translations)
if(DS_QT_TRANSLATION)
    set(ds_translations ${ds_stripped}/translations/qtbase_ru.qm)
    set(ds_nsis_translations -DQT_TRANSLATION)
    add_custom_command(OUTPUT ${ds_translations}
        COMMAND ${CMAKE_COMMAND} -E copy ${DS_QT_TRANSLATION} ${ds_translations}
        DEPENDS ${DS_QT_TRANSLATION}
        COMMENT "Qt's Russian texts for the installer and the ZIP")
endif()
find_program(DS_STRIP NAMES ${CMAKE_STRIP} x86_64-w64-mingw32-strip)
add_custom_command(OUTPUT ${ds_programs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ds_stripped}
    COMMAND ${DS_STRIP} -o ${ds_stripped}/detector-setup.exe $<TARGET_FILE:detector-setup>
    COMMAND ${DS_STRIP} -o ${ds_stripped}/detector-setup-cli.exe
            $<TARGET_FILE:detector-setup-cli>
    DEPENDS detector-setup detector-setup-cli
    COMMENT "Stripped copies of the programs for the installer and the ZIP")
set(ds_text_script ${CMAKE_CURRENT_LIST_DIR}/WindowsText.cmake)
add_custom_command(OUTPUT ${ds_texts}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ds_stripped}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE
            -DOUT=${ds_stripped}/LICENSE.txt -P ${ds_text_script}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/resources/windows/THIRD-PARTY-NOTICES.txt
            -DOUT=${ds_stripped}/THIRD-PARTY-NOTICES.txt -P ${ds_text_script}
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
            ${PROJECT_SOURCE_DIR}/resources/windows/THIRD-PARTY-NOTICES.txt ${ds_text_script}
    COMMENT "The licence and the third-party notices as Windows text files")

find_program(DS_MAKENSIS makensis)
set(ds_nsi ${PROJECT_SOURCE_DIR}/resources/windows/detector-setup.nsi)
set(ds_setup ${CMAKE_BINARY_DIR}/detector-setup-${PROJECT_VERSION}-setup.exe)
if(DS_MAKENSIS)
    add_custom_command(OUTPUT ${ds_setup}
        COMMAND ${DS_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DBIN=${ds_stripped}
                -DICON=${DS_WINDOWS_ICON} -DOUTFILE=${ds_setup} ${ds_nsis_translations}
                ${ds_nsi}
        DEPENDS ${ds_programs} ${ds_texts} ${ds_translations} ${ds_nsi} ${DS_WINDOWS_ICON}
        COMMENT "The installer ${ds_setup}")
else()
    add_custom_command(OUTPUT ${ds_setup}
        COMMAND ${CMAKE_COMMAND} -E echo "makensis not found (package nsis)"
        COMMAND ${CMAKE_COMMAND} -E false)
endif()
add_custom_target(installer DEPENDS ${ds_setup})

set(ds_portable detector-setup-${PROJECT_VERSION})
set(ds_zip ${CMAKE_BINARY_DIR}/${ds_portable}-portable.zip)
add_custom_command(OUTPUT ${ds_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/portable
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/portable/${ds_portable}
    COMMAND ${CMAKE_COMMAND} -E copy ${ds_programs} ${ds_texts}
            ${CMAKE_BINARY_DIR}/portable/${ds_portable}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ds_stripped}/translations
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${ds_stripped}/translations
            ${CMAKE_BINARY_DIR}/portable/${ds_portable}/translations
    COMMAND ${CMAKE_COMMAND} -E rm -f ${ds_zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/portable
            ${CMAKE_COMMAND} -E tar cf ${ds_zip} --format=zip ${ds_portable}
    DEPENDS ${ds_programs} ${ds_texts} ${ds_translations}
    COMMENT "The portable ZIP ${ds_zip}")
add_custom_target(portable-zip DEPENDS ${ds_zip})
