# Sourced by .ci/wine-stage.sh after installer-silent.sh: what deployment
# through a tool (group policy, Intune, SCCM, a script) relies on:
#   - a move to another folder that fails keeps the installed copy: a file of
#     ours in the new folder held open by another program (exit 3), and the
#     old copy's uninstaller failing (exit 7), after which the new folder is
#     gone as well; a Start-menu entry that cannot be written, found before
#     the old copy goes (exit 3); and should the registration fail all the
#     same once it has gone, the new files kept (exit 11);
#   - the strict command line of the installer and of the uninstaller
#     (exit 8), /LOG=FILE of both, /RULES=FILE (exit 9);
#   - the Start-menu entries, the uninstaller's own version resource, the
#     programs' copyright and comments, the Add/Remove Programs entry's
#     comments and addresses;
#   - the registered QuietUninstallString, which its caller waits for, which
#     returns the uninstaller's own exit code (not 0 over a held file, a
#     switch after _?= or a wrong _?= folder) and leaves nothing in %TEMP%
#     or for a restart.

deploy_started=$SECONDS
series_shortcut="$(dirname "$shortcut")/Настройка серии датчиков.lnk"
logs=$drive_c/logs
mkdir -p "$logs"
# The text of a /LOG= file (UTF-16 with a byte-order mark).
log_text() { iconv -f UTF-16 -t UTF-8 "$1" 2>/dev/null | tr -d '\r'; }
# Runs the installer with exactly ARGS (no /S of its own); prints its exit
# code. A wizard that opened instead would be ended after two minutes.
setup_args() {
    timeout 120 env "${wine_locale[@]}" wine cmd /c "$setup_line $*" >/dev/null 2>&1
    echo $?
}
# Runs COMMAND LINE as a deployment tool does (CreateProcess, whole) and
# prints its full exit code.
run_line() { printf '%s' "$1" | win "$bin/run_command_line.exe" 2>/dev/null | tail -n1; }
# The value KEY of EXE's version resource, windres's escapes (\xHHHH and
# octal) decoded.
resource_value() {
    local text
    text=$(x86_64-w64-mingw32-windres -i "$1" -O rc 2>/dev/null | sed -n '/VERSIONINFO/,/^END/p' |
           perl -CS -pe 's/\\x([0-9a-fA-F]{4})/chr(hex($1))/ge; s/\\([0-7]{3})/chr(oct($1))/ge')
    sed -n "s/^ *VALUE \"$2\", L\\{0,1\\}\"\\(.*\\)\"\$/\\1/p" <<<"$text"
}
# The copy as it stands: its files, its settings.ini, its entries.
state_of() { printf '%s|%s|%s' "$(listing "$installed")" "$(registration)" "$(reg_value DisplayVersion)"; }

inst_reset "$installed" "$first" "$second"

# --- a failed move keeps the installed copy ------------------------------------
# A folder C:\Сюда whose LICENSE.txt another program keeps open, shared for
# reading and writing but not for deletion (or FILE, when given).
target=$drive_c/Сюда
hold() {
    local file=${1:-}
    if [[ -z "$file" ]]; then
        rm -rf "$target"
        mkdir -p "$target"
        file=$target/LICENSE.txt
    fi
    rm -f "$work/hold.in"
    mkfifo "$work/hold.in"
    env "${wine_locale[@]}" wine "$bin/hold_file.exe" "$(cpath "$file")" \
        <"$work/hold.in" >"$work/hold.out" 2>&1 &
    hold_pid=$!
    pids+=($hold_pid)
    exec 6>"$work/hold.in"
    for _ in $(seq 100); do
        grep -q held "$work/hold.out" 2>/dev/null && return 0
        sleep 0.1
    done
    cat "$work/hold.out"
    return 1
}
release() {
    exec 6>&-
    wait "$hold_pid" 2>/dev/null
}
held_move() {
    local status before
    status=$(setup_silent)
    [[ "$status" == 0 ]] || { echo "wine-stage: the first install exits $status"; return 1; }
    cp "$root/resources/SetRules.txt" "$installed/settings.ini"
    before=$(state_of)
    hold || { echo "wine-stage: hold_file did not start"; return 1; }
    status=$(setup_silent "/LOG=C:\\logs\\held.log" "/D=$(cpath "$target")")
    release
    [[ "$status" == 3 ]] || { echo "wine-stage: the move onto a held file exits $status"; return 1; }
    [[ "$(state_of)" == "$before" ]] && installed_in "$installed" &&
        cmp -s "$installed/settings.ini" "$root/resources/SetRules.txt" &&
        [[ -f "$series_shortcut" ]] ||
        { echo "wine-stage: after the failed move: $(state_of), was $before"; return 1; }
    [[ "$(listing "$target")" == LICENSE.txt ]] ||
        { echo "wine-stage: the new folder holds $(listing "$target")"; return 1; }
    log_text "$logs/held.log" >"$work/held.log"
    grep -qF "Не удаётся заменить файл «$(cpath "$target")\\LICENSE.txt»" "$work/held.log" &&
        grep -q 'Установка не выполнена (код 3)' "$work/held.log" ||
        { cat "$work/held.log"; echo "wine-stage: the log does not say why"; return 1; }
}
if held_move; then
    pass "a move into a folder whose LICENSE.txt another program holds: exit 3, the installed" \
         "copy (files, settings.ini, entries, Start-menu entries) as it was, the new folder as" \
         "it was; the log says which file and the exit code"
