# Sourced by .ci/wine-stage.sh: the window's tests offscreen and on Xvfb, and
# the real window driven with mouse clicks (screenshots in shots). Defines
# start_window, close_window and the other window helpers later pieces use.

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
