#!/usr/bin/env bash
# The Windows stage: builds (or reuses) the static Qt for Windows
# (.ci/build-qt-windows.sh), cross-builds the window detector-setup.exe,
# detector-setup-cli.exe and the tests with MinGW-w64 against it, checks the
# executables (system DLLs only, resources), then runs under Wine:
#   - text_tests.exe, rules_tests.exe and serial_tests.exe (the parts that are
#     not POSIX-only);
#   - com_pair_tests.exe, the Win32 serial backend between two COM ports
#     mapped onto a socat-joined pair of pseudo-terminals;
#   - detector-setup-cli.exe against the Linux simulated detector on a
#     pseudo-terminal registered as COM7: the port list (in number order, and
#     with --long what each port is), the built-in rules (the "SetRules"
#     resource), info, set, info again, info --json, and a scan;
#   - app_tests.exe, the window's tests on Qt's offscreen platform, against a
#     detector-sim with a control line on COM5 (detector) and COM6 (control);
#   - the programs as Windows shows them: version resources, the icon's
#     sizes, the files the window opens (a Wine file trace), the command
#     line on a console and on a pipe whose reader goes away;
#   - on Xvfb with Qt's windows platform: the layout tests under Wine's
#     Tahoma, and the real window driven with mouse clicks (connect, normally
#     open, closed inside a wait; administrator mode), with screenshots kept
#     in MINGW_BUILD_DIR/screenshots.
#   - the installer and the ZIP: install, upgrade, uninstall, and the
#     installer's own checks in .ci/wine-installer.sh (failures rolled back,
#     running copies, a second folder, downgrades, old Windows, the licence
#     and notices, its version resource, its pages driven and screenshot).
#
#   .ci/wine-stage.sh LINUX_BUILD_DIR [MINGW_BUILD_DIR]
#
# LINUX_BUILD_DIR is a finished Linux build (bin/detector-sim and
# bin/detector-setup-cli are used); MINGW_BUILD_DIR defaults to build-mingw
# in the repository. Needs g++-mingw-w64-x86-64-posix, wine64 (with wine),
# fonts-wine, googletest, socat, xvfb, xdotool, x11-utils and imagemagick,
# and what .ci/build-qt-windows.sh needs. DS_XVFB_DISPLAY (a number) picks
# the X display; by default Xvfb takes a free one. Prints PASS/FAIL per check
# and exits non-zero when anything failed, including when Wine is missing or
# will not start.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux_build=${1:?usage: wine-stage.sh LINUX_BUILD_DIR [MINGW_BUILD_DIR]}
linux_build=$(cd "$linux_build" && pwd)
mingw_build=${2:-$root/build-mingw}
started=$SECONDS

passes=0
failures=0
pass() { echo "wine-stage: PASS $*"; passes=$((passes + 1)); }
fail() { echo "wine-stage: FAIL $*"; failures=$((failures + 1)); }
die() {
    echo "wine-stage: FAIL $*"
    echo "wine-stage: stopped after $((SECONDS - started)) s"
    exit 1
}

for tool in x86_64-w64-mingw32-g++-posix wine wineserver wineboot socat Xvfb xdotool xwininfo \
        import; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done
[[ -x "$linux_build/bin/detector-sim" ]] || die "no $linux_build/bin/detector-sim (build Linux first)"
[[ -x "$linux_build/bin/detector-setup-cli" ]] || die "no $linux_build/bin/detector-setup-cli"

# --- Qt for Windows ------------------------------------------------------------
qt_started=$SECONDS
qt_prefix=$(bash "$root/.ci/build-qt-windows.sh" | tail -n1) && [[ -f "$qt_prefix/.complete" ]] ||
    die "Qt for Windows (.ci/build-qt-windows.sh)"
pass "Qt for Windows in $qt_prefix ($((SECONDS - qt_started)) s)"
qt_toolchain=$qt_prefix/lib/cmake/Qt6/qt.toolchain.cmake

# --- cross-build -------------------------------------------------------------
targets=(detector-setup detector-setup-cli text_tests rules_tests serial_tests com_pair_tests app_tests)
mkdir -p "$mingw_build"
mingw_build=$(cd "$mingw_build" && pwd)
# A folder configured with another toolchain (or another Qt) starts afresh.
if [[ -f "$mingw_build/CMakeCache.txt" ]] &&
   ! grep -qxE "CMAKE_TOOLCHAIN_FILE:[A-Z]+=$qt_toolchain" "$mingw_build/CMakeCache.txt"; then
    rm -rf "$mingw_build/CMakeCache.txt" "$mingw_build/CMakeFiles"
