# Sourced by .ci/wine-stage.sh: the installer run silently: its version
# resource, old Windows, files that cannot be written, the notices, running
# copies, a second folder, downgrades and the uninstall.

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
        wine_version_for "$which" || return 1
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
        windows_text_of "$notices" "$mingw_build/resources/THIRD-PARTY-NOTICES.txt" ||
        { echo "wine-stage: the installed texts are not the repository's as Windows text"; return 1; }
    # The notices are the repository's, with the source archive filled in.
    local template=$root/resources/windows/THIRD-PARTY-NOTICES.txt filled
    filled=$(sed -e "s|@DS_SOURCE_ARCHIVE@|$source_archive|g" \
        -e "s|@DS_SOURCE_COMMIT@|$(git -C "$root" rev-parse HEAD)|" \
        -e "s|@DS_SOURCE_SHA256@|$(sha256sum "$first/$source_archive" | cut -d' ' -f1)|" \
        -e "s|^@DS_PROJECT_URL_RU@|Адрес проекта: $project_url\\n|" \
        -e "s|^@DS_PROJECT_URL_EN@|The project's address: $project_url\\n|" "$template" |
        sed 's/\\n/\n/')
    [[ "$filled" == "$(cat "$mingw_build/resources/THIRD-PARTY-NOTICES.txt")" ]] ||
        { echo "wine-stage: the notices do not name the source archive, its commit and checksum"
          diff <(echo "$filled") "$mingw_build/resources/THIRD-PARTY-NOTICES.txt" | head; return 1; }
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
    cmp -s <(unzip -p "$zip" "$folder/$source_archive") "$mingw_build/$source_archive" &&
        cmp -s "$first/$source_archive" "$mingw_build/$source_archive" ||
        { echo "wine-stage: the installed or zipped source archive is not the one beside them"; return 1; }
    # The archive is the commit's tree.
    [[ "$(tar -tzf "$first/$source_archive" | grep -v '/$' | sed "s|^$folder/||" | LC_ALL=C sort)" == \
       "$(git -C "$root" ls-tree -r --name-only HEAD | LC_ALL=C sort)" ]] ||
        { echo "wine-stage: the source archive does not hold the commit's files"; return 1; }
    cmp -s <(unzip -p "$zip" "$folder/LICENSE.txt") "$package/LICENSE.txt" &&
        cmp -s <(unzip -p "$zip" "$folder/THIRD-PARTY-NOTICES.txt") "$package/THIRD-PARTY-NOTICES.txt" ||
        { echo "wine-stage: the ZIP's texts differ"; return 1; }
}
if notices; then
    pass "LICENSE.txt and THIRD-PARTY-NOTICES.txt installed and in the ZIP (UTF-8 with BOM," \
         "CR LF); the notices cover $(cd "$qt_prefix/lib" && ls libQt6Bundled*.a |
         sed 's/libQt6Bundled//; s/\.a$//' | paste -sd' ') and name Qt's source, and" \
         "the program's: $source_archive installed, in the ZIP, beside them, the commit's files," \
         "with its commit and SHA-256 in the notices"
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
    local status temp_before pending_before
    cp "$root/resources/SetRules.txt" "$first/settings.ini"
    # The source archive an earlier version installed goes with the copy.
    echo older >"$first/detector-setup-0.9.0-source.tar.gz"
    temp_before=$(listing "$temp_dir")
    pending_before=$(pending_renames)
    status=$(setup_silent "/D=$(cpath "$second")")
    [[ "$status" == 0 ]] && installed_in "$second" || { echo "wine-stage: exit $status"; return 1; }
    # The old copy's uninstaller ran from the installer's temporary folder:
    # nothing of it is left for a restart.
    [[ "$(listing "$temp_dir")" == "$temp_before" && "$(pending_renames)" == "$pending_before" ]] ||
        { echo "wine-stage: left for later: in %TEMP% $(listing "$temp_dir") (was $temp_before)," \
               "pending: $(pending_renames)"; return 1; }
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
    pass "an install into a second folder removes the first (settings.ini comes along, an" \
         "earlier version's source archive goes, nothing is left in %TEMP% or pending a" \
         "restart) and registers the second; another copy's uninstaller leaves its entries alone"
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
