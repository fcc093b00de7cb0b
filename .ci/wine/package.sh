# Sourced by .ci/wine-stage.sh: the installer and the portable ZIP built, a
# silent install, upgrade and uninstall, and the ZIP's programs run. Sets
# setup, zip, version, installed, shortcut and the registry helpers.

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
       "$(uninstall_value QuietUninstallString)" == "\"$install_dir\\uninstall.exe\" /S _?=$install_dir" ]] ||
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
    local files="LICENSE.txt THIRD-PARTY-NOTICES.txt detector-setup-$version-source.tar.gz"
    files+=" detector-setup-cli.exe detector-setup.exe"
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
