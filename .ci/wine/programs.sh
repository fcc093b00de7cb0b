# Sourced by .ci/wine-stage.sh: the programs as Windows shows them: version
# resources, the icon, the files the window opens, the command line on a
# console and on a pipe whose reader goes away.

# --- the programs as Windows shows them ----------------------------------------------
# Version resources, the icon's sizes, the files the window looks at, and the
# command line on a real console and on a pipe whose reader goes away.
program_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$mingw_build/CMakeCache.txt")
# The value KEY of EXE's version resource, its \xHHHH escapes decoded.
version_value() {
    local text
    # Read whole before it is searched: a reader that stops early would end
    # windres by SIGPIPE, which pipefail counts as a failure.
    text=$(x86_64-w64-mingw32-windres -i "$1" -J coff -O rc 2>/dev/null)
    text=$(sed -n "s/^ *VALUE \"$2\", L\{0,1\}\"\(.*\)\"$/\1/p" <<<"$text")
    text=${text%%$'\n'*}
    LC_ALL=C.UTF-8 printf '%b' "${text//\\x/\\u}"
}
versions_ok() {
    local exe=$1 description=$2 key missing=
    grep -qE "^ FILEVERSION ${program_version//./, }, 0$" \
        <<<"$(x86_64-w64-mingw32-windres -i "$exe" -J coff -O rc 2>/dev/null)" ||
        missing+=" FILEVERSION"
    for key in "FileDescription=$description" "ProductName=Настройка датчика" \
            "CompanyName=detector-setup developers" "FileVersion=$program_version" \
            "ProductVersion=$program_version"; do
        [[ "$(version_value "$exe" "${key%%=*}")" == "${key#*=}" ]] || missing+=" ${key%%=*}"
    done
    [[ -z "$missing" ]] || { echo "wine-stage: $(basename "$exe"): wrong or missing:$missing"; return 1; }
}
if versions_ok "$bin/detector-setup.exe" "Настройка датчика" &&
        versions_ok "$cli" "Настройка датчика: командная строка"; then
    pass "version resources: both programs $program_version, «$(version_value "$cli" FileDescription)»"
else
    fail "version resources"
fi

# The icon drawn at build time holds every size Windows shows, and the
# window carries all of them.
icon_sizes=$(identify -format '%w ' "$mingw_build/resources/detector-setup.ico" 2>/dev/null | xargs)
icon_images=$(x86_64-w64-mingw32-windres -i "$bin/detector-setup.exe" -J coff -O rc 2>/dev/null |
              grep -c '/\* RT_ICON \*/$')
if [[ "$icon_sizes" == "16 20 24 32 40 48 64 256" && "$icon_images" == 8 ]]; then
    pass "icon of sizes $icon_sizes, all $icon_images in detector-setup.exe"
else
    fail "icon: sizes [$icon_sizes], $icon_images images in detector-setup.exe"
fi