fi
build_started=$SECONDS
if ! cmake -S "$root" -B "$mingw_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDS_WERROR=ON \
        >"$mingw_build/configure.log" 2>&1; then
    cat "$mingw_build/configure.log"
    die "MinGW configure"
fi
if ! cmake --build "$mingw_build" --target "${targets[@]}" >"$mingw_build/build.log" 2>&1; then
    grep -E -B2 -A12 'error|FAILED' "$mingw_build/build.log" | head -120
    die "MinGW build"
fi
pass "MinGW build of ${targets[*]} ($((SECONDS - build_started)) s)"
bin=$mingw_build/bin

# The programs run on a bare Windows: they import only the system's DLLs
# (no Qt, C++ run-time or thread library DLLs).
system_dlls='^(advapi32|authz|cfgmgr32|comctl32|comdlg32|d3d11|d3d9|dwmapi|dxgi|gdi32|imm32'
system_dlls+='|kernel32|msvcrt|netapi32|ole32|oleaut32|setupapi|shcore|shell32|shlwapi|user32'
system_dlls+='|userenv|uxtheme|version|winmm|ws2_32|wtsapi32|api-ms-win-[a-z0-9-]+)\.dll$'
for exe in detector-setup detector-setup-cli; do
    imports=$(x86_64-w64-mingw32-objdump -p "$bin/$exe.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' |
              tr '[:upper:]' '[:lower:]')
    others=$(grep -vE "$system_dlls" <<<"$imports" | paste -sd' ')
    if [[ -n "$imports" && -z "$others" ]]; then
        pass "$exe.exe imports only system DLLs ($(wc -l <<<"$imports") of them)"
    else
        fail "$exe.exe imports non-system DLLs: $others"
    fi
done

# The executables' resources: icon group, manifest, built-in rules.
for exe in detector-setup detector-setup-cli; do
    resources=$(x86_64-w64-mingw32-windres -i "$bin/$exe.exe" -J coff -O rc 2>&1 |
                grep -A2 'Type:' | grep -E 'Type:|Name:' | tr -s ' \n' ' ')
    if [[ "$resources" == *'Type: group icon Name: "IDI_ICON1"'* &&
          "$resources" == *'Type: rcdata Name: "SETRULES"'* &&
          "$resources" == *'Type: 24 Name: 1.'* ]] &&
       grep -qa 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$bin/$exe.exe" &&
       grep -qa 'level="asInvoker"' "$bin/$exe.exe"; then
        pass "$exe.exe carries icon IDI_ICON1, manifest (common controls 6, asInvoker), SetRules"
    else
        fail "resources of $exe.exe: $resources"
    fi
done

size_mb() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.1f MB", b / 1048576 }'; }
x86_64-w64-mingw32-strip -o "$mingw_build/detector-setup.stripped.exe" "$bin/detector-setup.exe"
echo "wine-stage: detector-setup.exe $(size_mb "$bin/detector-setup.exe")," \
     "stripped $(size_mb "$mingw_build/detector-setup.stripped.exe")"
rm -f "$mingw_build/detector-setup.stripped.exe"

# --- Wine --------------------------------------------------------------------
export WINEPREFIX=$mingw_build/wineprefix
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer prompts
# Wine takes its locale, and so the ANSI code page, from LANG: a Russian
# Windows (code page 1251), as the detectors' users have. Only Wine's own
# processes get it. The same glibc locale lets Wine give Cyrillic file names
# to the Linux side; where the system lacks it, a private copy is made.
wine_locale=(LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8)
if [[ "$(env "${wine_locale[@]}" locale charmap 2>/dev/null)" != UTF-8 ]]; then
    if [[ ! -d "$mingw_build/locale/ru_RU.UTF-8" ]]; then
        mkdir -p "$mingw_build/locale"
        localedef -i ru_RU -f UTF-8 "$mingw_build/locale/ru_RU.UTF-8" \
            >"$mingw_build/localedef.log" 2>&1 ||
            { cat "$mingw_build/localedef.log"; die "localedef ru_RU.UTF-8 (package locales)"; }
    fi
    wine_locale+=(LOCPATH="$mingw_build/locale")
