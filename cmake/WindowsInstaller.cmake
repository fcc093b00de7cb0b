# The Windows release, built on Linux from the cross-built programs (stripped
# copies):
#
#   cmake --build build-mingw --target installer      (needs makensis, package nsis)
#   cmake --build build-mingw --target msi            (needs wixl and msibuild,
#                                                     packages wixl and msitools)
#   cmake --build build-mingw --target portable-zip
#
# give build-mingw/detector-setup-VERSION-setup.exe (resources/windows/
# detector-setup.nsi), build-mingw/detector-setup-VERSION.msi (resources/
# windows/detector-setup.wxs) and build-mingw/detector-setup-VERSION-portable.zip,
# whose folder detector-setup-VERSION holds the same two programs, and beside
# them build-mingw/detector-setup-VERSION-source.tar.gz, the source of the
# commit they are built from (`git archive`). All three carry the licence of
# the project (LICENSE, as LICENSE.txt), the notices of the third-party code
# linked into the programs (resources/windows/THIRD-PARTY-NOTICES.txt, which
# name the source archive with its SHA-256 checksum) as Windows text files,
# and the source archive itself.
#
# Signing: given a code-signing certificate, a PKCS#12 file DS_SIGN_PFX and a
# file DS_SIGN_PASSWORD_FILE holding its password (CMake options, or
# environment variables of the same names), the programs, the uninstaller,
# the installer and the MSI are signed with osslsigncode
# (scripts/windows-finalize.sh), with a timestamp from DS_SIGN_TIMESTAMP when
# that names an RFC 3161 server. Without one they stay unsigned.
if(NOT WIN32 OR NOT TARGET detector-setup OR NOT TARGET detector-setup-cli)
    return()
endif()

set(DS_SIGN_PFX "$ENV{DS_SIGN_PFX}" CACHE FILEPATH
    "Code-signing certificate (PKCS#12) for the Windows release; empty: unsigned")
set(DS_SIGN_PASSWORD_FILE "$ENV{DS_SIGN_PASSWORD_FILE}" CACHE FILEPATH
    "File holding the password of DS_SIGN_PFX")
set(DS_SIGN_TIMESTAMP "$ENV{DS_SIGN_TIMESTAMP}" CACHE STRING
    "RFC 3161 timestamp server for the signatures; empty: none")

set(ds_stripped ${CMAKE_BINARY_DIR}/package)
set(ds_programs ${ds_stripped}/detector-setup.exe ${ds_stripped}/detector-setup-cli.exe)
set(ds_texts ${ds_stripped}/LICENSE.txt ${ds_stripped}/THIRD-PARTY-NOTICES.txt)

# Said loudly at configure time, and by windows-finalize.sh for each file: a
# release without signatures, or with signatures that lapse with the
# certificate.
if(NOT DS_SIGN_PFX)
    message(WARNING "The Windows release is UNSIGNED (no DS_SIGN_PFX): Windows will name no "
                    "publisher for the installer, the MSI or the programs.")
elseif(NOT DS_SIGN_TIMESTAMP)
    message(WARNING "The Windows release is signed WITHOUT A TIMESTAMP (no DS_SIGN_TIMESTAMP): "
                    "its signatures stop being valid when the certificate expires.")
endif()

# The last step of each file (scripts/windows-finalize.sh) and its settings.
set(ds_finalize_conf ${CMAKE_BINARY_DIR}/windows-finalize.conf)
file(WRITE ${ds_finalize_conf}
    "ds_product='${DS_PRODUCT_NAME}'\n"
    "ds_project_url='${DS_PROJECT_URL}'\n"
    "ds_uninstaller_description='Удаление программы «${DS_PRODUCT_NAME}»'\n"
    "ds_sign_pfx='${DS_SIGN_PFX}'\n"
    "ds_sign_password_file='${DS_SIGN_PASSWORD_FILE}'\n"
    "ds_sign_timestamp='${DS_SIGN_TIMESTAMP}'\n")
set(ds_finalize_script ${PROJECT_SOURCE_DIR}/scripts/windows-finalize.sh)
set(ds_finalize bash ${ds_finalize_script} ${ds_finalize_conf})
set(ds_finalize_depends ${ds_finalize_script} ${PROJECT_SOURCE_DIR}/scripts/pe-version.py
    ${ds_finalize_conf})