else
    release 2>/dev/null
    fail "a move onto a held file"
fi

# The old copy's uninstaller fails (here it is a program that refuses /S):
# the move is undone and the new folder, which the move made, goes again.
old_fails() {
    local status before new=$drive_c/Новая\ папка
    rm -rf "$new" "$target"
    before=$(state_of)
    cp "$installed/uninstall.exe" "$work/uninstall.saved"
    cp "$installed/detector-setup-cli.exe" "$installed/uninstall.exe"
    status=$(setup_silent "/D=$(cpath "$new")")
    cp "$work/uninstall.saved" "$installed/uninstall.exe"
    [[ "$status" == 7 ]] || { echo "wine-stage: the failing old uninstaller: exit $status"; return 1; }
    [[ ! -e "$new" ]] || { echo "wine-stage: left behind: $new: $(listing "$new")"; return 1; }
    [[ "$(state_of)" == "$before" ]] && installed_in "$installed" ||
        { echo "wine-stage: after exit 7: $(state_of), was $before"; return 1; }
}
if old_fails; then
    pass "a move whose old copy cannot be uninstalled: exit 7, the new folder gone, the" \
         "installed copy and its entries as they were"
else
    fail "exit 7"
fi

# A folder in the place of the series' Start-menu entry: the move would have
# to remove the old copy before it found that out; the probe of the entries
# finds it first.
entry_in_the_way() {
    local status before text new=$drive_c/Новая\ папка
    rm -rf "$new"
    cp "$series_shortcut" "$work/series.lnk" || return 1
    rm -f "$series_shortcut"
    mkdir "$series_shortcut"
    before=$(state_of)
    status=$(setup_silent "/LOG=C:\\logs\\probe.log" "/D=$(cpath "$new")")
    rmdir "$series_shortcut"
    cp "$work/series.lnk" "$series_shortcut"
    [[ "$status" == 3 ]] || { echo "wine-stage: a folder in the entry's place: exit $status"; return 1; }
    [[ ! -e "$new" ]] || { echo "wine-stage: left behind: $new: $(listing "$new")"; return 1; }
    [[ "$(state_of)" == "$before" ]] && installed_in "$installed" &&
        cmp -s "$installed/settings.ini" "$root/resources/SetRules.txt" ||
        { echo "wine-stage: after the refused move: $(state_of), was $before"; return 1; }
    text=$(log_text "$logs/probe.log")
    grep -qF "Не удаётся записать ярлык «$(cpath "$series_shortcut")»: на его месте папка." <<<"$text" &&
        ! grep -q 'Удаление прежней копии' <<<"$text" ||
        { echo "$text"; echo "wine-stage: the log does not say why, or the old copy was touched"; return 1; }
}
if entry_in_the_way; then
    pass "a move with a folder in the place of a Start-menu entry: exit 3 before the old copy" \
         "is touched, the installed copy, its settings.ini and entries as they were, no new folder"
else
    fail "a Start-menu entry that cannot be written"
fi