fi
wine() { env "${wine_locale[@]}" wine "$@"; }
wineboot() { env "${wine_locale[@]}" wineboot "$@"; }
wineserver() { env "${wine_locale[@]}" wineserver "$@"; }
work=$(mktemp -d)
# Processes this stage started, ended on the way out.
pids=()
cleanup() {
    wineserver -k 2>/dev/null
    ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The X display comes first: Wine's desktop process, started with the first
# program, keeps the display it found (none: no window would show).
if [[ -n "${DS_XVFB_DISPLAY:-}" ]]; then
    Xvfb ":$DS_XVFB_DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    display=$DS_XVFB_DISPLAY
else
    exec 9>"$work/xvfb.display"
    Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    exec 9>&-
    display=
fi
for _ in $(seq 100); do
    [[ -z "$display" ]] && display=$(tr -dc 0-9 <"$work/xvfb.display")
    [[ -n "$display" ]] && DISPLAY=:$display xwininfo -root >/dev/null 2>&1 && break
    sleep 0.1
done
export DISPLAY=:$display
if ! xwininfo -root >/dev/null 2>&1; then
    cat "$work/xvfb.log"
    die "Xvfb does not start"
fi

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; die "wineboot -i"; }
    wineserver -w
fi
# Tahoma is a system font on Windows; Wine's likeness (fonts-wine) goes
# where Windows keeps it, so that the windows platform finds it by name.
tahoma=/usr/share/wine/fonts/tahoma.ttf
[[ -f "$tahoma" ]] || die "no $tahoma (package fonts-wine)"
cp "$tahoma" /usr/share/wine/fonts/tahomabd.ttf "$WINEPREFIX/drive_c/windows/Fonts/" ||
    die "copying Tahoma into the Wine prefix"
wine cmd /c echo ready >"$work/ready.out" 2>&1 && grep -q ready "$work/ready.out" ||
    { cat "$work/ready.out"; die "Wine does not start a program"; }
pass "Wine prefix ready ($((SECONDS - started)) s)"