# The source of the exact commit, beside the release and inside it.
set(DS_SOURCE_ARCHIVE_NAME detector-setup-${PROJECT_VERSION}-source.tar.gz)
set(ds_source_archive ${CMAKE_BINARY_DIR}/${DS_SOURCE_ARCHIVE_NAME})
set(ds_source_commit ${CMAKE_BINARY_DIR}/source-commit.txt)
add_custom_target(source-archive
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT=${ds_source_archive}
            -DPREFIX=detector-setup-${PROJECT_VERSION}/ -DCOMMIT_FILE=${ds_source_commit}
            -P ${CMAKE_CURRENT_LIST_DIR}/SourceArchive.cmake
    BYPRODUCTS ${ds_source_archive} ${ds_source_commit}
    COMMENT "The source archive ${DS_SOURCE_ARCHIVE_NAME} of the commit built")
set(ds_packaged_source ${ds_stripped}/${DS_SOURCE_ARCHIVE_NAME})
add_custom_command(OUTPUT ${ds_packaged_source}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ds_stripped}
    COMMAND ${CMAKE_COMMAND} -E copy ${ds_source_archive} ${ds_packaged_source}
    DEPENDS ${ds_source_archive} source-archive)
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
# The MSI's check for running copies, a program stored in the package.
add_executable(running-check WIN32 ${PROJECT_SOURCE_DIR}/resources/windows/RunningCheck.cpp)
target_link_options(running-check PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-municode>)
set(ds_running_check ${ds_resources}/running-check.exe)
find_program(DS_STRIP NAMES ${CMAKE_STRIP} x86_64-w64-mingw32-strip)
add_custom_command(OUTPUT ${ds_running_check}
    COMMAND ${DS_STRIP} -o ${ds_running_check} $<TARGET_FILE:running-check>
    COMMAND ${ds_finalize} program ${ds_running_check}
    DEPENDS running-check ${ds_finalize_depends}
    COMMENT "The MSI's check for running copies")
add_custom_command(OUTPUT ${ds_programs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ds_stripped}
    COMMAND ${DS_STRIP} -o ${ds_stripped}/detector-setup.exe $<TARGET_FILE:detector-setup>
    COMMAND ${DS_STRIP} -o ${ds_stripped}/detector-setup-cli.exe
            $<TARGET_FILE:detector-setup-cli>
    COMMAND ${ds_finalize} program ${ds_stripped}/detector-setup.exe
    COMMAND ${ds_finalize} program ${ds_stripped}/detector-setup-cli.exe
    DEPENDS detector-setup detector-setup-cli ${ds_finalize_depends}
    COMMENT "Stripped copies of the programs for the installer and the ZIP")
set(ds_text_script ${CMAKE_CURRENT_LIST_DIR}/WindowsText.cmake)
set(ds_notices_template ${PROJECT_SOURCE_DIR}/resources/windows/THIRD-PARTY-NOTICES.txt)
set(ds_notices ${ds_resources}/THIRD-PARTY-NOTICES.txt)
add_custom_command(OUTPUT ${ds_notices}
    COMMAND ${CMAKE_COMMAND} -DIN=${ds_notices_template} -DOUT=${ds_notices}
            -DARCHIVE=${ds_source_archive} -DCOMMIT_FILE=${ds_source_commit}
            -DPROJECT_URL=${DS_PROJECT_URL} -P ${CMAKE_CURRENT_LIST_DIR}/WindowsNotices.cmake
    DEPENDS ${ds_notices_template} ${ds_source_archive} ${ds_source_commit} source-archive
            ${CMAKE_CURRENT_LIST_DIR}/WindowsNotices.cmake
    COMMENT "The third-party notices, naming the source archive")
add_custom_command(OUTPUT ${ds_texts}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ds_stripped}
    COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE
            -DOUT=${ds_stripped}/LICENSE.txt -P ${ds_text_script}
    COMMAND ${CMAKE_COMMAND} -DIN=${ds_notices} -DOUT=${ds_stripped}/THIRD-PARTY-NOTICES.txt
            -P ${ds_text_script}
    DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${ds_notices} ${ds_text_script}
    COMMENT "The licence and the third-party notices as Windows text files")

find_program(DS_MAKENSIS makensis)
set(ds_nsi ${PROJECT_SOURCE_DIR}/resources/windows/detector-setup.nsi)
set(ds_setup ${CMAKE_BINARY_DIR}/detector-setup-${PROJECT_VERSION}-setup.exe)
set(ds_nsis_url)
if(DS_PROJECT_URL)
    set(ds_nsis_url -DPROJECT_URL=${DS_PROJECT_URL})
