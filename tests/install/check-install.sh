#!/usr/bin/env bash
# Checks an installed tree: both menu entries (the window, its series
# window) with their names, and what each names is there (the Exec
# program in bin/, the Icon in the hicolor theme), the entry itself is valid,
# the command-line tool runs, each program has its manual page, the changelog
# is there, and the licence terms are there as a valid Debian
# machine-readable copyright file.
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
for wanted in detector-setup.desktop detector-setup-series.desktop; do
    [[ -f "$prefix/share/applications/$wanted" ]] || fail "no $wanted in $prefix/share/applications"
done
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

    case $name in
        detector-setup.desktop) want_name="Настройка датчика" want_exec="detector-setup" ;;
        detector-setup-series.desktop)
            want_name="Настройка серии датчиков" want_exec="detector-setup --series" ;;
        *) want_name="" want_exec="" ;;
    esac
    if [[ -n "$want_name" && "$(desktop_value "$entry" Name)" == "$want_name" &&
          "$exec_line" == "$want_exec" ]]; then
        pass "$name: Name=$want_name, Exec=$want_exec"
    else
        fail "$name: Name=$(desktop_value "$entry" Name), Exec=$exec_line"
    fi
done

cli=$prefix/bin/detector-setup-cli
if [[ -x "$cli" ]] && out=$("$cli" rules 2>&1) && grep -qx '\[LOOP\]' <<<"$out" &&
        grep -qx 'TQH3.001.006' <<<"$out"; then
    pass "detector-setup-cli rules runs from $prefix/bin"
else
    fail "detector-setup-cli rules from $prefix/bin: ${out:-not there}"
fi

# report --pdf loads its module from where it is installed.
scratch=$(mktemp -d)
printf '%s\n' '{"time":"2026-05-04T09:15:02+03:00","firmware":"TQH3.001.007","result":"ok","loop":"no","tamper":"-"}' \
    >"$scratch/box.jsonl"
if [[ -x "$cli" ]] && out=$("$cli" report "$scratch/box.jsonl" --pdf "$scratch/box.pdf" 2>&1) &&
        [[ "$(head -c 5 "$scratch/box.pdf")" == "%PDF-" ]]; then
    pass "detector-setup-cli report --pdf writes a PDF"
else
    fail "detector-setup-cli report --pdf: ${out:-not there}"
fi
rm -rf "$scratch"

for program in detector-setup detector-setup-sim; do
    if [[ -x "$prefix/bin/$program" ]]; then
        pass "$program is in $prefix/bin"
    else
        fail "$program is not in $prefix/bin"
    fi
done

# A manual page for each program, gzip-compressed (as Debian wants), that
# renders without a warning.
for program in detector-setup detector-setup-cli detector-setup-sim; do
    page=$prefix/share/man/man1/$program.1.gz
    warnings=
    if [[ -f "$page" ]] && gzip -t "$page" 2>/dev/null &&
            warnings=$(gzip -dc "$page" | LC_ALL=C.UTF-8 groff -k -man -Tutf8 -ww -z 2>&1) &&
            [[ -z "$warnings" ]]; then
        pass "manual page $program(1) is compressed and renders cleanly"
    else
        fail "manual page $page: ${warnings:-missing or not gzip}"
    fi
done

# The changelog, in Debian's format, compressed.
changelog=$prefix/share/doc/detector-setup/changelog.gz
if [[ -f "$changelog" ]] && head=$(gzip -dc "$changelog" | head -n 1) &&
        [[ "$head" =~ ^detector-setup\ \([0-9.]+\)\ [a-z]+\;\ urgency=[a-z]+$ ]]; then
    pass "changelog: $head"
else
    fail "changelog $changelog: ${head:-missing}"
fi

# The copyright file in Debian's machine-readable format: the Format line
# first; every Files paragraph with its Copyright and License; every licence
# it names with its text, there or in a License paragraph of its own; and
# the project's own licence among them.
copyright_problems() {
    awk '
        function licenses(value, names, n, i) {
            n = split(value, names, / or | and /)
            for (i = 1; i <= n; i++) {
                sub(/ with .*/, "", names[i])
                if (has_text["License"]) defined[names[i]] = 1
                else used[names[i]] = 1
            }
        }
        function flush() {
            if (!fields) return
            paragraph++
            if (paragraph == 1) {
                if (value["Format"] !~ /^https?:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\/?$/)
                    print "the first paragraph has no Format field of format 1.0"
            } else if ("Files" in value) {
                if (value["Copyright"] == "") print "Files: " value["Files"] ": no Copyright"
                if (value["License"] == "") print "Files: " value["Files"] ": no License"
                else licenses(value["License"])
            } else if ("License" in value) {
                if (!has_text["License"]) print "License: " value["License"] ": no text"
                licenses(value["License"])
            } else print "paragraph " paragraph ": neither Files nor License"
            split("", value); split("", has_text); fields = 0
        }
        /^#/ { next }
        /^[ \t]*$/ { flush(); key = ""; next }
        /^[ \t]/ {
            if (key == "") print "line " NR ": a continuation outside a field"
            else { has_text[key] = 1; if (value[key] == "") value[key] = $0 }
            next
        }
        /^[A-Za-z][A-Za-z-]*:/ {
            key = substr($0, 1, index($0, ":") - 1)
            value[key] = substr($0, index($0, ":") + 1); sub(/^[ \t]+/, "", value[key])
            fields++
            next
        }
        { print "line " NR ": not a field: " $0 }
        END {
            flush()
            for (name in used) if (!(name in defined)) print "License " name ": no text anywhere"
        }' "$1"
}
copyright=$prefix/share/doc/detector-setup/copyright
if [[ ! -f "$copyright" ]]; then
    fail "no copyright file $copyright"
elif problems=$(copyright_problems "$copyright") && [[ -n "$problems" ]]; then
    fail "copyright file: $(paste -sd';' <<<"$problems")"
elif ! grep -qx 'Copyright: [0-9-]* the detector-setup developers' "$copyright" ||
        ! grep -qx 'License: Expat' "$copyright"; then
    fail "copyright file: the project's own copyright and Expat licence are missing"
else
    pass "copyright file in Debian's machine-readable format" \
         "($(grep -c '^Files:' "$copyright") Files paragraphs, licences: $(sed -n 's/^License: //p' \
         "$copyright" | sort -u | paste -sd' '))"
fi

((failures == 0))
