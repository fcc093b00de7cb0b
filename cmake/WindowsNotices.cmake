# Fills in the third-party notices of the Windows release: the source
# archive's name, commit and SHA-256 checksum, and the project's address when
# there is one.
#
#   cmake -DIN=<notices template> -DOUT=<notices> -DARCHIVE=<archive>
#         -DCOMMIT_FILE=<file> [-DPROJECT_URL=<address>] -P WindowsNotices.cmake
file(READ "${IN}" text)
get_filename_component(DS_SOURCE_ARCHIVE "${ARCHIVE}" NAME)
file(SHA256 "${ARCHIVE}" DS_SOURCE_SHA256)
file(READ "${COMMIT_FILE}" DS_SOURCE_COMMIT)
set(DS_PROJECT_URL_RU "")
set(DS_PROJECT_URL_EN "")
if(PROJECT_URL)
    set(DS_PROJECT_URL_RU "Адрес проекта: ${PROJECT_URL}\n")
    set(DS_PROJECT_URL_EN "The project's address: ${PROJECT_URL}\n")
endif()
string(CONFIGURE "${text}" text @ONLY)
file(WRITE "${OUT}" "${text}")
