# The installer's own checks, sourced by .ci/wine-stage.sh after its
# installer and ZIP checks (it uses the stage's Wine prefix, X display,
# helpers and variables: setup, zip, version, installed, shortcut, ...):
#   - the installer's version resource;
#   - the licence and the third-party notices, in an installed folder and in
#     the ZIP, against the repository's texts and the Qt actually linked;
#   - Windows older than 10 refused (Wine told to say Windows 7 and 8.1);
#   - a file that cannot be written (a folder in its place, or in the place of
#     its staged copy): a non-zero exit, nothing registered, nothing left, and
#     an upgrade that fails so keeps the installed files;
#   - a running window or command line: the installer and the uninstaller
#     refuse with their exit code and change nothing;
#   - a second install into another folder removes the first; the uninstaller
#     of another copy leaves the registered copy's entries alone;
#   - a downgrade refused silently unless /DOWNGRADE;
#   - the pages, driven with xdotool under Xvfb, with screenshots
#     (setup-*.png, uninstall-*.png in the stage's screenshots folder).
# Wine cannot show what runs with which token (it has no UAC): that
# "Запустить" on the finish page starts the window through Explorer is
# checked, not that the window then runs unelevated.

inst_started=$SECONDS
drive_c=$WINEPREFIX/drive_c
package=$mingw_build/package
setup_title="Установка программы «$title»"
uninstall_title="Удаление программы «$title»"

