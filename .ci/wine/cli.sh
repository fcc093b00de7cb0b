# Sourced by .ci/wine-stage.sh: the core tests under Wine (rules, serial, the
# protocol on its in-memory line, the COM pair) and the command line against
# the simulated detector on COM7.

# --- tests ---------------------------------------------------------------------
for tests in text_tests rules_tests serial_tests protocol_tests sim_model_tests; do
    if win "$bin/$tests.exe" >"$work/$tests.out" 2>&1; then
        pass "$tests.exe ($(grep -E '^\[  PASSED  \]' "$work/$tests.out"))"
    else
        cat "$work/$tests.out"
        fail "$tests.exe"
    fi
done

if DS_TEST_PORT_A=COM3 DS_TEST_PORT_B=COM12 win "$bin/com_pair_tests.exe" >"$work/pair.out" 2>&1; then
    pass "com_pair_tests.exe on COM3/COM12 ($(grep -E '^\[  PASSED  \]' "$work/pair.out"))"
else
    cat "$work/pair.out"
    fail "com_pair_tests.exe on COM3/COM12"
fi

cli=$bin/detector-setup-cli.exe

win "$cli" ports >"$work/ports.out" 2>"$work/ports.err"
listed=$(tr '\n' ' ' <"$work/ports.out")
sorted=$(grep -o '[0-9]*' "$work/ports.out" | paste -sd' ')
expected=$(grep -o '[0-9]*' "$work/ports.out" | sort -n | paste -sd' ')
if grep -qx COM7 "$work/ports.out" && [[ "$sorted" == "$expected" ]] &&
        [[ "$(grep -xE 'COM(3|7|12)' "$work/ports.out" | paste -sd' ')" == "COM3 COM7 COM12" ]]; then
    pass "ports lists COM3 COM7 COM12 in number order: $listed"
else
    cat "$work/ports.err"
    fail "ports: $listed"
fi

win "$cli" rules >"$work/rules-win.out" 2>"$work/rules-win.err"
"$linux_build/bin/detector-setup-cli" rules >"$work/rules-linux.out"
if [[ -s "$work/rules-win.out" ]] && cmp -s "$work/rules-win.out" "$work/rules-linux.out"; then
    pass "rules from the SetRules resource match the Linux build ($(wc -l <"$work/rules-win.out") lines)"
else
    cat "$work/rules-win.err"
    diff "$work/rules-linux.out" "$work/rules-win.out" | head -20
    fail "rules from the SetRules resource"
fi

# Runs the CLI on COM7 and checks its output holds every expected line.
check_cli() {
    local title=$1 expected=$2
    shift 2
    local out=$work/cli.out status
    win "$cli" "$@" >"$out" 2>&1
    status=$?
    local line missing=
    while IFS= read -r line; do
        grep -qxF "$line" "$out" || missing+=" [$line]"
    done <<<"$expected"
    if [[ $status -eq 0 && -z "$missing" ]]; then
        pass "$title: $(paste -sd' ' "$out")"
    else
        cat "$out"
        fail "$title (exit $status, missing:$missing)"
    fi
}
check_cli "info --port COM7" $'firmware: TQH3.001.007\nloop: nc\ntamper: -' info --port COM7
check_cli "set --port COM7 --loop no" $'firmware: TQH3.001.007\nloop: no' set --port COM7 --loop no
check_cli "info shows the new loop mode" $'loop: no\ntamper: -' info --port COM7
check_cli "info in administrator mode" $'loop: no\ntamper: nc' info --port COM7 qurvo
check_cli "info --json" $'  "port": "COM7",\n  "firmware": "TQH3.001.007",\n  "loop": "no",' \
    info --port COM7 --json

# What each port is (SetupAPI): every listed port is still listed.
if win "$cli" ports --long >"$work/long.out" 2>"$work/long.err" &&
        [[ "$(cut -d' ' -f1 "$work/long.out" | paste -sd' ')" == "$(paste -sd' ' "$work/ports.out")" ]]; then
    pass "ports --long: $(paste -sd'|' "$work/long.out")"
else
    cat "$work/long.out" "$work/long.err"
    fail "ports --long"
fi

# Every port at once, one "+v" each: the detector on COM7, silence elsewhere.
scan_started=$SECONDS
if win "$cli" scan >"$work/scan.out" 2>"$work/scan.err" &&
        grep -qE '^COM7( \(.*\))?: TQH3.001.007, loop: можно настроить, tamper: нельзя настроить$' "$work/scan.out" &&
        grep -qE '^COM3( \(.*\))?: нет ответа$' "$work/scan.out"; then
    pass "scan in $((SECONDS - scan_started)) s: $(paste -sd'|' "$work/scan.out")"
else
    cat "$work/scan.out" "$work/scan.err"
    fail "scan"
fi

# File names beyond the ANSI code page's reach and Cyrillic ones (which it
# holds, but not as UTF-8) reach the files: the rules read, the report written.
named=$work/папка-ü-😀
mkdir -p "$named"
printf '[LOOP]\nABC1.000=1..2\n[TAMPER]\nABC1.000=3\n' >"$named/правила.ini"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
if win "$cli" rules --rules "$(winpath "$named/правила.ini")" >"$work/named.out" 2>&1 &&
        [[ "$(paste -sd' ' "$work/named.out")" == "[LOOP] ABC1.000.001 ABC1.000.002 [TAMPER] ABC1.000.003" ]] &&
        win "$cli" set --port COM7 --loop nc --report "$(winpath "$named/отчёт.jsonl")" \
            >>"$work/named.out" 2>&1 &&
        grep -q '"port":"COM7","firmware":"TQH3.001.007","result":"ok","loop":"nc"' \
            "$named/отчёт.jsonl"; then
    pass "--rules and --report with Cyrillic and non-ANSI file names"
else
    cat "$work/named.out"
    ls "$named"
    fail "--rules and --report with Cyrillic and non-ANSI file names"
fi