# The window from a folder of its own, started and closed under a file
# trace: every file it opens or looks for is in that folder (or a folder
# above it), Windows' own, Wine's own, or one of the two places Qt reads
# logging rules from (QtProject\qtlogging.ini in the user's and in the
# machine's configuration folder). Above all nothing under the prefix of the
# Qt it was built with, which is a folder of the build machine.
staged_dir='C:\Program Files\Detector Setup Check'
staged=$WINEPREFIX/drive_c/Program\ Files/Detector\ Setup\ Check
rm -rf "$staged"
mkdir -p "$staged"
cp "$bin/detector-setup.exe" "$staged/"
# The NT paths the window's own process handed to the system, upper-cased,
# one a line.
traced_paths() {
    local pid
    pid=$(grep -m1 -oE '^[0-9a-f]{4}:[0-9a-f]{4}:' "$1" | cut -d: -f1)
    grep -aE "^$pid:" "$1" | grep -aoE 'L"\\\\\?\?\\\\[^"]*"' |
        sed -e 's/^L"\\\\??\\\\//' -e 's/"$//' -e 's/\\\\/\\/g' | tr '[:lower:]' '[:upper:]' | sort -u
}
files_ok() {
    local bin_saved=$bin
    bin=$staged
    # Started in its folder, as its Start-menu entry starts it.
    pushd "$staged" >/dev/null || return 1
    WINEDEBUG=+pid,+file start_window
    local started=$?
    popd >/dev/null
    bin=$bin_saved
    ((started == 0)) || { echo "wine-stage: no window"; return 1; }
    close_window 3000 >/dev/null || { echo "wine-stage: the window did not close"; return 1; }
    wait "$win_pid" 2>/dev/null
    cp "$work/window.out" "$mingw_build/window-files.trace"
    local inside=${staged_dir^^} user ancestors='' part=''
    while IFS= read -r -d '\' dir; do
        part+=$dir
        ancestors+="|${part//\\/\\\\}"
        part+='\'
    done <<<"$inside\\"
    user=$(wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r' | tr '[:lower:]' '[:upper:]')
    local allowed="^(${inside//\\/\\\\}\\\\.*${ancestors}"
    allowed+="|C:\\\\WINDOWS(\\\\.*)?|C:\\\\|Z:\\\\USR\\\\(SHARE|LIB)\\\\(WINE|X86_64-LINUX-GNU\\\\WINE|FONTS)\\\\.*"
    allowed+="|${user//\\/\\\\}(\\\\APPDATA\\\\(LOCAL|ROAMING))?|${user//\\/\\\\}\\\\APPDATA\\\\LOCAL\\\\QTPROJECT\\\\QTLOGGING\\.INI"
    allowed+="|C:\\\\PROGRAMDATA\\\\QTPROJECT\\\\QTLOGGING\\.INI|PIPE\\\\.*|NUL|CONIN\\$|CONOUT\\$)$"
    traced_paths "$mingw_build/window-files.trace" >"$work/window-files.txt"
    local count outside
    count=$(wc -l <"$work/window-files.txt")
    outside=$(grep -vE "$allowed" "$work/window-files.txt")
    ((count > 20)) || { echo "wine-stage: only $count paths traced"; return 1; }
    [[ -z "$outside" ]] || { echo "wine-stage: paths outside the program's folder:"; echo "$outside"; return 1; }
    grep -q "^${inside//\\/\\\\}\\\\QTLOGGING\\.INI$" "$work/window-files.txt" ||
        { echo "wine-stage: Qt did not look for qtlogging.ini in the program's folder"; return 1; }
    echo "wine-stage: $count paths traced, none outside; Qt's own: $(grep -c QTPROJECT "$work/window-files.txt")"
}
if files_ok; then
    pass "the window opens no file outside its folder $staged_dir (Wine file trace," \
         "in $mingw_build/window-files.trace)"
else
    fail "files the window opens"
fi
kill "$win_pid" 2>/dev/null
rm -rf "$staged"

# The command line on a real console (a pseudo-terminal, which Wine makes a
# console of): Cyrillic reads right, also where a long message is written
# in more than one piece. Its version, and "/?" as --help.
console_out=$work/console.out
# One ASCII letter first, so that the output's 4096-byte pieces end inside a
# letter.
long_name=A$(printf 'ж%.0s' $(seq 2500))
env "${wine_locale[@]}" script -qec "wine '$cli' info --port COM99; wine '$cli' info --port $long_name;
    wine '$cli' --version; wine '$cli' /?" /dev/null </dev/null >"$console_out" 2>&1
# What the terminal shows: escape sequences dropped, and of each row what
# its last carriage return began (Wine's console redraws a row it goes on
# writing in).
console_text=$(LC_ALL=C sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r*$//' -e 's/.*\r//' "$console_out")
if grep -qxF 'Не могу открыть порт COM99.' <<<"$console_text" &&
        tr -d '\n' <<<"$console_text" | grep -qF "Не могу открыть порт $long_name." &&
        grep -qxF "detector-setup-cli $program_version" <<<"$console_text" &&
        grep -qxF 'Использование: detector-setup-cli КОМАНДА [ПАРАМЕТРЫ]' <<<"$console_text"; then
    pass "console: Cyrillic as written (a message of 2,500 letters too), --version and /? print" \
         "detector-setup-cli $program_version"
else
    cat -A "$console_out" | head -20
    fail "the command line on a console"
fi

# The window program's --version and --help reach the output they are given,
# though a window program has no console; an option without its value is a
# line on stderr and status 2. No window opens for any of them.
window_version=$(win "$bin/detector-setup.exe" --version 2>/dev/null)
window_version_status=$?
window_help=$(win "$bin/detector-setup.exe" --help 2>/dev/null)
window_help_status=$?
window_error=$(wine "$bin/detector-setup.exe" --rules 2>&1 >/dev/null | tr -d '\r')
window_error_status=${PIPESTATUS[0]}
if [[ $window_version_status -eq 0 && "$window_version" == "detector-setup $program_version" &&
      $window_help_status -eq 0 && "$window_help" == *"--port ПОРТ"* &&
      "$window_help" != *"man detector-setup"* && $window_error_status -eq 2 &&
      "$window_error" == *"не указано значение для --rules"* ]]; then
    pass "detector-setup.exe --version, --help and a line without a value (status 2) print"
else
    printf '%s\n' "$window_version ($window_version_status)" "$window_help ($window_help_status)" \
        "$window_error ($window_error_status)"
    fail "detector-setup.exe --version, --help, --rules"
fi

# A reader that goes away ends a long listing at once and quietly, with the
# status of a SIGPIPE end (128 + 13).
printf '[LOOP]\r\nX=1..2147483647\r\n[TAMPER]\r\n' >"$work/huge.ini"
pipe_started=$SECONDS
wine "$cli" rules --rules "$(winpath "$work/huge.ini")" 2>"$work/pipe.err" | head -n2 >"$work/pipe.out"
pipe_status=${PIPESTATUS[0]}
if [[ $pipe_status -eq 141 && ! -s "$work/pipe.err" && "$(head -n1 "$work/pipe.out" | tr -d '\r')" == '[LOOP]' ]] &&
        ((SECONDS - pipe_started < 10)); then
    pass "| head ends the listing quietly in $((SECONDS - pipe_started)) s (status 141)"
else
    cat "$work/pipe.err"
    fail "| head: status $pipe_status after $((SECONDS - pipe_started)) s"
fi