# --- the strict command line ----------------------------------------------------------
strict() {
    local before status args
    before=$(state_of)
    for args in "/s" "/S /DOWNGRADEX" "/S /FORCE" "/S /D=relative\\folder" \
            "/S /D=\"C:\\Program Files\\Detector Setup\"" "/S /D=C:\\Elsewhere /DOWNGRADE" \
            "/S /LOG=" "/S /LOG=C:\\no-such-folder\\setup.log" "/S /RULES=" \
            "/S /D=C:\\Windows\\System32" "/S /D=c:\\windows" "/S /D=C:\\Windows\\Detector Setup" \
            "/S /D=C:\\Program Files\\..\\Windows\\Temp\\Датчик" "/S /D=C:\\Program Files" \
            "/S /D=C:\\Program Files (x86)\\" "/S /D=C:\\ProgramData" "/S /D=C:\\" "/S /D=D:\\" \
            "/S /D=C:"; do
        status=$(setup_args "$args")
        [[ "$status" == 8 ]] || { echo "wine-stage: [$args]: exit $status"; return 1; }
    done
    [[ "$(state_of)" == "$before" && ! -e "$drive_c/Elsewhere" &&
       ! -e "$drive_c/windows/Detector Setup" && ! -e "$drive_c/windows/temp/Датчик" &&
       ! -e "$drive_c/windows/system32/uninstall.exe" ]] ||
        { echo "wine-stage: changed: $(state_of)"; return 1; }
    status=$(setup_args "/S /LOG=C:\\logs\\system.log /D=C:\\Windows\\System32")
    log_text "$logs/system.log" |
        grep -qF 'Ошибка в командной строке: Папка «C:\Windows\System32» (/D=) — папка Windows' ||
        { log_text "$logs/system.log"; echo "wine-stage: /D=System32: exit $status, the log does not say why"
          return 1; }
    status=$(setup_args "/S /BOGUS /LOG=C:\\logs\\usage.log")
    [[ "$status" == 8 ]] &&
        log_text "$logs/usage.log" | grep -q 'Ошибка в командной строке: Ключ «/BOGUS» не распознан' ||
        { log_text "$logs/usage.log"; echo "wine-stage: /BOGUS with a log: exit $status"; return 1; }
}
if strict; then
    pass "strict command line: /s, /DOWNGRADEX, an unknown switch, a relative, quoted or" \
         "not-last /D=, a /D= naming the Windows folder or one in it (System32, by ..), Program" \
         "Files, ProgramData or a drive's root, an empty or unwritable /LOG=, an empty /RULES=:" \
         "exit 8, nothing changed, the log names the switch or the folder"
else
    fail "the strict command line"
fi

# --- /LOG=, the Start-menu entries, the entry's fields, version resources ------------
logged() {
    local status text
    # The source archive an earlier version installed (each has a name of its own).
    echo older >"$installed/detector-setup-0.9.0-source.tar.gz"
    status=$(setup_silent "/LOG=C:\\logs\\upgrade.log")
    [[ "$status" == 0 ]] || { echo "wine-stage: exit $status"; return 1; }
    text=$(log_text "$logs/upgrade.log")
    local line
    for line in "Установка программы «$title», версия $version" "Папка: $install_dir" \
            "Установлена версия $version в папке «$install_dir»." "Копирование: detector-setup.exe" \
            "Замена: uninstall.exe" "Удаление: $install_dir\\detector-setup-0.9.0-source.tar.gz" \
            "Установка завершена (код 0)."; do
        grep -qxF "$line" <<<"$text" || { echo "$text"; echo "wine-stage: no log line [$line]"; return 1; }
    done
    [[ "$(listing "$installed")" == "${shipped/ translations/ settings.ini translations}" ]] ||
        { echo "wine-stage: after the upgrade: $(listing "$installed")"; return 1; }
}
if logged; then
    pass "/LOG=: an upgrade's log, step by step, ends «Установка завершена (код 0).»; the" \
         "source archive an earlier version installed goes"
else
    fail "/LOG="
fi