# Runs a Windows program under Wine; Wine's console output ends lines with CR.
win() { wine "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# --- the far ends: simulated detector and a joined pty pair ----------------------
"$linux_build/bin/detector-sim" </dev/null >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" 2>"$work/socat.err" &
pids+=($!)
# The window's detector, with its control line; it ends with its input.
mkfifo "$work/ctl-sim.in"
"$linux_build/bin/detector-sim" --control <"$work/ctl-sim.in" >"$work/ctl-sim.out" \
    2>"$work/ctl-sim.err" &
pids+=($!)
exec 8>"$work/ctl-sim.in"
for _ in $(seq 100); do
    [[ -s "$work/sim.out" && -e "$work/a" && -e "$work/b" ]] &&
        (($(wc -l <"$work/ctl-sim.out") >= 2)) && break
    sleep 0.05
done
sim_pty=$(head -n1 "$work/sim.out")
[[ -c "$sim_pty" ]] || { cat "$work/sim.err"; die "detector-sim gave no pty"; }
[[ -e "$work/a" && -e "$work/b" ]] || { cat "$work/socat.err"; die "socat gave no pty pair"; }
pair_a=$(readlink -f "$work/a")
pair_b=$(readlink -f "$work/b")
ctl_detector=$(sed -n 1p "$work/ctl-sim.out")
ctl_line=$(sed -n 2p "$work/ctl-sim.out")
[[ -c "$ctl_detector" && -c "$ctl_line" ]] ||
    { cat "$work/ctl-sim.err"; die "detector-sim --control gave no ptys"; }

# COM ports are read from HKLM\Software\Wine\Ports when wineserver starts.
ports_key='HKLM\Software\Wine\Ports'
wine reg delete "$ports_key" /f >/dev/null 2>&1
for mapping in "COM7=$sim_pty" "COM3=$pair_a" "COM12=$pair_b" "COM5=$ctl_detector" \
        "COM6=$ctl_line"; do
    wine reg add "$ports_key" /v "${mapping%%=*}" /t REG_SZ /d "${mapping#*=}" /f >/dev/null 2>&1 ||
        die "wine reg add ${mapping}"
done
# Wine draws the windows' frames itself, as Windows does, instead of leaving
# them to a window manager (Xvfb has none: hiding a managed window would wait
# two seconds for one).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
    die "wine reg add Managed"
wineserver -k
wineserver -w
# One server for the whole stage: a server that shuts down after its idle
# time while the next program connects fails that program.
wineserver -p >"$work/wineserver.log" 2>&1
echo "wine-stage: COM7=$sim_pty (detector-sim), COM3=$pair_a, COM12=$pair_b (joined pair)," \
     "COM5=$ctl_detector COM6=$ctl_line (detector-sim --control)"

# --- tests ---------------------------------------------------------------------
for tests in text_tests rules_tests serial_tests; do
    if win "$bin/$tests.exe" >"$work/$tests.out" 2>&1; then
        pass "$tests.exe ($(grep -E '^\[  PASSED  \]' "$work/$tests.out"))"
    else
        cat "$work/$tests.out"
        fail "$tests.exe"
    fi
done

if DS_TEST_PORT_A=COM3 DS_TEST_PORT_B=COM12 win "$bin/com_pair_tests.exe" >"$work/pair.out" 2>&1; then
    pass "com_pair_tests.exe on COM3/COM12 ($(grep -E '^\[  PASSED  \]' "$work/pair.out"))"
else
    cat "$work/pair.out"
    fail "com_pair_tests.exe on COM3/COM12"
fi

cli=$bin/detector-setup-cli.exe

win "$cli" ports >"$work/ports.out" 2>"$work/ports.err"
listed=$(tr '\n' ' ' <"$work/ports.out")
sorted=$(grep -o '[0-9]*' "$work/ports.out" | paste -sd' ')
expected=$(grep -o '[0-9]*' "$work/ports.out" | sort -n | paste -sd' ')
if grep -qx COM7 "$work/ports.out" && [[ "$sorted" == "$expected" ]] &&
        [[ "$(grep -xE 'COM(3|7|12)' "$work/ports.out" | paste -sd' ')" == "COM3 COM7 COM12" ]]; then
    pass "ports lists COM3 COM7 COM12 in number order: $listed"
else
    cat "$work/ports.err"
    fail "ports: $listed"
fi

win "$cli" rules >"$work/rules-win.out" 2>"$work/rules-win.err"
"$linux_build/bin/detector-setup-cli" rules >"$work/rules-linux.out"
if [[ -s "$work/rules-win.out" ]] && cmp -s "$work/rules-win.out" "$work/rules-linux.out"; then
    pass "rules from the SetRules resource match the Linux build ($(wc -l <"$work/rules-win.out") lines)"
else
    cat "$work/rules-win.err"
    diff "$work/rules-linux.out" "$work/rules-win.out" | head -20
    fail "rules from the SetRules resource"
fi

# Runs the CLI on COM7 and checks its output holds every expected line.
check_cli() {
    local title=$1 expected=$2
    shift 2
    local out=$work/cli.out status
    win "$cli" "$@" >"$out" 2>&1
    status=$?
    local line missing=
    while IFS= read -r line; do
        grep -qxF "$line" "$out" || missing+=" [$line]"
    done <<<"$expected"
    if [[ $status -eq 0 && -z "$missing" ]]; then
        pass "$title: $(paste -sd' ' "$out")"
    else
        cat "$out"
        fail "$title (exit $status, missing:$missing)"
    fi
}
check_cli "info --port COM7" $'firmware: TQH3.001.007\nloop: nc\ntamper: -' info --port COM7
check_cli "set --port COM7 --loop no" $'firmware: TQH3.001.007\nloop: no' set --port COM7 --loop no
check_cli "info shows the new loop mode" $'loop: no\ntamper: -' info --port COM7
check_cli "info in administrator mode" $'loop: no\ntamper: nc' info --port COM7 qurvo
check_cli "info --json" $'  "port": "COM7",\n  "firmware": "TQH3.001.007",\n  "loop": "no",' \
    info --port COM7 --json

# What each port is (SetupAPI): every listed port is still listed.
if win "$cli" ports --long >"$work/long.out" 2>"$work/long.err" &&
        [[ "$(cut -d' ' -f1 "$work/long.out" | paste -sd' ')" == "$(paste -sd' ' "$work/ports.out")" ]]; then
    pass "ports --long: $(paste -sd'|' "$work/long.out")"
else
    cat "$work/long.out" "$work/long.err"
    fail "ports --long"
fi

# Every port at once, one "+v" each: the detector on COM7, silence elsewhere.
scan_started=$SECONDS
if win "$cli" scan >"$work/scan.out" 2>"$work/scan.err" &&
        grep -qE '^COM7( \(.*\))?: TQH3.001.007, loop: yes, tamper: no$' "$work/scan.out" &&
        grep -qE '^COM3( \(.*\))?: нет ответа$' "$work/scan.out"; then
    pass "scan in $((SECONDS - scan_started)) s: $(paste -sd'|' "$work/scan.out")"
else
    cat "$work/scan.out" "$work/scan.err"
    fail "scan"
fi

# File names beyond the ANSI code page's reach and Cyrillic ones (which it
# holds, but not as UTF-8) reach the files: the rules read, the report written.
named=$work/папка-ü-😀
mkdir -p "$named"
printf '[LOOP]\nABC1.000=1..2\n[TAMPER]\nABC1.000=3\n' >"$named/правила.ini"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
if win "$cli" rules --rules "$(winpath "$named/правила.ini")" >"$work/named.out" 2>&1 &&
        [[ "$(paste -sd' ' "$work/named.out")" == "[LOOP] ABC1.000.001 ABC1.000.002 [TAMPER] ABC1.000.003" ]] &&
        win "$cli" set --port COM7 --loop nc --report "$(winpath "$named/отчёт.jsonl")" \
            >>"$work/named.out" 2>&1 &&
        grep -q '"port":"COM7","firmware":"TQH3.001.007","result":"ok","loop":"nc"' \
            "$named/отчёт.jsonl"; then
    pass "--rules and --report with Cyrillic and non-ANSI file names"
else
    cat "$work/named.out"
    ls "$named"
    fail "--rules and --report with Cyrillic and non-ANSI file names"
fi

# --- the window's tests, offscreen ----------------------------------------------
# Wine hands a WINEQT_* variable in as QT_* (it drops the host's QT_*).
# Offscreen, Qt finds no system fonts on Windows: it is given Wine's (Tahoma).
fontdir='Z:\usr\share\wine\fonts'
# Cases that cannot run under Wine; each says why when it skips.
wine_skips="MainFormFaults.portHeldElsewhereIsReportedAsBusy"
wine_skips+=" MainFormFont.labelsMeasureTheirLaidOutWidthInTahoma"
# Runs app_tests.exe with ARGS; passes when every test passed or is a known
# skip, and shows the skip reasons.
check_app_tests() {
    local title=$1 out=$work/app-tests.out
    shift
    local started_at=$SECONDS status
    DS_TEST_DETECTOR_PORT=COM5 DS_TEST_DETECTOR_CONTROL=COM6 WINEQT_QPA_FONTDIR=$fontdir \
        win "$bin/app_tests.exe" "$@" >"$out" 2>&1
    status=$?
    local skipped reasons
    skipped=$(sed -n 's/^\[  SKIPPED \] \([^ ]*\)$/\1/p' "$out" | paste -sd' ')
    reasons=$(grep -A1 ': Skipped$' "$out" | grep -vE ': Skipped$|^--$' | sort -u | paste -sd';')
    if [[ $status -eq 0 ]] && grep -qE '^\[  PASSED  \]' "$out" &&
       [[ -z "$(comm -23 <(tr ' ' '\n' <<<"$skipped" | sort) <(tr ' ' '\n' <<<"$wine_skips" | sort) |
                grep .)" ]]; then
        pass "$title: $(grep -E '^\[  PASSED  \]' "$out") in $((SECONDS - started_at)) s" \
             "${skipped:+(skipped under Wine: $skipped: $reasons)}"
    else
        grep -vE '^\[       OK \]|^\[ RUN      \]' "$out" | head -80
        fail "$title (exit $status${skipped:+, skipped: $skipped})"
    fi
}
check_app_tests "app_tests.exe offscreen, detector on COM5"

# --- the window on Xvfb, Qt's windows platform ------------------------------------
check_app_tests "layout tests on Xvfb (windows platform, Wine's Tahoma)" \
    --gtest_filter='MainFormStart.*:MainFormFont.*:MainFormScale.*' -platform windows

shots=$mingw_build/screenshots
rm -rf "$shots"
mkdir -p "$shots"
title='Настройка датчика'

# Requests to the window's detector over its control line (TSimControl.h);
# prints the reply's first line, or the commands received, space-separated.
exec 7<>"$ctl_line"
sim_ask() {
    local line rest=0 words=()
    printf '%s\n' "$1" >&7
    IFS= read -r -t 3 line <&7 || return 1
    if [[ "$1" == commands && "$line" == "ok "* ]]; then
        rest=${line#ok }
        line=
        while ((rest-- > 0)); do
            IFS= read -r -t 3 line <&7 || return 1
            words+=("$line")
        done
        line="${words[*]}"
    fi
    printf '%s\n' "$line"
}
# Waits up to 5 s until the detector has received exactly WANTED.
wait_commands() {
    local got=
    for _ in $(seq 100); do
        got=$(sim_ask commands)
        [[ "$got" == "$1" ]] && return 0
        sleep 0.05
    done
    echo "wine-stage: the detector received [$got], not [$1]"
    return 1
}
# Starts the window with ARGS; sets win_pid and win_id (its X window).
start_window() {
    env "${wine_locale[@]}" wine "$bin/detector-setup.exe" "$@" \
        >"$work/window.out" 2>&1 &
    win_pid=$!
    pids+=($win_pid)
    win_id=
    for _ in $(seq 300); do
        for id in $(xdotool search --classname detector-setup.exe 2>/dev/null); do
            [[ "$(xdotool getwindowname "$id" 2>/dev/null)" == "$title" ]] &&
                xwininfo -id "$id" | grep -q 'IsViewable' && win_id=$id
        done
        [[ -n "$win_id" ]] && break
        sleep 0.1
    done
    [[ -n "$win_id" ]] || return 1
    sleep 0.5 # the first paint
    # The client area inside Wine's frame: borders of one width, a caption
    # of 19 pixels above, and the laid-out client height of 292.
    eval "$(xdotool getwindowgeometry --shell "$win_id")"
    frame_left=$(((HEIGHT - 292 - 19) / 2))
    frame_top=$((frame_left + 19))
    echo "wine-stage: window ${WIDTH}x$HEIGHT, client at $frame_left,$frame_top"
}
# Clicks at X,Y of the window's client area.
click() { xdotool mousemove --window "$win_id" $(($1 + frame_left)) $(($2 + frame_top)) click 1; }
shoot() { import -window "$win_id" "$shots/$1"; }
# Asks the window to close, as a window manager does for its close button
# (Alt+F4 on the focused window), and waits up to LIMIT ms for the process
# to end; prints how long it took.
close_window() {
    local limit=$1 waited=0
    xdotool windowfocus --sync "$win_id" 2>/dev/null
    xdotool key --clearmodifiers alt+F4
    local from=$(date +%s%N)
    while kill -0 "$win_pid" 2>/dev/null && ((waited < limit)); do
        sleep 0.02
        waited=$((($(date +%s%N) - from) / 1000000))
    done
    echo "$waited"
    ! kill -0 "$win_pid" 2>/dev/null
}

# The connect button and the "normally open" radio button, at the middle of
# their laid-out rectangles: the button at 16,56 (150x25) in the connection
# group at 3,3; the radio at 24,45 (14x17) in the panel at 8,16 of the
# settings group at 181,3.
connect_x=$((3 + 16 + 150 / 2)) connect_y=$((3 + 56 + 25 / 2))
open_x=$((181 + 8 + 24 + 14 / 2)) open_y=$((3 + 16 + 45 + 17 / 2))

driven() {
    [[ "$(sim_ask reset)" == ok ]] || { echo "wine-stage: no reset"; return 1; }
    start_window --port=COM5 || { echo "wine-stage: no window"; return 1; }
    shoot idle.png
    click "$connect_x" "$connect_y"
    wait_commands "+v +ms" || return 1
    sleep 0.3
    shoot connected.png
    click "$open_x" "$open_y"
    wait_commands "+v +ms +ms=00" || return 1
    [[ "$(sim_ask state)" == "ok 0 1 0" ]] || { echo "wine-stage: loop not 00"; return 1; }
    sleep 0.3
    shoot normally-open.png
    # Disconnect, silence the detector, connect: the window waits for "+v".
    click "$connect_x" "$connect_y"
    sleep 0.5
    [[ "$(sim_ask 'fault silent')" == ok ]] || return 1
    click "$connect_x" "$connect_y"
    wait_commands "+v +ms +ms=00 +v" || return 1
    sleep 0.5
    local took
    took=$(close_window 1000) || { echo "wine-stage: still running after ${took} ms"; return 1; }
    echo "wine-stage: closed inside the wait, gone after $took ms"
}
if driven; then
    pass "window on COM5: clicked connect (+v +ms), normally open (+ms=00 written)," \
         "closed inside a wait: process gone within 1 s"
else
    cat "$work/window.out"
    fail "the driven window"
fi
kill "$win_pid" 2>/dev/null

admin() {
    [[ "$(sim_ask 'reset --tamper no')" == ok ]] || return 1
    start_window --port=COM5 qurvo || { echo "wine-stage: no window"; return 1; }
    click "$connect_x" "$connect_y"
    wait_commands "+v +ms +mt" || return 1
    sleep 0.3
    shoot admin.png
    close_window 3000 >/dev/null
}
if admin; then
    pass "window in administrator mode: connected (+v +ms +mt), closed"
else
    cat "$work/window.out"
    fail "the window in administrator mode"
fi
kill "$win_pid" 2>/dev/null
exec 7>&-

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
        grep -qxF 'Использование:' <<<"$console_text"; then
    pass "console: Cyrillic as written (a message of 2,500 letters too), --version and /? print" \
         "detector-setup-cli $program_version"
else
    cat -A "$console_out" | head -20
    fail "the command line on a console"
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

# --- the installer and the portable ZIP --------------------------------------------
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$mingw_build/CMakeCache.txt")
setup=$mingw_build/detector-setup-$version-setup.exe
zip=$mingw_build/detector-setup-$version-portable.zip
package_started=$SECONDS
if cmake --build "$mingw_build" --target installer portable-zip >"$work/package.log" 2>&1 &&
        [[ -f "$setup" && -f "$zip" ]]; then
    pass "installer $(basename "$setup") ($(size_mb "$setup")), ZIP $(basename "$zip")" \
         "($(size_mb "$zip")) in $((SECONDS - package_started)) s"
else
    cat "$work/package.log"
    fail "building the installer and the ZIP"
fi

install_dir='C:\Program Files\Detector Setup'
installed=$WINEPREFIX/drive_c/Program\ Files/Detector\ Setup
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$title.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\detector-setup'
# The installer refuses Windows older than 10, and this Wine says Windows 7
# unless told otherwise: the installer is told Windows 10.
wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$setup")" /v Version /t REG_SZ \
    /d win10 /f >/dev/null 2>&1
# The value NAME of the Add/Remove Programs entry (empty when there is none).
uninstall_value() {
    wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
# Waits up to 30 s until PATH is gone (the uninstaller runs from a copy of
# itself and returns at once).
wait_gone() {
    for _ in $(seq 300); do
        [[ -e "$1" ]] || return 0
        sleep 0.1
    done
    return 1
}

installs() {
    win "$setup" /S || { echo "wine-stage: the installer failed"; return 1; }
    local file
    for file in detector-setup.exe detector-setup-cli.exe uninstall.exe; do
        [[ -f "$installed/$file" ]] || { echo "wine-stage: no $install_dir\\$file"; return 1; }
    done
    cmp -s "$installed/detector-setup.exe" "$mingw_build/package/detector-setup.exe" ||
        { echo "wine-stage: the installed window is not the packaged one"; return 1; }
    [[ -f "$shortcut" ]] || { echo "wine-stage: no Start-menu entry $shortcut"; return 1; }
    # The entry starts the window and takes its icon from it.
    [[ "$(strings -el "$shortcut" | grep -ci 'Detector Setup\\detector-setup.exe')" -ge 1 ]] ||
        { echo "wine-stage: the Start-menu entry does not name the window"; return 1; }
    [[ "$(uninstall_value DisplayVersion)" == "$version" &&
       "$(uninstall_value QuietUninstallString)" == "\"$install_dir\\uninstall.exe\" /S" ]] ||
        { echo "wine-stage: the Add/Remove Programs entry is missing or wrong"; return 1; }
}
if installs; then
    pass "silent install into $install_dir: both programs, uninstaller, Start-menu entry" \
         "(the window, its icon), Add/Remove Programs entry (version $version)"
else
    fail "silent install"
fi

win "$installed/detector-setup-cli.exe" rules >"$work/rules-installed.out" 2>&1
if [[ -s "$work/rules-installed.out" ]] && cmp -s "$work/rules-installed.out" "$work/rules-linux.out"; then
    pass "installed detector-setup-cli.exe rules matches the Linux build"
else
    diff "$work/rules-linux.out" "$work/rules-installed.out" | head -10
    fail "installed detector-setup-cli.exe rules"
fi

bin_saved=$bin
bin=$installed
if start_window; then
    shoot installed.png
    close_window 3000 >/dev/null
    pass "the installed window starts ($install_dir\\detector-setup.exe)"
else
    cat "$work/window.out"
    fail "the installed window does not start"
fi
kill "$win_pid" 2>/dev/null
bin=$bin_saved

# An administrator's settings.ini survives an upgrade and an uninstall.
cp "$root/resources/SetRules.txt" "$installed/settings.ini"
survives() {
    win "$setup" /S || { echo "wine-stage: the upgrade failed"; return 1; }
    cmp -s "$installed/settings.ini" "$root/resources/SetRules.txt" ||
        { echo "wine-stage: settings.ini changed by the upgrade"; return 1; }
    win "$installed/uninstall.exe" /S || { echo "wine-stage: the uninstaller failed"; return 1; }
    wait_gone "$installed/uninstall.exe" || { echo "wine-stage: uninstall.exe stays"; return 1; }
    local file
    for file in detector-setup.exe detector-setup-cli.exe; do
        [[ ! -e "$installed/$file" ]] || { echo "wine-stage: $file stays"; return 1; }
    done
    [[ ! -e "$shortcut" ]] || { echo "wine-stage: the Start-menu entry stays"; return 1; }
    [[ -z "$(uninstall_value DisplayVersion)" ]] ||
        { echo "wine-stage: the Add/Remove Programs entry stays"; return 1; }
    cmp -s "$installed/settings.ini" "$root/resources/SetRules.txt" ||
        { echo "wine-stage: settings.ini is gone or changed"; return 1; }
}
if survives; then
    pass "settings.ini survives a silent upgrade and a silent uninstall, which removes" \
         "the programs, the Start-menu entry and the Add/Remove Programs entry"
else
    ls -la "$installed" 2>&1
    fail "settings.ini across upgrade and uninstall"
fi
rm -rf "$installed"

# The portable ZIP: the same two programs, run from wherever it is unpacked.
portable=$WINEPREFIX/drive_c/portable
rm -rf "$portable"
mkdir -p "$portable"
portable_ok() {
    (cd "$portable" && unzip -q "$zip") || return 1
    local folder=$portable/detector-setup-$version
    local files="LICENSE.txt THIRD-PARTY-NOTICES.txt detector-setup-cli.exe detector-setup.exe"
    files+=" translations translations/qtbase_ru.qm"
    [[ "$(cd "$folder" && find . -mindepth 1 | sed 's#^\./##' | LC_ALL=C sort | paste -sd' ')" == "$files" ]] ||
        { echo "wine-stage: the ZIP holds $(cd "$folder" && find . -mindepth 1 | paste -sd' ')"; return 1; }
    cmp -s "$folder/translations/qtbase_ru.qm" "$mingw_build/bin/translations/qtbase_ru.qm" ||
        return 1
    cmp -s "$folder/detector-setup.exe" "$mingw_build/package/detector-setup.exe" || return 1
    win "$folder/detector-setup-cli.exe" rules >"$work/rules-portable.out" 2>&1
    cmp -s "$work/rules-portable.out" "$work/rules-linux.out" ||
        { echo "wine-stage: rules from the ZIP's command line differ"; return 1; }
}
if portable_ok; then
    pass "portable ZIP: the two programs in detector-setup-$version, rules match the Linux build"
else
    fail "portable ZIP"
fi
rm -rf "$portable"

# --- the installer's faults, notices and pages (its own script) --------------------
source "$root/.ci/wine-installer.sh"

echo "wine-stage: screenshots in $shots: $(cd "$shots" && ls | paste -sd' ')"

echo "wine-stage: took $((SECONDS - started)) s"
echo "wine-stage: $passes passed, $failures failed"
((failures == 0))