# The installer's Windows-version check reads what Wine reports for it.
wine_version_for() {
    wine reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$setup")" /v Version \
        /t REG_SZ /d "$1" /f >/dev/null 2>&1
}
cpath() { local p=${1#"$drive_c"}; printf 'C:%s' "${p//\//\\}"; }
# The installer is run through cmd, as an administrator types it: Wine would
# quote an argument with a space (/D=C:\Program Files\...), and NSIS takes
# the folder only from an unquoted /D= at the end of its command line. Its
# copy sits in a folder without spaces for the same reason.
mkdir -p "$drive_c/setup"
cp "$setup" "$drive_c/setup/"
setup_line="$(cpath "$drive_c/setup")\\$(basename "$setup")"
# Runs the installer silently with ARGS; prints its exit code.
setup_silent() {
    win cmd /c "$setup_line /S $*" >/dev/null 2>&1
    echo $?
}
# A value of the Add/Remove Programs entry; reg prints in the console's code
# page (866 with the Russian locale).
reg_value() {
    wine reg query "$uninstall_key" /v "$1" 2>/dev/null | iconv -f CP866 -t UTF-8 | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
# The program a shortcut names: the first of its UTF-16 strings (Latin or
# Cyrillic) that ends in a path to an .exe.
shortcut_target() {
    perl -CO -0777 -ne 'use Encode;
        while (/((?:[\x20-\x7e]\x00|[\x00-\xff]\x04){4,})/g) {
            my $s = decode("UTF-16LE", $1);
            if ($s =~ /([A-Z]:\\.*\.exe)$/i) { print "$1\n"; last }
        }' "$1"
}
# The registration as one line: the Add/Remove Programs entry's folder and
# version, and the program the Start-menu entry starts.
registration() {
    local target=
    [[ -f "$shortcut" ]] && target=$(shortcut_target "$shortcut")
    printf '%s|%s|%s' "$(reg_value InstallLocation)" "$(reg_value DisplayVersion)" "$target"
}
# The files of FOLDER, space-separated, sorted.
listing() { (cd "$1" 2>/dev/null && ls -A | LC_ALL=C sort | paste -sd' '); }
shipped="LICENSE.txt THIRD-PARTY-NOTICES.txt detector-setup-cli.exe detector-setup.exe translations uninstall.exe"
# FOLDER holds the installed files, each the packaged one.
installed_in() {
    local file
    for file in detector-setup.exe detector-setup-cli.exe LICENSE.txt THIRD-PARTY-NOTICES.txt; do
        cmp -s "$1/$file" "$package/$file" || { echo "wine-stage: $1/$file is not the packaged one"; return 1; }
    done
    [[ -f "$1/uninstall.exe" ]] || { echo "wine-stage: no $1/uninstall.exe"; return 1; }
}
# Removes a test folder and whatever is registered.
inst_reset() {
    rm -rf "$@"
    wine reg delete "$uninstall_key" /f >/dev/null 2>&1
    wine reg delete 'HKLM\Software\detector-setup' /f >/dev/null 2>&1
    rm -f "$shortcut"
}
inst_reset "$installed"

# --- the installer's version resource -------------------------------------------
# windres prints the strings with C escapes; perl turns them back into UTF-8.
vi=$(x86_64-w64-mingw32-windres -i "$setup" -O rc 2>/dev/null | sed -n '/VERSIONINFO/,/^END/p' |
     perl -CS -pe 's/\\x([0-9a-fA-F]{4})/chr(hex($1))/ge; s/\\([0-7]{3})/chr(oct($1))/ge')
vi_value() { sed -n "s/^ *VALUE \"$1\", L\\{0,1\\}\"\\(.*\\)\"\$/\\1/p" <<<"$vi"; }
numeric="${version//./, }, 0"
if [[ "$(vi_value ProductName)" == "$title" &&
      "$(vi_value FileDescription)" == "$setup_title" &&
      -n "$(vi_value CompanyName)" &&
      "$(vi_value FileVersion)" == "$version" && "$(vi_value ProductVersion)" == "$version" ]] &&
   grep -qx " FILEVERSION $numeric" <<<"$vi" && grep -qx " PRODUCTVERSION $numeric" <<<"$vi"; then
    pass "installer VERSIONINFO: $(vi_value FileDescription), $(vi_value CompanyName)," \
         "version $(vi_value FileVersion) ($numeric)"
else
    echo "$vi"
    fail "installer VERSIONINFO"
fi

# --- Windows older than 10 ------------------------------------------------------------
old_windows() {
    local status which
    for which in win7 win81; do
        wine_version_for "$which"
        status=$(setup_silent)
        [[ "$status" == 6 ]] || { echo "wine-stage: on $which the installer exits $status"; return 1; }
    done
    [[ ! -e "$installed" && -z "$(uninstall_value DisplayVersion)" ]] ||
        { echo "wine-stage: installed on an old Windows"; return 1; }
}
if old_windows; then
    pass "Windows 7 and 8.1 refused: exit 6, nothing installed"
else
    fail "Windows older than 10"
fi
wine_version_for win10

# --- a file that cannot be written ------------------------------------------------
first=$drive_c/Датчик-А
second="$drive_c/Program Files/Датчик Б"
orphan=$drive_c/Копия
cannot_write() {
    local status
    mkdir -p "$first/detector-setup.exe"
    status=$(setup_silent "/D=$(cpath "$first")")
    [[ "$status" == 3 ]] || { echo "wine-stage: a folder in the window's place: exit $status"; return 1; }
    [[ "$(registration)" == "||" ]] ||
        { echo "wine-stage: registered after a failure: $(registration)"; return 1; }
    [[ "$(listing "$first")" == detector-setup.exe ]] ||
        { echo "wine-stage: left behind: $(listing "$first")"; return 1; }
    rmdir "$first/detector-setup.exe"
}
if cannot_write; then
    pass "a folder named detector-setup.exe in the target: /S exits 3, nothing registered," \
         "no Start-menu entry, nothing left in the folder"
else
    fail "a file that cannot be written"
fi

failed_upgrade() {
    local status before
    status=$(setup_silent "/D=$(cpath "$first")")
    [[ "$status" == 0 ]] && installed_in "$first" || { echo "wine-stage: install exit $status"; return 1; }
    [[ "$(listing "$first")" == "$shipped" ]] ||
        { echo "wine-stage: the folder holds $(listing "$first")"; return 1; }
    # The installed notices stand for an older file; the command line's
    # staged copy cannot be written.
    echo "older" >>"$first/THIRD-PARTY-NOTICES.txt"
    cp "$first/THIRD-PARTY-NOTICES.txt" "$work/notices.before"
    before=$(registration)
    mkdir "$first/detector-setup-cli.exe.new"
    status=$(setup_silent)
    [[ "$status" == 3 ]] || { echo "wine-stage: the failed upgrade exits $status"; return 1; }
    rmdir "$first/detector-setup-cli.exe.new"
    cmp -s "$first/THIRD-PARTY-NOTICES.txt" "$work/notices.before" &&
        cmp -s "$first/detector-setup.exe" "$package/detector-setup.exe" ||
        { echo "wine-stage: the failed upgrade changed the installed files"; return 1; }
    [[ "$(listing "$first")" == "$shipped" && "$(registration)" == "$before" ]] ||
        { echo "wine-stage: after the failed upgrade: $(listing "$first"), $(registration)"; return 1; }
    status=$(setup_silent)
    [[ "$status" == 0 ]] && installed_in "$first" && [[ "$(listing "$first")" == "$shipped" ]] ||
        { echo "wine-stage: the upgrade after it: exit $status, $(listing "$first")"; return 1; }
}
if failed_upgrade; then
    pass "an upgrade whose second file cannot be written exits 3 and keeps the installed" \
         "files and entries as they were; the next upgrade replaces them"
else
    fail "a failed upgrade"
fi

# --- the licence and the notices --------------------------------------------------------
# A Windows text file: the repository's text with a byte-order mark and CR LF.
windows_text_of() {
    [[ "$(head -c3 "$1" | od -An -tx1 | tr -d ' ')" == efbbbf ]] &&
        [[ "$(grep -c $'\r$' "$1")" == "$(wc -l <"$2")" && "$(tr -cd '\r' <"$1" | wc -c)" == "$(wc -l <"$2")" ]] &&
        cmp -s <(tail -c +4 "$1" | tr -d '\r') "$2"
}
notices() {
    local notices=$first/THIRD-PARTY-NOTICES.txt lib name
    windows_text_of "$first/LICENSE.txt" "$root/LICENSE" &&
        windows_text_of "$notices" "$root/resources/windows/THIRD-PARTY-NOTICES.txt" ||
        { echo "wine-stage: the installed texts are not the repository's as Windows text"; return 1; }
    grep -q 'MIT License' "$first/LICENSE.txt" || return 1
    # A section for every library the static Qt bundles.
    for lib in "$qt_prefix"/lib/libQt6Bundled*.a; do
        name=$(basename "$lib" .a)
        name=${name#libQt6Bundled}
        grep -qiE "^[0-9]+\. $name " "$notices" ||
            { echo "wine-stage: the notices have no section for $name"; return 1; }
    done
    # Qt's Russian translation, a file of its own beside the programs.
    if grep -qE '^DS_QTBASE_RU_QM:FILEPATH=/' "$mingw_build/CMakeCache.txt" &&
       { [[ ! -f "$first/translations/qtbase_ru.qm" ]] ||
         ! grep -q '^[0-9]*\. Qt.s Russian translation, qtbase_ru\.qm' "$notices"; }; then
        echo "wine-stage: qtbase_ru.qm is not in translations\\ or the notices do not name it"
        return 1
    fi
    # The Qt source they name is the one the build script builds.
    local debian_version dsc_sha256
    debian_version=$(sed -n 's/^debian_version=//p' "$root/.ci/build-qt-windows.sh")
    dsc_sha256=$(sed -n 's/^dsc_sha256=//p' "$root/.ci/build-qt-windows.sh")
    grep -q "qt6-base=$debian_version" "$notices" && grep -q "$dsc_sha256" "$notices" &&
        grep -q 'GNU LESSER GENERAL PUBLIC LICENSE' "$notices" &&
        grep -q 'GNU GENERAL PUBLIC LICENSE' "$notices" ||
        { echo "wine-stage: the notices do not name the Qt source or the LGPL"; return 1; }
    local folder=detector-setup-$version
    cmp -s <(unzip -p "$zip" "$folder/LICENSE.txt") "$package/LICENSE.txt" &&
        cmp -s <(unzip -p "$zip" "$folder/THIRD-PARTY-NOTICES.txt") "$package/THIRD-PARTY-NOTICES.txt" ||
        { echo "wine-stage: the ZIP's texts differ"; return 1; }
}
if notices; then
    pass "LICENSE.txt and THIRD-PARTY-NOTICES.txt installed and in the ZIP (UTF-8 with BOM," \
         "CR LF); the notices cover $(cd "$qt_prefix/lib" && ls libQt6Bundled*.a |
         sed 's/libQt6Bundled//; s/\.a$//' | paste -sd' ') and name Qt's source"
else
    fail "the licence and the third-party notices"
fi

# --- a running copy ----------------------------------------------------------------------
running() {
    local status before
    before=$(registration)
    bin_saved=$bin
    bin=$first
    start_window || { bin=$bin_saved; echo "wine-stage: no window"; return 1; }
    bin=$bin_saved
    status=$(setup_silent)
    [[ "$status" == 4 ]] || { echo "wine-stage: over the running window: exit $status"; return 1; }
    status=$(win "$first/uninstall.exe" /S "_?=$(cpath "$first")" >/dev/null 2>&1; echo $?)
    [[ "$status" == 4 ]] || { echo "wine-stage: uninstall of the running window: exit $status"; return 1; }
    close_window 3000 >/dev/null
    # The command line, waiting for a silent port.
    env "${wine_locale[@]}" wine "$first/detector-setup-cli.exe" info --port COM3 \
        >/dev/null 2>&1 &
    local cli_pid=$!
    pids+=($cli_pid)
    sleep 1.5
    status=$(setup_silent)
    kill -0 "$cli_pid" 2>/dev/null ||
        { echo "wine-stage: the command line on COM3 ended before the check"; return 1; }
    kill "$cli_pid" 2>/dev/null
    wait "$cli_pid" 2>/dev/null
    [[ "$status" == 4 ]] || { echo "wine-stage: over the running command line: exit $status"; return 1; }
    [[ "$(listing "$first")" == "$shipped" && "$(registration)" == "$before" ]] && installed_in "$first" ||
        { echo "wine-stage: changed: $(listing "$first"), $(registration)"; return 1; }
}
if running; then
    pass "over a running window: the installer and the uninstaller exit 4; over a running" \
         "command line the installer exits 4; nothing changed"
else
    kill "$win_pid" 2>/dev/null
    fail "a running copy"
fi

# --- a second folder, and the uninstaller of another copy ---------------------------------
second_folder() {
    local status
    cp "$root/resources/SetRules.txt" "$first/settings.ini"
    status=$(setup_silent "/D=$(cpath "$second")")
    [[ "$status" == 0 ]] && installed_in "$second" || { echo "wine-stage: exit $status"; return 1; }
    # The first copy is gone, its firmware rules came along (and stay).
    [[ "$(listing "$first")" == settings.ini ]] ||
        { echo "wine-stage: the first folder holds $(listing "$first")"; return 1; }
    cmp -s "$second/settings.ini" "$root/resources/SetRules.txt" ||
        { echo "wine-stage: settings.ini did not come along"; return 1; }
    [[ "$(registration)" == "$(cpath "$second")|$version|$(cpath "$second")\\detector-setup.exe" ]] ||
        { echo "wine-stage: registered: $(registration)"; return 1; }
    # A copy that nobody registered (as an older installer left them): its
    # uninstaller removes its files and nothing of the registered copy.
    mkdir -p "$orphan"
    (cd "$second" && cp detector-setup.exe detector-setup-cli.exe uninstall.exe LICENSE.txt \
        THIRD-PARTY-NOTICES.txt "$orphan/")
    win "$orphan/uninstall.exe" /S >/dev/null 2>&1
    wait_gone "$orphan" || { echo "wine-stage: the other copy holds $(listing "$orphan")"; return 1; }
    [[ "$(registration)" == "$(cpath "$second")|$version|$(cpath "$second")\\detector-setup.exe" ]] &&
        installed_in "$second" ||
        { echo "wine-stage: the other copy's uninstaller took $(registration)"; return 1; }
}
if second_folder; then
    pass "an install into a second folder removes the first (settings.ini comes along) and" \
         "registers the second; another copy's uninstaller leaves its entries alone"
else
    fail "a second folder"
fi

downgrade() {
    local status
    wine reg add "$uninstall_key" /v DisplayVersion /t REG_SZ /d 99.0.0 /f >/dev/null 2>&1
    status=$(setup_silent)
    [[ "$status" == 5 && "$(uninstall_value DisplayVersion)" == 99.0.0 ]] ||
        { echo "wine-stage: over 99.0.0: exit $status"; return 1; }
    status=$(setup_silent /DOWNGRADE)
    [[ "$status" == 0 && "$(uninstall_value DisplayVersion)" == "$version" ]] ||
        { echo "wine-stage: /DOWNGRADE: exit $status"; return 1; }
}
if downgrade; then
    pass "over a newer version: /S exits 5 and changes nothing; /S /DOWNGRADE installs"
else
    fail "a downgrade"
fi

uninstalled() {
    win "$second/uninstall.exe" /S >/dev/null 2>&1
    wait_gone "$second/uninstall.exe" || return 1
    [[ "$(registration)" == "||" && "$(listing "$second")" == settings.ini ]] ||
        { echo "wine-stage: after the uninstall: $(registration), $(listing "$second")"; return 1; }
}
if uninstalled; then
    pass "the registered copy's uninstaller removes its files, entries and Start-menu entry"
else
    fail "the uninstall"
fi
inst_reset "$first" "$second" "$orphan"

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
# Waits for the background installer to end; sets status to its exit code.
setup_status() {
    wait "$run_pid"
    status=$?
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
    wine_version_for win7
    driven_question setup-old-windows.png Return 6 || return 1
    wine_version_for win10
}
if driven_refusals; then
    pass "driven: the downgrade question (answered «Нет»: exit 5), Windows 7 refused (exit 6)"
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