# One installer or uninstaller at a time: with an installer on its folder
# page, a second installer and the uninstaller end at once with exit 12.
one_at_a_time() {
    local status un_status before id gui_pid
    before=$(state_of)
    env "${wine_locale[@]}" wine cmd /c "$setup_line" >/dev/null 2>&1 &
    gui_pid=$!
    pids+=($gui_pid)
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "^$setup_title ?\$" 2>/dev/null | head -n1)
        [[ -n "$id" ]] && break
        sleep 0.1
    done
    [[ -n "$id" ]] || { echo "wine-stage: the first installer shows no page"; return 1; }
    status=$(setup_silent "/LOG=C:\\logs\\busy.log")
    un_status=$(run_line "$(reg_value QuietUninstallString)")
    kill "$(xdotool getwindowpid "$id")" 2>/dev/null
    kill "$gui_pid" 2>/dev/null
    wait "$gui_pid" 2>/dev/null
    [[ "$status" == 12 && "$un_status" == 12 ]] ||
        { echo "wine-stage: beside a running installer: installer $status, uninstaller $un_status"; return 1; }
    log_text "$logs/busy.log" | grep -qF "Ошибка: уже работает другая программа установки или удаления программы «$title» (код 12)" ||
        { log_text "$logs/busy.log"; echo "wine-stage: the log does not say why"; return 1; }
    [[ "$(state_of)" == "$before" ]] && installed_in "$installed" ||
        { echo "wine-stage: changed: $(state_of), was $before"; return 1; }
    # Once it has ended, the next one runs.
    status=$(setup_silent)
    [[ "$status" == 0 ]] || { echo "wine-stage: after the first installer ended: exit $status"; return 1; }
}
if one_at_a_time; then
    pass "one at a time: beside an installer on its folder page a second installer and the" \
         "uninstaller exit 12, nothing changed, the log says why; once it has ended, the next runs"
else
    fail "one installer at a time"
fi

entries() {
    [[ "$(shortcut_target "$shortcut")" == "$install_dir\\detector-setup.exe" &&
       "$(shortcut_target "$series_shortcut")" == "$install_dir\\detector-setup.exe" ]] ||
        { echo "wine-stage: the Start-menu entries start other programs"; return 1; }
    # The arguments are a UTF-16 string of their own in the shortcut, after
    # its length (a character strings may print too).
    strings -el "$series_shortcut" | grep -qE -- '^.?--series$' &&
        ! strings -el "$shortcut" | grep -q -- '--series' ||
        { echo "wine-stage: the arguments of the Start-menu entries"; return 1; }
    [[ "$(reg_value Comments)" == "Настройка внешнего шлейфа и тампера радиодатчиков через COM-порт" &&
       "$(reg_value URLInfoAbout)" == "$project_url" && "$(reg_value HelpLink)" == "$project_url" &&
       "$(reg_value UninstallString)" == "\"$install_dir\\uninstall.exe\" _?=$install_dir" &&
       "$(reg_value InstallDate)" == "$(date +%Y%m%d)" &&
       "$(reg_value VersionMajor)" == "$(printf '0x%x' "${version%%.*}")" &&
       "$(reg_value VersionMinor)" == "$(printf '0x%x' "$(cut -d. -f2 <<<"$version")")" &&
       "$(reg_value Language)" == 0x419 ]] ||
        { echo "wine-stage: the Add/Remove Programs entry: $(reg_value Comments)|$(reg_value URLInfoAbout)" \
               "$(reg_value InstallDate)|$(reg_value VersionMajor)|$(reg_value VersionMinor)|$(reg_value Language)"
          return 1; }
    # The uninstaller's own version resource; the copyright and comments of all.
    local uninstaller=$installed/uninstall.exe
    [[ "$(resource_value "$uninstaller" FileDescription)" == "Удаление программы «$title»" &&
       "$(resource_value "$uninstaller" OriginalFilename)" == uninstall.exe &&
       "$(resource_value "$uninstaller" FileVersion)" == "$version" ]] ||
        { echo "wine-stage: the uninstaller's version resource:" \
               "$(resource_value "$uninstaller" FileDescription)"; return 1; }
    local exe
    for exe in "$installed/detector-setup.exe" "$installed/detector-setup-cli.exe" "$uninstaller" \
            "$setup"; do
        [[ "$(resource_value "$exe" LegalCopyright)" == "© 2026 the detector-setup developers, MIT License" &&
           "$(resource_value "$exe" Comments)" == *"COM-порт. $project_url" ]] ||
            { echo "wine-stage: $(basename "$exe"): [$(resource_value "$exe" LegalCopyright)]" \
                   "[$(resource_value "$exe" Comments)]"; return 1; }
    done
}
if entries; then
    pass "Start-menu entries «$title» and «Настройка серии датчиков» (detector-setup.exe" \
         "--series); the entry's Comments, URLInfoAbout, HelpLink, InstallDate, VersionMajor," \
         "VersionMinor, Language; the uninstaller's own version" \
         "resource; LegalCopyright and Comments (with the address) in all four programs"
