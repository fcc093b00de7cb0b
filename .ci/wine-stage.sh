#!/usr/bin/env bash
# The Windows stage: cross-builds the core libraries, detector-setup-cli.exe
# and the Windows-capable tests with MinGW-w64, then runs them under Wine:
#   - rules_tests.exe and serial_tests.exe (the parts that are not POSIX-only);
#   - com_pair_tests.exe, the Win32 serial backend between two COM ports
#     mapped onto a socat-joined pair of pseudo-terminals;
#   - detector-setup-cli.exe against the Linux simulated detector on a
#     pseudo-terminal registered as COM7: the port list (in number order, and
#     with --long what each port is), the built-in rules (the "SetRules"
#     resource), info, set, info again, info --json, and a scan.
#
#   .ci/wine-stage.sh LINUX_BUILD_DIR [MINGW_BUILD_DIR]
#
# LINUX_BUILD_DIR is a finished Linux build (bin/detector-sim and
# bin/detector-setup-cli are used); MINGW_BUILD_DIR defaults to build-mingw
# in the repository. Needs g++-mingw-w64-x86-64-posix, wine64 (with wine),
# googletest and socat. Prints PASS/FAIL per check and exits non-zero when
# anything failed, including when Wine is missing or will not start.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
linux_build=${1:?usage: wine-stage.sh LINUX_BUILD_DIR [MINGW_BUILD_DIR]}
linux_build=$(cd "$linux_build" && pwd)
mingw_build=${2:-$root/build-mingw}
started=$SECONDS

passes=0
failures=0
pass() { echo "wine-stage: PASS $*"; passes=$((passes + 1)); }
fail() { echo "wine-stage: FAIL $*"; failures=$((failures + 1)); }
die() {
    echo "wine-stage: FAIL $*"
    echo "wine-stage: stopped after $((SECONDS - started)) s"
    exit 1
}

for tool in x86_64-w64-mingw32-g++-posix wine wineserver wineboot socat; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done
[[ -x "$linux_build/bin/detector-sim" ]] || die "no $linux_build/bin/detector-sim (build Linux first)"
[[ -x "$linux_build/bin/detector-setup-cli" ]] || die "no $linux_build/bin/detector-setup-cli"

# --- cross-build -------------------------------------------------------------
targets=(detector-setup-cli rules_tests serial_tests com_pair_tests)
mkdir -p "$mingw_build"
mingw_build=$(cd "$mingw_build" && pwd)
if ! cmake -S "$root" -B "$mingw_build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDS_WERROR=ON -DDS_BUILD_APP=OFF \
        >"$mingw_build/configure.log" 2>&1; then
    cat "$mingw_build/configure.log"
    die "MinGW configure"
fi
if ! cmake --build "$mingw_build" --target "${targets[@]}" >"$mingw_build/build.log" 2>&1; then
    grep -E -B2 -A12 'error|FAILED' "$mingw_build/build.log" | head -120
    die "MinGW build"
fi
pass "MinGW build of ${targets[*]} ($((SECONDS - started)) s)"
bin=$mingw_build/bin

# The executable's resources: icon group, manifest, built-in rules.
resources=$(x86_64-w64-mingw32-windres -i "$bin/detector-setup-cli.exe" -J coff -O rc 2>&1 |
            grep -A2 'Type:' | grep -E 'Type:|Name:' | tr -s ' \n' ' ')
if [[ "$resources" == *'Type: group icon Name: "IDI_ICON1"'* &&
      "$resources" == *'Type: rcdata Name: "SETRULES"'* &&
      "$resources" == *'Type: 24 Name: 1.'* ]] &&
   grep -qa 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$bin/detector-setup-cli.exe" &&
   grep -qa 'level="asInvoker"' "$bin/detector-setup-cli.exe"; then
    pass "detector-setup-cli.exe carries icon IDI_ICON1, manifest (common controls 6, asInvoker), SetRules"
else
    fail "resources of detector-setup-cli.exe: $resources"
fi

# --- Wine --------------------------------------------------------------------
export WINEPREFIX=$mingw_build/wineprefix
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer prompts
# Wine takes its locale, and so the ANSI code page, from LANG: a Russian
# Windows (code page 1251), as the detectors' users have. Only Wine's own
# processes get it; glibc need not have that locale.
wine() { env LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wine "$@"; }
wineboot() { env LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wineboot "$@"; }
wineserver() { env LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wineserver "$@"; }
work=$(mktemp -d)
sim_pid=
socat_pid=
cleanup() {
    [[ -n "$sim_pid" ]] && kill "$sim_pid" 2>/dev/null
    [[ -n "$socat_pid" ]] && kill "$socat_pid" 2>/dev/null
    wait 2>/dev/null
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; die "wineboot -i"; }
    wineserver -w
fi
wine cmd /c echo ready >"$work/ready.out" 2>&1 && grep -q ready "$work/ready.out" ||
    { cat "$work/ready.out"; die "Wine does not start a program"; }
pass "Wine prefix ready ($((SECONDS - started)) s)"

# Runs a Windows program under Wine; Wine's console output ends lines with CR.
win() { wine "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# --- the far ends: simulated detector and a joined pty pair ----------------------
"$linux_build/bin/detector-sim" </dev/null >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" 2>"$work/socat.err" &
socat_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/sim.out" && -e "$work/a" && -e "$work/b" ]] && break
    sleep 0.05
done
sim_pty=$(head -n1 "$work/sim.out")
[[ -c "$sim_pty" ]] || { cat "$work/sim.err"; die "detector-sim gave no pty"; }
[[ -e "$work/a" && -e "$work/b" ]] || { cat "$work/socat.err"; die "socat gave no pty pair"; }
pair_a=$(readlink -f "$work/a")
pair_b=$(readlink -f "$work/b")

# COM ports are read from HKLM\Software\Wine\Ports when wineserver starts.
ports_key='HKLM\Software\Wine\Ports'
wine reg delete "$ports_key" /f >/dev/null 2>&1
for mapping in "COM7=$sim_pty" "COM3=$pair_a" "COM12=$pair_b"; do
    wine reg add "$ports_key" /v "${mapping%%=*}" /t REG_SZ /d "${mapping#*=}" /f >/dev/null 2>&1 ||
        die "wine reg add ${mapping}"
done
wineserver -k
wineserver -w
# One server for the whole stage: a server that shuts down after its idle
# time while the next program connects fails that program.
wineserver -p >"$work/wineserver.log" 2>&1
echo "wine-stage: COM7=$sim_pty (detector-sim), COM3=$pair_a, COM12=$pair_b (joined pair)"

# --- tests ---------------------------------------------------------------------
for tests in rules_tests serial_tests; do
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
        grep -qE '^COM7( \(.*\))?: TQH3.001.007, loop: yes, tamper: no$' "$work/scan.out" &&
        grep -qE '^COM3( \(.*\))?: нет ответа$' "$work/scan.out"; then
    pass "scan in $((SECONDS - scan_started)) s: $(paste -sd'|' "$work/scan.out")"
else
    cat "$work/scan.out" "$work/scan.err"
    fail "scan"
fi

echo "wine-stage: took $((SECONDS - started)) s"
echo "wine-stage: $passes passed, $failures failed"
((failures == 0))
