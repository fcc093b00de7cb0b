# Sourced by .ci/wine-stage.sh after .ci/wine/package.sh: the installer's own
# checks (they use the stage's Wine prefix, X display, helpers and
# variables: setup, zip, version, installed, shortcut, ...), in three pieces:
# installer-common.sh (helpers), installer-silent.sh and installer-pages.sh.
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
# It is read back until it holds: a run once started with the version before.
wine_version_for() {
    local key="HKCU\\Software\\Wine\\AppDefaults\\$(basename "$setup")"
    for _ in 1 2 3 4 5; do
        wine reg add "$key" /v Version /t REG_SZ /d "$1" /f >/dev/null 2>&1
        wine reg query "$key" /v Version 2>/dev/null | tr -d '\r' | grep -qE "REG_SZ[[:space:]]+$1\$" &&
            return 0
        sleep 0.5
    done
    echo "wine-stage: Wine would not say $1 to the installer" >&2
    return 1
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
source_archive=detector-setup-$version-source.tar.gz
shipped="LICENSE.txt THIRD-PARTY-NOTICES.txt $source_archive detector-setup-cli.exe detector-setup.exe"
shipped+=" translations uninstall.exe"
# FOLDER holds the installed files, each the packaged one.
installed_in() {
    local file
    for file in detector-setup.exe detector-setup-cli.exe LICENSE.txt THIRD-PARTY-NOTICES.txt \
            "$source_archive"; do
        cmp -s "$1/$file" "$package/$file" || { echo "wine-stage: $1/$file is not the packaged one"; return 1; }
    done
    [[ -f "$1/uninstall.exe" ]] || { echo "wine-stage: no $1/uninstall.exe"; return 1; }
}
# The temporary folder of the user the stage runs as, and what Windows is to
# rename or delete at the next restart.
temp_dir=$drive_c$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r' | sed 's/^[A-Za-z]://; s|\\|/|g')
pending_renames() {
    wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
        /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' | grep -i PendingFileRenameOperations
}
# Removes a test folder and whatever is registered.
inst_reset() {
    rm -rf "$@"
    wine reg delete "$uninstall_key" /f >/dev/null 2>&1
    wine reg delete 'HKLM\Software\detector-setup' /f >/dev/null 2>&1
    rm -f "$shortcut" "$(dirname "$shortcut")/Настройка серии датчиков.lnk"
}
inst_reset "$installed"