else
    fail "entries and version resources"
fi
cp "$installed/uninstall.exe" "$work/uninstall-installed.exe"

# /NOSHORTCUTS: an upgrade with it takes the Start-menu entries away, one
# without it puts them back.
no_shortcuts() {
    local status
    status=$(setup_silent /NOSHORTCUTS)
    [[ "$status" == 0 && ! -e "$shortcut" && ! -e "$series_shortcut" ]] && installed_in "$installed" &&
        [[ "$(reg_value DisplayVersion)" == "$version" ]] ||
        { echo "wine-stage: /NOSHORTCUTS: exit $status, entries $(ls "$(dirname "$shortcut")")"; return 1; }
    status=$(setup_silent)
    [[ "$status" == 0 && "$(shortcut_target "$shortcut")" == "$install_dir\\detector-setup.exe" &&
       -f "$series_shortcut" ]] ||
        { echo "wine-stage: without /NOSHORTCUTS again: exit $status"; return 1; }
}
if no_shortcuts; then
    pass "/NOSHORTCUTS: an upgrade without Start-menu entries (the installed copy's go), the files" \
         "and the Add/Remove Programs entry in place; the next run without it puts them back"
else
    fail "/NOSHORTCUTS"
fi

# The uninstaller's own command line: /S, /LOG=FILE and _?= only.
uninstaller_strict() {
    local before status args line="\"$install_dir\\uninstall.exe\""
    before=$(state_of)
    for args in "/s" "/S /BOGUS" "/S /DOWNGRADE" "/S /RULES=C:\\logs\\rules.ini" "/S /LOG=" \
            "/S /LOG=C:\\no-such-folder\\uninstall.log"; do
        status=$(run_line "$line $args _?=$install_dir")
        [[ "$status" == 8 ]] || { echo "wine-stage: uninstall.exe [$args]: exit $status"; return 1; }
    done
    status=$(run_line "$line /S /BOGUS /LOG=C:\\logs\\uninstall-usage.log _?=$install_dir")
    [[ "$status" == 8 ]] && log_text "$logs/uninstall-usage.log" |
        grep -q 'Ошибка в командной строке: Ключ «/BOGUS» не распознан' ||
        { log_text "$logs/uninstall-usage.log"; echo "wine-stage: /BOGUS with a log: exit $status"
          return 1; }
    # What follows _?= is the folder, all of it: a switch appended to the
    # registered line, quotes, or a folder that holds no copy.
    mkdir -p "$drive_c/Пусто"
    for args in "/S _?=$install_dir /LOG=C:\\logs\\tail.log" "/S _?=$install_dir /NORESTART" \
            "/S _?=C:\\Пусто" "/S _?=C:\\no-such-folder"; do
        status=$(run_line "$line $args")
        [[ "$status" == 8 ]] || { echo "wine-stage: uninstall.exe [$args]: exit $status"; return 1; }
    done
    # A quoted folder NSIS itself refuses, before the uninstaller's own code
    # runs (so with no log): its exit code 2.
    status=$(run_line "$line /S _?=\"$install_dir\"")
    [[ "$status" == 2 ]] || { echo "wine-stage: uninstall.exe with a quoted _?=: exit $status"; return 1; }
    status=$(run_line "$line /S _?=$install_dir /LOG=C:\\logs\\tail.log")
    log_text "$logs/tail.log" | grep -qF "Папка «$install_dir /LOG=C:\\logs\\tail.log» (_?=): ключ _?= пишется последним" ||
        { log_text "$logs/tail.log"; echo "wine-stage: a switch after _?=: exit $status, the log does not say why"
          return 1; }
    status=$(run_line "$line /S /LOG=C:\\logs\\empty.log _?=C:\\Пусто")
    log_text "$logs/empty.log" | grep -qF "В папке «C:\\Пусто» (_?=) нет копии программы «$title»" ||
        { log_text "$logs/empty.log"; echo "wine-stage: a wrong _?=: exit $status, the log does not say why"
          return 1; }
    rmdir "$drive_c/Пусто"
    [[ "$(state_of)" == "$before" && -f "$series_shortcut" ]] && installed_in "$installed" ||
        { echo "wine-stage: changed: $(state_of), was $before"; return 1; }
}
if uninstaller_strict; then
    pass "the uninstaller's strict command line: /s, an unknown switch, the installer's" \
         "/DOWNGRADE and /RULES=, an empty or unwritable /LOG=, a switch after _?= (its /LOG=" \
         "says why), a _?= folder without a copy: exit 8, a quoted _?= folder 2 (NSIS's own)," \
         "nothing changed, the log names the switch"
