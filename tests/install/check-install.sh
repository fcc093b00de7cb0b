#!/usr/bin/env bash
# Checks an installed tree: what the menu entry names is there (the Exec
# program in bin/, the Icon in the hicolor theme), the entry itself is valid,
# the command-line tool runs and has its manual page.
#   tests/install/check-install.sh PREFIX      (e.g. /tmp/x/usr)
set -uo pipefail

prefix=${1:?usage: check-install.sh PREFIX}
failures=0
pass() { echo "install-check: PASS $*"; }
fail() { echo "install-check: FAIL $*"; failures=$((failures + 1)); }

# Value of KEY in the [Desktop Entry] group of a .desktop file.
desktop_value() {
    awk -F= -v key="$2" '
        /^\[/ { group = $0 }
        group == "[Desktop Entry]" && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# Width and height of a PNG, from its IHDR chunk.
png_size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%dx%d", (($1*256+$2)*256+$3)*256+$4, (($5*256+$6)*256+$7)*256+$8 }'
}

entries=("$prefix"/share/applications/*.desktop)
if [[ ! -e "${entries[0]}" ]]; then
    fail "no .desktop entry in $prefix/share/applications"
    entries=()
fi
for entry in "${entries[@]}"; do
    name=$(basename "$entry")
    if command -v desktop-file-validate >/dev/null; then
        if out=$(desktop-file-validate "$entry" 2>&1) && [[ -z "$out" ]]; then
            pass "$name is valid"
        else
            fail "$name: $out"
        fi
    else
        fail "desktop-file-validate is not installed (package desktop-file-utils)"
    fi

    exec_line=$(desktop_value "$entry" Exec)
    program=${exec_line%% *}
    if [[ -n "$program" && "$program" != */* && -x "$prefix/bin/$program" ]]; then
        pass "$name: Exec=$program is $prefix/bin/$program"
    else
        fail "$name: Exec=$exec_line has no program in $prefix/bin"
    fi

    icon=$(desktop_value "$entry" Icon)
    icon_file="$prefix/share/icons/hicolor/128x128/apps/$icon.png"
    if [[ -n "$icon" && -f "$icon_file" && "$(png_size "$icon_file")" == 128x128 ]]; then
        pass "$name: Icon=$icon is a 128x128 PNG in the hicolor theme"
    else
        fail "$name: Icon=$icon: no 128x128 $icon_file"
    fi

    if [[ "$(desktop_value "$entry" Name)" == "Настройка датчика" ]]; then
        pass "$name: Name=Настройка датчика"
    else
        fail "$name: Name=$(desktop_value "$entry" Name)"
    fi
done

cli=$prefix/bin/detector-setup-cli
if [[ -x "$cli" ]] && out=$("$cli" rules 2>&1) && grep -qx '\[LOOP\]' <<<"$out" &&
        grep -qx 'TQH3.001.006' <<<"$out"; then
    pass "detector-setup-cli rules runs from $prefix/bin"
else
    fail "detector-setup-cli rules from $prefix/bin: ${out:-not there}"
fi

for program in detector-setup detector-setup-sim; do
    if [[ -x "$prefix/bin/$program" ]]; then
        pass "$program is in $prefix/bin"
    else
        fail "$program is not in $prefix/bin"
    fi
done

page=$prefix/share/man/man1/detector-setup-cli.1
if [[ -f "$page" ]] && warnings=$(LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z "$page" 2>&1) &&
        [[ -z "$warnings" ]]; then
    pass "manual page detector-setup-cli(1) renders cleanly"
else
    fail "manual page $page: ${warnings:-missing}"
fi

((failures == 0))
