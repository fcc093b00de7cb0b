#!/usr/bin/env bash
# The last step of every Windows file of the release before it is packed or
# published (cmake/WindowsInstaller.cmake runs it):
#
#   scripts/windows-finalize.sh CONF KIND FILE
#
# KIND is program, uninstaller, installer or msi. The uninstaller first gets
# a version resource of its own (NSIS gives it a copy of the installer's).
# Then, when a code-signing certificate is given, FILE is signed with
# osslsigncode (SHA-256, with a timestamp when a server is named). CONF is
# the build's settings (CMake writes it): ds_product, ds_project_url,
# ds_uninstaller_description, ds_sign_pfx, ds_sign_password_file,
# ds_sign_timestamp; an empty signing setting is taken from the environment
# (DS_SIGN_PFX, DS_SIGN_PASSWORD_FILE, DS_SIGN_TIMESTAMP). No certificate:
# the file stays unsigned, and a warning on stderr says so; a signature
# without a timestamp gets one too (it lapses with the certificate).
set -euo pipefail

conf=${1:?usage: windows-finalize.sh CONF KIND FILE}
kind=${2:?usage: windows-finalize.sh CONF KIND FILE}
file=${3:?usage: windows-finalize.sh CONF KIND FILE}
# shellcheck source=/dev/null
source "$conf"
pfx=${ds_sign_pfx:-${DS_SIGN_PFX:-}}
password_file=${ds_sign_password_file:-${DS_SIGN_PASSWORD_FILE:-}}
timestamp=${ds_sign_timestamp:-${DS_SIGN_TIMESTAMP:-}}

case "$kind" in
program | installer | msi) ;;
uninstaller)
    "$(dirname "$0")/pe-version.py" "$file" "FileDescription=$ds_uninstaller_description" \
        "OriginalFilename=uninstall.exe"
    ;;
*)
    echo "windows-finalize: unknown kind $kind" >&2
    exit 2
    ;;
esac

if [[ -z "$pfx" ]]; then
    echo "windows-finalize: WARNING: $file is UNSIGNED (no DS_SIGN_PFX)" >&2
    exit 0
fi
[[ -f "$pfx" ]] || { echo "windows-finalize: no certificate file $pfx" >&2; exit 1; }
[[ -f "$password_file" ]] ||
    { echo "windows-finalize: no password file (DS_SIGN_PASSWORD_FILE) for $pfx" >&2; exit 1; }
command -v osslsigncode >/dev/null ||
    { echo "windows-finalize: osslsigncode is not installed" >&2; exit 1; }
args=(sign -pkcs12 "$pfx" -readpass "$password_file" -h sha256 -n "$ds_product")
[[ -z "$ds_project_url" ]] || args+=(-i "$ds_project_url")
[[ -z "$timestamp" ]] || args+=(-ts "$timestamp")
rm -f "$file.signed"
if ! osslsigncode "${args[@]}" -in "$file" -out "$file.signed" >"$file.sign.log" 2>&1; then
    cat "$file.sign.log" >&2
    rm -f "$file.signed"
    echo "windows-finalize: signing $file failed" >&2
    exit 1
fi
mv -f "$file.signed" "$file"
rm -f "$file.sign.log"
[[ -n "$timestamp" ]] ||
    echo "windows-finalize: WARNING: $file is signed WITHOUT A TIMESTAMP (no DS_SIGN_TIMESTAMP):" \
         "the signature stops being valid when the certificate expires" >&2