else
    fail "the uninstaller's strict command line"
fi

# A file of the copy held open without delete sharing: the uninstaller
# removes nothing and says which file.
uninstall_held() {
    local before status
    before=$(state_of)
    hold "$installed/LICENSE.txt" || { echo "wine-stage: hold_file did not start"; return 1; }
    status=$(run_line "\"$install_dir\\uninstall.exe\" /S /LOG=C:\\logs\\held-un.log _?=$install_dir")
    release
    [[ "$status" == 3 ]] || { echo "wine-stage: the uninstall over a held file: exit $status"; return 1; }
    [[ "$(state_of)" == "$before" && -f "$series_shortcut" ]] && installed_in "$installed" ||
        { echo "wine-stage: changed: $(state_of), was $before"; return 1; }
    log_text "$logs/held-un.log" | grep -qF "Не удаётся удалить файл «$install_dir\\LICENSE.txt»: его держит открытым другая программа" &&
        log_text "$logs/held-un.log" | grep -qxF "Удаление не выполнено (код 3)." ||
        { log_text "$logs/held-un.log"; echo "wine-stage: the log does not say why"; return 1; }
}
if uninstall_held; then
    pass "the uninstaller over a file another program holds open without delete sharing:" \
         "exit 3, nothing removed, the log names the file"
else
    release 2>/dev/null
    fail "the uninstaller over a held file"
fi

# --- the QuietUninstallString blocks and returns the true exit code ----------------------
quiet_uninstall() {
    local command status
    command=$(reg_value QuietUninstallString)
    cp "$root/resources/SetRules.txt" "$installed/settings.ini"
    bin_saved=$bin
    bin=$installed
    start_window || { bin=$bin_saved; echo "wine-stage: no window"; return 1; }
    bin=$bin_saved
    status=$(run_line "$command")
    close_window 3000 >/dev/null
    [[ "$status" == 4 ]] || { echo "wine-stage: over the running window: exit $status"; return 1; }
    installed_in "$installed" || return 1
    wait "$win_pid" 2>/dev/null
    # An earlier version's source archive that an earlier installer left.
    echo older >"$installed/detector-setup-0.9.0-source.tar.gz"
    local temp_before pending_before
    temp_before=$(listing "$temp_dir")
    pending_before=$(pending_renames)
    status=$(run_line "$command")
    # No waiting here: the uninstaller is done when its caller goes on; only
    # its own file and the folder follow a moment later, once it has ended.
    [[ "$status" == 0 && "$(listing "$installed")" == "settings.ini uninstall.exe" ||
       "$status" == 0 && "$(listing "$installed")" == settings.ini ]] &&
        [[ "$(registration)" == "||" && ! -e "$series_shortcut" ]] ||
        { echo "wine-stage: exit $status, then: $(listing "$installed"), $(registration)"; return 1; }
    wait_gone "$installed/uninstall.exe" && [[ "$(listing "$installed")" == settings.ini ]] ||
        { echo "wine-stage: afterwards the folder holds $(listing "$installed")"; return 1; }
    # Nothing left for a restart: no copy in the temporary folder, no pending rename.
    sleep 1
    [[ "$(listing "$temp_dir")" == "$temp_before" && "$(pending_renames)" == "$pending_before" ]] ||
        { echo "wine-stage: left for later: in %TEMP% $(listing "$temp_dir") (was $temp_before)," \
               "pending: $(pending_renames)"; return 1; }
    # Without settings.ini the folder goes too.
    rm "$installed/settings.ini"
    status=$(setup_silent)
    command=$(reg_value QuietUninstallString)
    status=$(run_line "$command")
    [[ "$status" == 0 ]] && wait_gone "$installed" ||
        { echo "wine-stage: without settings.ini: exit $status, left $(listing "$installed")"; return 1; }
    [[ "$(listing "$temp_dir")" == "$temp_before" && "$(pending_renames)" == "$pending_before" ]] ||
        { echo "wine-stage: left for later: in %TEMP% $(listing "$temp_dir") (was $temp_before)," \
               "pending: $(pending_renames)"; return 1; }
}
if quiet_uninstall; then
    pass "QuietUninstallString, run whole as a deployment tool runs it: over the running window" \
         "it returns 4 and removes nothing; then 0, with the entries and every file but" \
         "uninstall.exe and settings.ini gone (an earlier version's source archive too), and" \
         "uninstall.exe with the folder a moment later, nothing in %TEMP%, no rename pending;" \
         "without settings.ini no folder left"