endif()
if(DS_MAKENSIS)
    # makensis runs FINALIZE through the shell, with the file in place of %1.
    list(JOIN ds_finalize "\" \"" ds_finalize_line)
    add_custom_command(OUTPUT ${ds_setup}
        COMMAND ${DS_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DBIN=${ds_stripped}
                -DSOURCE=${DS_SOURCE_ARCHIVE_NAME} -DICON=${DS_WINDOWS_ICON}
                -DOUTFILE=${ds_setup} ${ds_nsis_translations} ${ds_nsis_url}
                "-DFINALIZE=\"${ds_finalize_line}\"" ${ds_nsi}
        DEPENDS ${ds_programs} ${ds_texts} ${ds_translations} ${ds_packaged_source} ${ds_nsi}
                ${DS_WINDOWS_ICON} ${ds_finalize_depends}
        COMMENT "The installer ${ds_setup}"
        VERBATIM)
else()
    add_custom_command(OUTPUT ${ds_setup}
        COMMAND ${CMAKE_COMMAND} -E echo "makensis not found (package nsis)"
        COMMAND ${CMAKE_COMMAND} -E false)
endif()
add_custom_target(installer DEPENDS ${ds_setup})

# The Windows Installer package: the same files and Start-menu entries.
find_program(DS_WIXL wixl)
find_program(DS_MSIBUILD msibuild)
set(ds_msi ${CMAKE_BINARY_DIR}/detector-setup-${PROJECT_VERSION}.msi)
set(ds_msi_url "")
if(DS_PROJECT_URL)
    string(REPLACE "&" "&amp;" ds_url_xml "${DS_PROJECT_URL}")
    string(REPLACE "\"" "&quot;" ds_url_xml "${ds_url_xml}")
    set(ds_msi_url "    <Property Id=\"ARPURLINFOABOUT\" Value=\"${ds_url_xml}\"/>
    <Property Id=\"ARPHELPLINK\" Value=\"${ds_url_xml}\"/>
")
endif()
set(ds_msi_translation "")
set(ds_msi_translation_ref "")
if(DS_QT_TRANSLATION)
    set(ds_msi_translation "          <Directory Id=\"TRANSLATIONS\" Name=\"translations\">
            <Component Id=\"Translation\" Guid=\"*\" Win64=\"yes\">
              <File Id=\"Translation\" Source=\"../package/translations/qtbase_ru.qm\" KeyPath=\"yes\"/>
            </Component>
          </Directory>
")
    set(ds_msi_translation_ref "      <ComponentRef Id=\"Translation\"/>
")
endif()
# (wixl takes only paths relative to the source: the package in package/,
# the icon beside it in resources/.)
set(ds_wxs ${ds_resources}/detector-setup.wxs)
configure_file(${PROJECT_SOURCE_DIR}/resources/windows/detector-setup.wxs.in ${ds_wxs} @ONLY)
if(DS_WIXL AND DS_MSIBUILD)
    add_custom_command(OUTPUT ${ds_msi}
        COMMAND ${CMAKE_COMMAND} -DWIXL=${DS_WIXL} -DMSIBUILD=${DS_MSIBUILD} -DWXS=${ds_wxs}
                -DOUT=${ds_msi} -P ${CMAKE_CURRENT_LIST_DIR}/WindowsMsi.cmake
        COMMAND ${ds_finalize} msi ${ds_msi}
        DEPENDS ${ds_programs} ${ds_texts} ${ds_translations} ${ds_packaged_source} ${ds_wxs}
                ${DS_WINDOWS_ICON} ${CMAKE_CURRENT_LIST_DIR}/WindowsMsi.cmake ${ds_finalize_depends}
                ${ds_running_check} ${PROJECT_SOURCE_DIR}/scripts/msi-summary.py
        WORKING_DIRECTORY ${ds_resources}
        COMMENT "The Windows Installer package ${ds_msi}")
else()
    add_custom_command(OUTPUT ${ds_msi}
        COMMAND ${CMAKE_COMMAND} -E echo "wixl or msibuild not found (packages wixl, msitools)"
        COMMAND ${CMAKE_COMMAND} -E false)
endif()
add_custom_target(msi DEPENDS ${ds_msi})

set(ds_portable detector-setup-${PROJECT_VERSION})
set(ds_zip ${CMAKE_BINARY_DIR}/${ds_portable}-portable.zip)
add_custom_command(OUTPUT ${ds_zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/portable
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/portable/${ds_portable}
    COMMAND ${CMAKE_COMMAND} -E copy ${ds_programs} ${ds_texts} ${ds_packaged_source}
            ${CMAKE_BINARY_DIR}/portable/${ds_portable}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ds_stripped}/translations
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${ds_stripped}/translations
            ${CMAKE_BINARY_DIR}/portable/${ds_portable}/translations
    COMMAND ${CMAKE_COMMAND} -E rm -f ${ds_zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/portable
            ${CMAKE_COMMAND} -E tar cf ${ds_zip} --format=zip ${ds_portable}
    DEPENDS ${ds_programs} ${ds_texts} ${ds_translations} ${ds_packaged_source}
    COMMENT "The portable ZIP ${ds_zip}")
add_custom_target(portable-zip DEPENDS ${ds_zip})
