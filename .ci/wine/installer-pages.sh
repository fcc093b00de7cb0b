# Sourced by .ci/wine-stage.sh: the installer's and the uninstaller's pages,
# driven with xdotool under Xvfb, with screenshots (setup-*.png,
# uninstall-*.png in the stage's screenshots folder).

# --- the pages, driven ----------------------------------------------------------------------
# Waits up to 20 s for a shown window named NAME that is none of the ids in
# SEEN; prints its id.
await_window() {
    local seen=" ${2:-} " id
    for _ in $(seq 200); do
        for id in $(xdotool search --onlyvisible --name "^$1 ?\$" 2>/dev/null); do
            [[ "$seen" == *" $id "* ]] || { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    echo "wine-stage: no window \"$1\"" >&2
    return 1
}
press() { timeout 5 xdotool windowfocus --sync "$1" 2>/dev/null; xdotool key --clearmodifiers "$2"; }
# Waits up to 10 s until window ID is gone.
await_closed() {
    for _ in $(seq 100); do
        xwininfo -id "$1" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
snap() { sleep 0.6; import -window "$1" "$shots/$2"; }
# Starts the installer with ARGS in the background; sets run_pid.
run_setup() {
    env "${wine_locale[@]}" wine cmd /c "$setup_line $*" >/dev/null 2>&1 &
    run_pid=$!
    pids+=($run_pid)
}
# Waits up to 60 s for the background installer to end; sets status to its
# exit code (124 when it had to be ended).
setup_status() {
    for _ in $(seq 600); do
        if ! kill -0 "$run_pid" 2>/dev/null; then
            wait "$run_pid"
            status=$?
            return 0
        fi
        sleep 0.1
    done
    echo "wine-stage: the installer did not end" >&2
    end_leftovers
    status=124
}
# Waits up to SECONDS (30) until FILE is newer than the stamp.
await_newer() {
    for _ in $(seq $((${2:-30} * 10))); do
        [[ "$1" -nt "$work/stamp" ]] && return 0
        sleep 0.1
    done
    return 1
}

# Ends whatever installer or uninstaller a failed step left open, so that
# the next step finds its own windows.
end_leftovers() {
    local id pid
    for id in $(xdotool search --onlyvisible --name "^($setup_title|$uninstall_title) ?\$" 2>/dev/null); do
        pid=$(xdotool getwindowpid "$id" 2>/dev/null) && kill "$pid" 2>/dev/null
    done
    kill "$run_pid" 2>/dev/null
    wait "$run_pid" 2>/dev/null
}
run_pid=

driven_install() {
    local main box app status
    touch "$work/stamp"
    run_setup
    main=$(await_window "$setup_title") || return 1
    snap "$main" setup-directory.png
    press "$main" Return
    await_newer "$installed/uninstall.exe" || { echo "wine-stage: nothing installed"; return 1; }
    sleep 1
    snap "$main" setup-finish.png
    # "Запустить" is ticked: "Готово" starts the window, through Explorer.
    press "$main" Return
    app=$(await_window "$title") || return 1
    setup_status
    [[ "$status" == 0 ]] || { echo "wine-stage: exit $status"; return 1; }
    press "$app" alt+F4
    await_closed "$app" || { echo "wine-stage: the started window does not close"; return 1; }
}
if driven_install; then
    pass "driven install: the folder page, the finish page, «Запустить» starts the window"
else
    fail "the driven install"
    end_leftovers
fi

driven_running() {
    local main box status
    bin_saved=$bin
    bin=$installed
    start_window || { bin=$bin_saved; return 1; }
    bin=$bin_saved
    touch "$work/stamp"
    run_setup
    main=$(await_window "$setup_title") || return 1
    snap "$main" setup-upgrade.png
    press "$main" Return
    box=$(await_window "$setup_title" "$main") || return 1
    snap "$box" setup-running.png
    # The window ends (under the installer's question, Wine does not pass it
    # the Alt+F4 that close_window sends).
    kill "$win_pid"
    wait "$win_pid" 2>/dev/null
    # «Повтор»; Wine may hold the closed program's file a moment longer, and
    # then asks again.
    local attempt
    for attempt in 1 2 3; do
        sleep 0.5
        press "$box" Return
        await_newer "$installed/uninstall.exe" 10 && break
        box=$(await_window "$setup_title" "$main") || return 1
    done
    await_newer "$installed/uninstall.exe" 1 || { echo "wine-stage: not upgraded"; return 1; }
    sleep 1
    press "$main" space   # no «Запустить»
    press "$main" Return
    setup_status
    [[ "$status" == 0 ]] || { echo "wine-stage: exit $status"; return 1; }
}
if driven_running; then
    pass "driven upgrade over the running window: asked to close it, «Повтор» after closing installs"
else
    kill "$win_pid" 2>/dev/null
    fail "the driven upgrade over a running window"
    end_leftovers
fi

# Runs the installer with ARGS until its first message box, takes SHOT,
# answers KEY and expects exit STATUS.
driven_question() {
    local shot=$1 key=$2 expected=$3 box status
    shift 3
    run_setup "$@"
    box=$(await_window "$setup_title") || return 1
    snap "$box" "$shot"
    press "$box" "$key"
    setup_status
    [[ "$status" == "$expected" ]] || { echo "wine-stage: $shot: exit $status"; return 1; }
}
driven_refusals() {
    wine reg add "$uninstall_key" /v DisplayVersion /t REG_SZ /d 99.0.0 /f >/dev/null 2>&1
    driven_question setup-downgrade.png Return 5 || return 1   # «Нет» is the default
    wine reg add "$uninstall_key" /v DisplayVersion /t REG_SZ /d "$version" /f >/dev/null 2>&1
    wine_version_for win7 || return 1
    driven_question setup-old-windows.png Return 6 || return 1
    wine_version_for win10
    driven_question setup-usage.png Return 8 /BOGUS || return 1
}
if driven_refusals; then
    pass "driven: the downgrade question (answered «Нет»: exit 5), Windows 7 refused (exit 6)," \
         "an unknown switch refused with its message (exit 8)"
else
    wine_version_for win10
    fail "the driven refusals"
    end_leftovers
fi

# A folder in a file's place (our check), then in its staged copy's place
# (NSIS's own question): told, rolled back, exit 3.
driven_failure() {
    local blocker=$1 shot=$2 aborted=$3 main box status
    mkdir -p "$first/$blocker"
    run_setup "/D=$(cpath "$first")"
    main=$(await_window "$setup_title") || return 1
    press "$main" Return
    box=$(await_window "$setup_title" "$main") || return 1
    snap "$box" "$shot"
    if [[ "$blocker" == *.new ]]; then press "$box" Escape; else press "$box" Return; fi
    [[ -z "$aborted" ]] || snap "$main" "$aborted"
    press "$main" Return
    setup_status
    [[ "$status" == 3 ]] || { echo "wine-stage: $shot: exit $status"; return 1; }
    [[ "$(listing "$first")" == "$blocker" ]] ||
        { echo "wine-stage: left behind: $(listing "$first")"; return 1; }
    rm -rf "$first"
}
if driven_failure detector-setup.exe setup-folder-in-the-way.png setup-aborted.png &&
   driven_failure detector-setup-cli.exe.new setup-write-error.png ""; then
    pass "driven: a folder in a file's place and in its staged copy's place: told, rolled back, exit 3"
else
    fail "the driven failures"
    end_leftovers
fi

driven_cancel() {
    local main box status
    run_setup
    main=$(await_window "$setup_title") || return 1
    press "$main" Escape
    box=$(await_window "$setup_title" "$main") || return 1
    snap "$box" setup-cancel.png
    press "$box" Return   # «Да»
    setup_status
    [[ "$status" == 1 ]] || { echo "wine-stage: exit $status"; return 1; }
}
if driven_cancel; then
    pass "driven: «Отмена» asks, «Да» ends the installer (exit 1)"
else
    fail "the driven cancel"
    end_leftovers
fi

driven_uninstall() {
    local main
    env "${wine_locale[@]}" wine "$installed/uninstall.exe" >/dev/null 2>&1 &
    run_pid=$!
    pids+=($run_pid)
    main=$(await_window "$uninstall_title") || return 1
    snap "$main" uninstall-confirm.png
    press "$main" Return
    wait_gone "$installed/uninstall.exe" || return 1
    sleep 1
    snap "$main" uninstall-done.png
    press "$main" Return
    [[ "$(registration)" == "||" ]] || { echo "wine-stage: still registered"; return 1; }
    wait "$run_pid" 2>/dev/null
}
if driven_uninstall; then
    pass "driven uninstall: the confirmation page, the finished page, nothing registered"
else
    fail "the driven uninstall"
    end_leftovers
fi
inst_reset "$installed" "$first" "$drive_c/setup"
echo "wine-stage: the installer's checks took $((SECONDS - inst_started)) s"