else
    kill "$win_pid" 2>/dev/null
    fail "the QuietUninstallString"
fi
inst_reset "$installed"

# --- /RULES= ------------------------------------------------------------------------------
printf '[LOOP]\r\nABC1.000=x\r\n[TAMPER]\r\n' >"$logs/bad.ini"
: >"$logs/empty.ini"
printf 'detector rules\r\nto follow\r\n' >"$logs/junk.ini"
printf '; an administrator'"'"'s rules\r\n[LOOP]\r\nXYZ9.000=1..2\r\n[TAMPER]\r\nXYZ9.000=3\r\n' \
    >"$logs/rules.ini"
rules_file() {
    local status text
    status=$(setup_silent "/RULES=C:\\logs\\bad.ini" "/LOG=C:\\logs\\rules.log")
    text=$(log_text "$logs/rules.log")
    [[ "$status" == 9 && ! -e "$installed" && "$(registration)" == "||" ]] &&
        grep -qF "«C:\\logs\\bad.ini» не принят: 'x' is not a valid integer value" <<<"$text" ||
        { echo "$text"; echo "wine-stage: a bad rules file: exit $status"; return 1; }
    status=$(setup_silent "/RULES=C:\\logs\\missing.ini" "/LOG=C:\\logs\\rules.log")
    text=$(log_text "$logs/rules.log")
    [[ "$status" == 9 && ! -e "$installed" ]] && grep -qF 'файл не найден' <<<"$text" ||
        { echo "$text"; echo "wine-stage: a missing rules file: exit $status"; return 1; }
    # Read without an error, and yet no rule in either list.
    local empty
    for empty in empty.ini junk.ini; do
        status=$(setup_silent "/RULES=C:\\logs\\$empty" "/LOG=C:\\logs\\rules.log")
        text=$(log_text "$logs/rules.log")
        [[ "$status" == 9 && ! -e "$installed" && "$(registration)" == "||" ]] &&
            grep -qF "«C:\\logs\\$empty» не принят: В файле настроек C:\\logs\\$empty нет ни одного правила" <<<"$text" ||
            { echo "$text"; echo "wine-stage: a rules file without rules ($empty): exit $status"; return 1; }
    done
    status=$(setup_silent "/RULES=C:\\logs\\rules.ini")
    [[ "$status" == 0 ]] && cmp -s "$installed/settings.ini" "$logs/rules.ini" ||
        { echo "wine-stage: good rules: exit $status"; return 1; }
    win "$installed/detector-setup-cli.exe" rules >"$work/rules-admin.out" 2>&1
    [[ "$(paste -sd' ' "$work/rules-admin.out")" == "[LOOP] XYZ9.000.001 XYZ9.000.002 [TAMPER] XYZ9.000.003" ]] ||
        { cat "$work/rules-admin.out"; return 1; }
    # An upgrade with other rules replaces them; a bad file leaves them.
    cp "$root/resources/SetRules.txt" "$logs/other.ini"
    status=$(setup_silent "/RULES=C:\\logs\\bad.ini")
    [[ "$status" == 9 ]] && cmp -s "$installed/settings.ini" "$logs/rules.ini" ||
        { echo "wine-stage: a bad file over installed rules: exit $status"; return 1; }
    status=$(setup_silent "/RULES=C:\\logs\\other.ini")
    [[ "$status" == 0 ]] && cmp -s "$installed/settings.ini" "$logs/other.ini" ||
        { echo "wine-stage: other rules: exit $status"; return 1; }
}
if rules_file; then
    pass "/RULES=: a file the rules reader refuses ('x' is not a valid integer value) or cannot" \
         "find, an empty one, junk without either section: exit 9 with its message, nothing" \
         "installed or changed; a good one is installed as" \
         "settings.ini (the installed command line reads it), and another replaces it"
