# Writes the text file IN to OUT as Windows' own tools read text best: UTF-8
# with a byte-order mark and CR LF line ends (Notepad before Windows 10 1809
# shows LF-only text as one line, and takes BOM-less text for the ANSI code
# page).
#
#   cmake -DIN=LICENSE -DOUT=package/LICENSE.txt -P WindowsText.cmake
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 bom)
file(WRITE "${OUT}" "${bom}${text}")
