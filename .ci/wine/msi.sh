# Sourced by .ci/wine-stage.sh after the installer's checks: the Windows
# Installer package under Wine's msiexec: a silent install with a verbose
# log, its files, Start-menu entries and Add/Remove Programs entry; a newer
# package upgrading it (settings.ini kept, one entry left); the older package
# refused; the upgrade and the removal refused over a running copy; another
# build of the same version replacing it (one entry); NOSHORTCUTS;
# INSTALLDIR; RULES; the NSIS installer refused over it and it over
# the NSIS installer's copy; the uninstall.

msi_started=$SECONDS
msi=$mingw_build/detector-setup-$version.msi
if cmake --build "$mingw_build" --target msi >"$work/msi.log" 2>&1 && [[ -f "$msi" ]]; then
    pass "MSI $(basename "$msi") ($(size_mb "$msi")) built with wixl"
else
    cat "$work/msi.log"
    fail "building the MSI"
fi
# A newer package, from the same source with the version raised.
newer_version=${version%.*}.$((${version##*.} + 1))
newer_msi=$mingw_build/detector-setup-$newer_version.msi
# Another build of the same version, as a rebuild or a re-release gives: the
# same source, a product code of its own.
rebuilt_msi=$mingw_build/detector-setup-$version-rebuilt.msi
sed -e "s/Version=\"$version\"/Version=\"$newer_version\"/" \
    -e "s/Maximum=\"$version\"/Maximum=\"$newer_version\"/" \
    -e "s/Minimum=\"$version\"/Minimum=\"$newer_version\"/" \
    "$mingw_build/resources/detector-setup.wxs" >"$mingw_build/resources/detector-setup-newer.wxs"
(cd "$mingw_build/resources" &&
    cmake -DWIXL="$(command -v wixl)" -DMSIBUILD="$(command -v msibuild)" \
        -DWXS=detector-setup-newer.wxs -DOUT="$newer_msi" -P "$root/cmake/WindowsMsi.cmake") \
    >>"$work/msi.log" 2>&1 || { cat "$work/msi.log"; fail "building a newer MSI"; }
(cd "$mingw_build/resources" &&
    cmake -DWIXL="$(command -v wixl)" -DMSIBUILD="$(command -v msibuild)" \
        -DWXS=detector-setup.wxs -DOUT="$rebuilt_msi" -P "$root/cmake/WindowsMsi.cmake") \
    >>"$work/msi.log" 2>&1 || { cat "$work/msi.log"; fail "building the MSI again"; }
mkdir -p "$drive_c/setup"
cp "$msi" "$newer_msi" "$rebuilt_msi" "$drive_c/setup/"
rebuilt_line="C:\\setup\\$(basename "$rebuilt_msi")"
msi_line="C:\\setup\\$(basename "$msi")"
newer_line="C:\\setup\\$(basename "$newer_msi")"
# Runs msiexec with ARGS as a deployment tool does; prints its full exit code.
msiexec_status() { run_line "msiexec $*"; }
# A failed custom action: Windows' msiexec reports 1603, Wine's 1627.
failed_action() { [[ "$1" == 1603 || "$1" == 1627 ]]; }
# Wine's msiexec puts a per-machine package's shortcuts in the user's Start
# menu; Windows' in the machine's.
msi_shortcut() {
    local name=$1 where
    for where in "$(dirname "$shortcut")" \
            "$drive_c/users/$(id -un)/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"; do
        [[ -f "$where/$name.lnk" ]] && { echo "$where/$name.lnk"; return 0; }
    done
    return 1
}
product_code() {
    msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'
}
msi_code=$(product_code "$msi")
newer_code=$(product_code "$newer_msi")
rebuilt_code=$(product_code "$rebuilt_msi")
msi_key() { echo "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1"; }
# A value of the entry of product CODE.
msi_value() {
    wine reg query "$(msi_key "$1")" /v "$2" 2>/dev/null | iconv -f CP866 -t UTF-8 | tr -d '\r' |
        sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
msi_registered() { wine reg query "$(msi_key "$1")" >/dev/null 2>&1; }
msi_files="LICENSE.txt THIRD-PARTY-NOTICES.txt $source_archive detector-setup-cli.exe"
msi_files+=" detector-setup.exe translations"
msi_files_rules="LICENSE.txt THIRD-PARTY-NOTICES.txt $source_archive detector-setup-cli.exe"
msi_files_rules+=" detector-setup.exe settings.ini translations"
# The product codes of this product's Add/Remove Programs entries.
msi_entries() {
    local key
    for key in $(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null |
                 tr -d '\r' | grep -oE '\{[0-9A-F-]{36}\}$'); do
        [[ "$(msi_value "$key" Publisher)" == "detector-setup developers" ]] && echo "$key"
    done
}
# Removes every copy installed from a package of this product (a prefix kept
# from an earlier run may hold some: their components would keep the files).
msi_clean() {
    local key
    for key in $(msi_entries); do
        msiexec_status "/x $key /qn" >/dev/null
    done
}
msi_clean
inst_reset "$installed" "$first" "$second"

# What inventories and Explorer read of the package: its summary through
# msi.dll (in the code page it declares), the programs' versions, the
# UpgradeCode as Windows writes GUIDs.
msi_described() {
    local summary expected
    summary=$(win "$bin/msi_summary.exe" "$msi_line" 2>/dev/null)
    expected=$(printf '%s\n' "2	Установка программы «$title»" "3	$title $version" \
        "4	detector-setup developers" \
        "5	Installer; MSI; $title; радиодатчики; COM-порт; detector-setup" \
        "6	Настройка внешнего шлейфа и тампера радиодатчиков через COM-порт" "7	x64;1049")
    [[ "$summary" == "$expected" ]] ||
        { echo "$summary"; echo "wine-stage: the summary as msi.dll reads it"; return 1; }
    local files
    files=$(msiinfo export "$msi" File | tr -d '\r' | cut -f1,5,6)
    grep -qxP "Window\t$version.0\t1049" <<<"$files" &&
        grep -qxP "CommandLine\t$version.0\t1049" <<<"$files" ||
        { echo "$files"; echo "wine-stage: the programs' versions in the File table"; return 1; }
    ! msiinfo export "$msi" MsiFileHash | tr -d '\r' | grep -qE '^(Window|CommandLine)\b' ||
        { echo "wine-stage: a versioned program with a hash row"; return 1; }
    [[ "$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^UpgradeCode\t//p')" == \
       "{643B4065-D9DA-4E89-BCF7-746B3D236837}" ]] ||
        { echo "wine-stage: the UpgradeCode: $(msiinfo export "$msi" Property | grep UpgradeCode)"; return 1; }
}
if msi_described; then
    pass "the MSI's summary read through msi.dll: title, subject, keywords and comments in" \
         "Russian, template x64;1049; both programs versioned ($version.0, 1049) in the File" \
         "table; the UpgradeCode in capitals"
else
    fail "the MSI's summary and tables"
fi

msi_install() {
    local status
    status=$(msiexec_status "/i $msi_line /qn /l*v C:\\logs\\msi-install.log")
    [[ "$status" == 0 ]] || { echo "wine-stage: msiexec /i: exit $status"; return 1; }
    [[ -s "$logs/msi-install.log" ]] || { echo "wine-stage: no /l*v log"; return 1; }
    [[ "$(listing "$installed")" == "$msi_files" ]] ||
        { echo "wine-stage: installed: $(listing "$installed")"; return 1; }
    local file
    for file in detector-setup.exe detector-setup-cli.exe LICENSE.txt THIRD-PARTY-NOTICES.txt \
            "$source_archive" translations/qtbase_ru.qm; do
        cmp -s "$installed/$file" "$package/$file" || { echo "wine-stage: $file differs"; return 1; }
    done
    local window_lnk series_lnk
    window_lnk=$(msi_shortcut "$title") && series_lnk=$(msi_shortcut "Настройка серии датчиков") ||
        { echo "wine-stage: no Start-menu entries"; return 1; }
    # The package's own entries (its Shortcut table): both start the window,
    # the second with --series. Wine writes the target of an MSI's shortcut
    # as a list of names, not as one path: the folders and the program.
    local table
    table=$(msiinfo export "$msi" Shortcut | tr -d '\r' | cut -f1,5,6,12)
    [[ "$(grep -P '^WindowShortcut\t' <<<"$table")" == \
       $'WindowShortcut\t[INSTALLDIR]detector-setup.exe\t\tINSTALLDIR' &&
       "$(grep -P '^SeriesShortcut\t' <<<"$table")" == \
       $'SeriesShortcut\t[INSTALLDIR]detector-setup.exe\t--series\tINSTALLDIR' ]] ||
        { echo "wine-stage: the package's Shortcut table: $table"; return 1; }
    # What a command line sets reaches the installation's server side.
    [[ "$(msiinfo export "$msi" Property | tr -d '\r' | sed -n 's/^SecureCustomProperties\t//p')" == \
       "OLDERFOUND;NEWERFOUND;INSTALLDIR;RULES;NOSHORTCUTS" ]] ||
        { echo "wine-stage: SecureCustomProperties: $(msiinfo export "$msi" Property | grep -i secure)"; return 1; }
    local lnk
    for lnk in "$window_lnk" "$series_lnk"; do
        strings -el "$lnk" | grep -qE '^.?detector-setup\.exe$' &&
            strings -el "$lnk" | grep -qF "$install_dir\\" ||
            { echo "wine-stage: $lnk: $(strings -el "$lnk" | paste -sd'|')"; return 1; }
    done
    strings -el "$series_lnk" | grep -qE -- '^.?--series$' &&
        ! strings -el "$window_lnk" | grep -q -- '--series' ||
        { echo "wine-stage: the arguments of the Start-menu entries"; return 1; }
    [[ "$(msi_value "$msi_code" DisplayVersion)" == "$version" &&
       "$(msi_value "$msi_code" Publisher)" == "detector-setup developers" &&
       "$(msi_value "$msi_code" URLInfoAbout)" == "$project_url" &&
       "$(msi_value "$msi_code" HelpLink)" == "$project_url" &&
       "$(msi_value "$msi_code" InstallLocation)" == "$install_dir\\" &&
       -n "$(msi_value "$msi_code" Comments)" ]] ||
        { wine reg query "$(msi_key "$msi_code")" | tr -d '\r'
          echo "wine-stage: the Add/Remove Programs entry"; return 1; }
    win "$installed/detector-setup-cli.exe" rules >"$work/rules-msi.out" 2>&1
    cmp -s "$work/rules-msi.out" "$work/rules-linux.out" ||
        { echo "wine-stage: the installed command line's rules differ"; return 1; }
}
if msi_install; then
    pass "msiexec /i /qn /l*v: exit 0, a log, the files, both Start-menu entries, the entry" \
         "(version, publisher, URLInfoAbout, HelpLink, InstallLocation, Comments)"
else
    fail "msiexec /i"
fi

# A running window or command line in the installed folder: the upgrade and
# the removal refused (1603; Wine's msiexec 1627), nothing changed, nothing
# left for a restart, as the NSIS installer refuses with 4.
msi_running() {
    local status un_status pending_before before cli_pid
    pending_before=$(pending_renames)
    before=$(listing "$installed")
    bin_saved=$bin
    bin=$installed
    start_window || { bin=$bin_saved; echo "wine-stage: no window"; return 1; }
    bin=$bin_saved
    status=$(msiexec_status "/i $newer_line /qn /l*v C:\\logs\\msi-running.log")
    un_status=$(msiexec_status "/x $msi_code /qn")
    close_window 3000 >/dev/null
    running_refused=$status
    failed_action "$status" && failed_action "$un_status" ||
        { echo "wine-stage: over the running window: upgrade $status, removal $un_status"; return 1; }
    env "${wine_locale[@]}" wine "$installed/detector-setup-cli.exe" info --port COM3 >/dev/null 2>&1 &
    cli_pid=$!
    pids+=($cli_pid)
    sleep 1.5
    status=$(msiexec_status "/i $newer_line /qn")
    kill "$cli_pid" 2>/dev/null
    wait "$cli_pid" 2>/dev/null
    failed_action "$status" || { echo "wine-stage: over the running command line: $status"; return 1; }
    msi_registered "$msi_code" && ! msi_registered "$newer_code" &&
        [[ "$(listing "$installed")" == "$before" && "$(pending_renames)" == "$pending_before" ]] &&
        cmp -s "$installed/detector-setup.exe" "$package/detector-setup.exe" ||
        { echo "wine-stage: changed: $(listing "$installed"), pending: $(pending_renames)"; return 1; }
    iconv -f cp1251 -t utf-8 "$logs/msi-running.log" 2>/dev/null | grep -q 'CheckRunning' ||
        { echo "wine-stage: the log does not name CheckRunning"; return 1; }
}
if msi_running; then
    pass "MSI over a running window: the upgrade and the removal refused, over a running" \
         "command line the upgrade too (failed action CheckRunning: 1603, here $running_refused);" \
         "nothing changed, no file beside the programs, no rename pending"
else
    kill "$win_pid" 2>/dev/null
    fail "the MSI over a running copy"
fi

# The same version from another build replaces the installed one: one entry.
msi_same_version() {
    local status
    [[ "$rebuilt_code" != "$msi_code" ]] || { echo "wine-stage: the rebuild has the same product code"; return 1; }
    status=$(msiexec_status "/i $rebuilt_line /qn /l*v C:\\logs\\msi-rebuilt.log")
    [[ "$status" == 0 ]] || { echo "wine-stage: the rebuilt package: exit $status"; return 1; }
    [[ "$(msi_entries | paste -sd' ')" == "$rebuilt_code" ]] ||
        { echo "wine-stage: entries after the rebuilt package: $(msi_entries | paste -sd' ')" \
               "(first $msi_code, rebuilt $rebuilt_code)"; return 1; }
    [[ "$(listing "$installed")" == "$msi_files" ]] && cmp -s "$installed/detector-setup.exe" "$package/detector-setup.exe" ||
        { echo "wine-stage: after the rebuilt package: $(listing "$installed")"; return 1; }
    # And back: the first build over the rebuilt one, as a re-release would.
    status=$(msiexec_status "/i $msi_line /qn")
    [[ "$status" == 0 && "$(msi_entries | paste -sd' ')" == "$msi_code" ]] ||
        { echo "wine-stage: the first build again: exit $status, entries $(msi_entries | paste -sd' ')"; return 1; }
}
if msi_same_version; then
    pass "the same version from another build (another product code) replaces the installed" \
         "copy, both ways: one Add/Remove Programs entry, the files in place"
else
    fail "the same version from another build"
fi

msi_upgrade() {
    local status
    cp "$root/resources/SetRules.txt" "$installed/settings.ini"
    status=$(msiexec_status "/i $newer_line /qn /l*v C:\\logs\\msi-upgrade.log")
    [[ "$status" == 0 ]] || { echo "wine-stage: the upgrade: exit $status"; return 1; }
    cmp -s "$installed/settings.ini" "$root/resources/SetRules.txt" ||
        { echo "wine-stage: settings.ini changed by the upgrade"; return 1; }
    [[ "$(msi_value "$newer_code" DisplayVersion)" == "$newer_version" ]] && ! msi_registered "$msi_code" ||
        { echo "wine-stage: after the upgrade both or neither are registered"; return 1; }
    [[ "$(listing "$installed")" == "$msi_files_rules" ]] ||
        { echo "wine-stage: after the upgrade: $(listing "$installed")"; return 1; }
    # The older package over the newer copy.
    status=$(msiexec_status "/i $msi_line /qn")
    [[ "$status" == 1603 ]] && ! msi_registered "$msi_code" &&
        [[ "$(msi_value "$newer_code" DisplayVersion)" == "$newer_version" ]] ||
        { echo "wine-stage: the older package: exit $status"; return 1; }
    # The NSIS installer leaves a copy from the MSI alone.
    status=$(setup_silent)
    [[ "$status" == 10 && -z "$(reg_value DisplayVersion)" ]] ||
        { echo "wine-stage: the NSIS installer over the MSI's copy: exit $status"; return 1; }
}
if msi_upgrade; then
    pass "MSI $newer_version upgrades $version (settings.ini kept, one entry left); the older MSI" \
         "is refused (1603), the NSIS installer too (exit 10)"
else
    fail "the MSI upgrade"
fi

msi_uninstall() {
    local status
    status=$(msiexec_status "/x $newer_code /qn /l*v C:\\logs\\msi-remove.log")
    [[ "$status" == 0 ]] || { echo "wine-stage: msiexec /x: exit $status"; return 1; }
    [[ "$(listing "$installed")" == settings.ini ]] && ! msi_shortcut "$title" &&
        ! msi_shortcut "Настройка серии датчиков" && ! msi_registered "$newer_code" ||
        { echo "wine-stage: after msiexec /x: $(listing "$installed")"; return 1; }
    # Again, now that it is not installed: 1605 on Windows; under Wine only
    # when the product is named by its code (by its package, Wine gives 0).
    status=$(msiexec_status "/x $newer_code /qn")
    [[ "$status" == 1605 ]] || { echo "wine-stage: msiexec /x of the code again: exit $status"; return 1; }
    status=$(msiexec_status "/x $newer_line /qn")
    again=$status
    [[ "$status" == 1605 || "$status" == 0 ]] && [[ "$(listing "$installed")" == settings.ini ]] &&
        ! msi_registered "$newer_code" ||
        { echo "wine-stage: msiexec /x of the package again: exit $status"; return 1; }
}
if msi_uninstall; then
    pass "msiexec /x /qn: exit 0, only settings.ini left, no entry, no Start-menu entries;" \
         "/x again: by product code 1605, by package $again (Windows: 1605), nothing changed"
else
    fail "msiexec /x"
fi
inst_reset "$installed"

# NOSHORTCUTS=1: the files and the entry, no Start-menu entries.
msi_no_shortcuts() {
    local status
    status=$(msiexec_status "/i $msi_line /qn NOSHORTCUTS=1")
    [[ "$status" == 0 && "$(listing "$installed")" == "$msi_files" ]] && msi_registered "$msi_code" &&
        ! msi_shortcut "$title" && ! msi_shortcut "Настройка серии датчиков" ||
        { echo "wine-stage: NOSHORTCUTS=1: exit $status, $(listing "$installed")"; return 1; }
    # Still the MSI's copy for the NSIS installer.
    status=$(setup_silent)
    [[ "$status" == 10 ]] || { echo "wine-stage: the NSIS installer over it: exit $status"; return 1; }
    status=$(msiexec_status "/x $msi_code /qn")
    [[ "$status" == 0 && ! -e "$installed" ]] && ! msi_registered "$msi_code" ||
        { echo "wine-stage: /x after NOSHORTCUTS=1: exit $status, $(listing "$installed")"; return 1; }
}
if msi_no_shortcuts; then
    pass "MSI NOSHORTCUTS=1: the files and the entry, no Start-menu entries; the NSIS installer" \
         "still refused over it (exit 10); /x removes it"
else
    fail "the MSI's NOSHORTCUTS"
fi
inst_reset "$installed"

msi_properties() {
    local status folder="$drive_c/Датчики MSI"
    rm -rf "$folder"
    status=$(msiexec_status "/i $msi_line /qn \"INSTALLDIR=$(cpath "$folder")\"" \
        "RULES=C:\\logs\\bad.ini")
    refused=$status
    failed_action "$status" && ! msi_registered "$msi_code" && [[ ! -e "$folder" ]] ||
        { echo "wine-stage: RULES with a bad file: exit $status, left: $(ls -d "$folder" 2>/dev/null)" \
               "$(listing "$folder")"; return 1; }
    # A file the reader reads, but without a single rule.
    local empty
    for empty in empty.ini junk.ini; do
        status=$(msiexec_status "/i $msi_line /qn \"INSTALLDIR=$(cpath "$folder")\"" \
            "RULES=C:\\logs\\$empty")
        failed_action "$status" && ! msi_registered "$msi_code" && [[ ! -e "$folder" ]] ||
            { echo "wine-stage: RULES without rules ($empty): exit $status, left: $(listing "$folder")"
              return 1; }
    done
    status=$(msiexec_status "/i $msi_line /qn \"INSTALLDIR=$(cpath "$folder")\"" \
        "RULES=C:\\logs\\rules.ini")
    [[ "$status" == 0 && "$(listing "$folder")" == "$msi_files_rules" ]] &&
        cmp -s "$folder/settings.ini" "$logs/rules.ini" ||
        { echo "wine-stage: INSTALLDIR and RULES: exit $status, $(listing "$folder")"; return 1; }
    # An upgrade with other rules: the installed settings.ini copied aside for
    # a rollback, replaced, and the copy gone once done (as the mark of none
    # before was, above).
    cp "$root/resources/SetRules.txt" "$logs/other.ini"
    status=$(msiexec_status "/i $newer_line /qn RULES=C:\\logs\\other.ini")
    [[ "$status" == 0 && "$(listing "$folder")" == "$msi_files_rules" ]] &&
        cmp -s "$folder/settings.ini" "$logs/other.ini" && msi_registered "$newer_code" ||
        { echo "wine-stage: the upgrade with other rules: exit $status, $(listing "$folder")"; return 1; }
    # The MSI leaves a copy of the NSIS installer alone.
    status=$(msiexec_status "/x $newer_code /qn")
    [[ "$status" == 0 && "$(listing "$folder")" == settings.ini ]] ||
        { echo "wine-stage: /x: exit $status"; return 1; }
    rm -rf "$folder"
    status=$(setup_silent)
    [[ "$status" == 0 ]] || { echo "wine-stage: the NSIS install: exit $status"; return 1; }
    status=$(msiexec_status "/i $msi_line /qn")
    [[ "$status" == 1603 ]] && ! msi_registered "$msi_code" ||
        { echo "wine-stage: the MSI over the NSIS copy: exit $status"; return 1; }
}
if msi_properties; then
    pass "MSI properties: INSTALLDIR=«C:\\Датчики MSI»; RULES= a file the reader refuses, an" \
         "empty one or junk without either section into a new folder: $refused, nothing" \
         "installed, no folder left; a good one installed as settings.ini, other rules through an" \
         "upgrade replacing it with nothing left beside it; the MSI refused over the NSIS" \
         "installer's copy (1603)"
else
    fail "the MSI's properties"
fi
msi_clean
inst_reset "$installed"
echo "wine-stage: the MSI checks took $((SECONDS - msi_started)) s"