else
    fail "/RULES="
fi

# --- the registration failing after the old copy has gone ---------------------------
# The probe cannot rule out what changes after it: here the old copy's
# uninstaller (a stand-in) reports success but leaves a folder in the place
# of the series' Start-menu entry. The old copy is gone by then, so the new
# files stay rather than be rolled back to nothing.
late_new=$drive_c/Новая\ папка
registration_late() {
    local status text
    rm -rf "$late_new"
    [[ -f "$installed/settings.ini" && -f "$series_shortcut" ]] ||
        { echo "wine-stage: no installed copy with settings.ini to move"; return 1; }
    cp "$bin/stand_in_uninstaller.exe" "$installed/uninstall.exe"
    export DS_TEST_IN_THE_WAY
    DS_TEST_IN_THE_WAY=$(cpath "$series_shortcut")
    status=$(setup_silent "/LOG=C:\\logs\\late.log" "/D=$(cpath "$late_new")")
    unset DS_TEST_IN_THE_WAY
    [[ -d "$series_shortcut" ]] ||
        { echo "wine-stage: the stand-in left nothing in the entry's place"; return 1; }
    rmdir "$series_shortcut"
    [[ "$status" == 11 ]] || { echo "wine-stage: the late failure: exit $status"; return 1; }
    installed_in "$late_new" &&
        [[ "$(listing "$late_new")" == "${shipped/ translations/ settings.ini translations}" ]] ||
        { echo "wine-stage: the new folder holds $(listing "$late_new")"; return 1; }
    # What of the registration could be written names the new folder.
    [[ "$(reg_value InstallLocation)" == "$(cpath "$late_new")" ]] ||
        { echo "wine-stage: registered: $(registration)"; return 1; }
    cmp -s "$late_new/settings.ini" "$installed/settings.ini" ||
        { echo "wine-stage: settings.ini did not come along"; return 1; }
    text=$(log_text "$logs/late.log")
    grep -qF "Прежняя копия из папки «$install_dir» уже удалена, поэтому новые файлы оставлены в папке «$(cpath "$late_new")»" <<<"$text" &&
        grep -qF "Установка не закончена (код 11): файлы оставлены в папке «$(cpath "$late_new")»" <<<"$text" ||
        { echo "$text"; echo "wine-stage: the log does not say the files were kept"; return 1; }
}
if registration_late; then
    pass "the registration failing after the old copy's uninstaller (a stand-in) succeeded:" \
         "exit 11, the new files and settings.ini kept in the new folder, the entry naming it," \
         "the message and the log say so"
else
    fail "a registration failing after the old copy has gone"
fi
rm -rf "$installed"

# The uninstaller's /LOG=, on the copy that move left: its steps.
uninstall_logged() {
    local status text dir
    dir=$(cpath "$late_new")
    status=$(run_line "\"$dir\\uninstall.exe\" /S /LOG=C:\\logs\\uninstall.log _?=$dir")
    text=$(log_text "$logs/uninstall.log")
    local line
    for line in "Удаление программы «$title», версия $version" "Папка: $dir" \
            "Удаление из папки «$dir»" "Удаление ярлыков и записи в списке установленных программ" \
            "Удаление завершено (код 0)."; do
        grep -qxF "$line" <<<"$text" || { echo "$text"; echo "wine-stage: no log line [$line]"; return 1; }
    done
    [[ "$status" == 0 ]] || { echo "wine-stage: exit $status"; return 1; }
    wait_gone "$late_new/uninstall.exe" && [[ "$(listing "$late_new")" == settings.ini ]] &&
        [[ "$(registration)" == "||" ]] ||
        { echo "wine-stage: after the uninstall: $(listing "$late_new"), $(registration)"; return 1; }
}
if uninstall_logged; then
    pass "the uninstaller's /LOG=: its steps, ending «Удаление завершено (код 0).»; only" \
         "settings.ini left"
else
    fail "the uninstaller's /LOG="
fi
inst_reset "$installed" "$late_new"
echo "wine-stage: the deployment checks took $((SECONDS - deploy_started)) s"
