#!/usr/bin/env bash
# Builds the benchmarks (Release, a build folder of their own) and runs them
# all, then prints the table of figures and ratios that bench/RESULTS.md
# records.
#
#   bench/run.sh              window runs: 41 per program (after 3 warm-ups)
#   RUNS=101 bench/run.sh     more runs, steadier medians
#   BENCH_ONLY=windows ...    the window start-up alone
#   BENCH_BASELINE=DIR ...    also an earlier build's app-window (DIR is its
#                             bin folder), run in the same rounds: before
#                             and after a change under the same load
#   BENCH_DISPLAY=120 ...     the first X display number tried for Xvfb
#
# Window figures are taken on Qt's offscreen platform and, when Xvfb is
# installed, on an X server of its own (xcb) as well, with the machine's
# load average before and after. When valgrind is installed, the
# instructions each window program executes from its start to its shown
# window are counted too (callgrind): a figure that does not move with the
# machine's load.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BENCH_BUILD_DIR:-$root/build-bench}"
runs="${RUNS:-41}"
only="${BENCH_ONLY:-}"
baseline="${BENCH_BASELINE:-}"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDS_BUILD_TESTS=OFF \
    -DDS_BUILD_BENCH=ON >/dev/null
jobs=$(nproc)
[[ $jobs -gt 8 ]] && jobs=8
cmake --build "$build" -j"$jobs" >/dev/null
bin="$build/bin"

# name,iterations,real_time,cpu_time,time_unit,...,counters: prints
# "<real_time> <unit> <counter>..." for one benchmark.
csv_field() { # file benchmark column-name
    awk -F, -v name="$2" -v col="$3" '
        NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); idx[h] = i } next }
        { n = $1; gsub(/"/, "", n) }
        n == name || index(n, name "/") == 1 { gsub(/"/, "", $0); print $(idx[col]); exit }' "$1"
}

if [[ $only != windows ]]; then
    echo "== rules" >&2
    rules_csv="$build/bench_rules.csv"
    "$bin/bench_rules" --benchmark_format=csv >"$rules_csv" 2>/dev/null
    echo "== session (about 20 s)" >&2
    # One run per benchmark: the CSV output wants the same counters in every row.
    session_csv="$build/bench_session.csv"
    "$bin/bench_session" --benchmark_filter=Connect --benchmark_format=csv >"$session_csv" 2>/dev/null
    wait_csv="$build/bench_session_wait.csv"
    "$bin/bench_session" --benchmark_filter=Wait --benchmark_format=csv >"$wait_csv" 2>/dev/null
    echo "== scan of 32 ports, then the command over 125 and 500 (about 60 s)" >&2
    scan_csv="$build/bench_scan.csv"
    "$bin/bench_scan" --benchmark_format=csv >"$scan_csv" 2>/dev/null
fi

# The programs measured, side by side (one run of each in every round): the
# bare window, the bare window with one label, a bare window with the
# program's twenty controls in its font and nothing else, the program's
# window, and an earlier build's when asked for.
programs=(bare text controls app)
commands=("$bin/bare-window" -- "$bin/bare-window" --text -- "$bin/bare-window" --controls --
          "$bin/app-window")
if [[ -n $baseline ]]; then
    programs+=(before)
    commands+=(-- "$baseline/app-window")
fi
windows() { # platform -> one line per program: "shown_ms=.. shown_ms_min=.. total_ms=.. rss_kb=.."
    QT_QPA_PLATFORM="$1" "$bin/bench-launch" "$runs" 3 --pair 2 "${commands[@]}" 2>/dev/null
}
value() { sed -n "s/.*\\b$1=\\([0-9.]*\\).*/\\1/p" <<<"$2"; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
measure() { # platform
    local lines i=0
    load[$1]="$(loadavg)"
    mapfile -t lines < <(windows "$1")
    load[$1]="${load[$1]} before, $(loadavg) after"
    for program in "${programs[@]}"; do
        shown[$1,$program]=$(value shown_ms "${lines[$i]}")
        rss[$1,$program]=$(value rss_kb "${lines[$i]}")
        paired[$1,$program]=$(value paired "${lines[$i]}")
        i=$((i + 1))
    done
}
# Instructions from the start to the shown window, in millions.
instructions() { # platform program [arguments...]
    local out platform=$1
    shift
    out=$(mktemp -d)
    QT_QPA_PLATFORM=$platform valgrind --tool=callgrind --dump-before=DsBenchShown \
        --callgrind-out-file="$out/cg.%p" "$@" >/dev/null 2>&1
    awk '/^totals:/ { printf "%.2f", $2 / 1e6 }' "$out"/cg.*.1
    rm -rf "$out"
}
count() { # platform
    [[ -n $valgrind ]] || return 0
    echo "== instructions to shown, $1 (callgrind)" >&2
    irs[$1,controls]=$(instructions "$1" "$bin/bare-window" --controls)
    irs[$1,app]=$(instructions "$1" "$bin/app-window")
    if [[ -n $baseline ]]; then
        irs[$1,before]=$(instructions "$1" "$baseline/app-window")
    fi
}

declare -A shown rss paired load irs
valgrind=""
command -v valgrind >/dev/null && valgrind=yes
platforms=(offscreen)
echo "== window start-up, offscreen ($runs runs each)" >&2
measure offscreen
count offscreen

xvfb_pid=""
cleanup() { if [[ -n "$xvfb_pid" ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
if command -v Xvfb >/dev/null; then
    display=${BENCH_DISPLAY:-99}
    while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do
        display=$((display + 1))
    done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
        [[ -e /tmp/.X11-unix/X$display ]] && break
        sleep 0.1
    done
    export DISPLAY=":$display"
    echo "== window start-up, Xvfb ($runs runs each)" >&2
    platforms+=(xcb)
    measure xcb
    count xcb
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g) ? "yes" : "no" }'; }

printf '\n%-56s %14s %16s %8s %7s %5s\n' "Measure" "Figure" "Reference" "Ratio" "Goal" "Met"
row() { printf '%-56s %14s %16s %8s %7s %5s\n' "$@"; }
ratio3() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# The program against the bare windows, and the earlier build against the
# same controls.
window_rows() { # platform label array-name
    local -n figures=$3
    local a b r g m ref
    for ref in bare text controls; do
        [[ -n ${figures[$1,$ref]:-} ]] || continue
        a=${figures[$1,app]} b=${figures[$1,$ref]}
        r=$(ratio3 "$a" "$b")
        case $ref in
        text) g="<=1.10" m=$(verdict "$r" 1.10) ;;
        controls) g="<=1.02" m=$(verdict "$r" 1.02) ;;
        *) g="-" m="-" ;;
        esac
        row "$2 ($1)" "$a" "$b $ref" "$r" "$g" "$m"
    done
    if [[ -n ${figures[$1,before]:-} ]]; then
        a=${figures[$1,before]} b=${figures[$1,controls]}
        row "$2, earlier build ($1)" "$a" "$b controls" "$(ratio3 "$a" "$b")" "-" "-"
    fi
}
for p in "${platforms[@]}"; do
    # The goal is set against the window with one label (no window with
    # text starts with less than the font system) and against the same
    # controls in the same font (what is left is the program's own).
    window_rows "$p" "window shown, median ms" shown
    # The same against the controls, as the median of each round's ratio.
    for program in app before; do
        [[ -n ${paired[$p,$program]:-} ]] || continue
        r=$(printf %.3f "${paired[$p,$program]}")
        label="window shown, median of the rounds' ratios"
        [[ $program == before ]] && label="$label, earlier build"
        row "$label ($p)" "-" "controls" "$r" "<=1.02" "$(verdict "$r" 1.02)"
    done
    window_rows "$p" "window peak RSS, KiB" rss
    [[ -n $valgrind ]] && window_rows "$p" "instructions to shown, millions" irs
    echo "load average during the window runs ($p): ${load[$p]}"
done
[[ $only == windows ]] && exit 0

connect=$(csv_field "$session_csv" BM_ConnectAnsweredIn10ms real_time)
r=$(csv_field "$session_csv" BM_ConnectAnsweredIn10ms vs_floor)
row "connect, detector answers in 10 ms, ms" "$connect" "200 floor" "$(printf %.3f "$r")" "<=1.05" \
    "$(verdict "$r" 1.05)"
cpu=$(csv_field "$wait_csv" BM_CpuDuringFiveSecondWait cpu_pct_of_core)
row "CPU during a 5 s wait, % of one core" "$(printf %.3f "$cpu")" "2 goal" \
    "$(ratio "$cpu" 2)" "<=1" "$(verdict "$cpu" 2)"
cpu=$(csv_field "$wait_csv" BM_CpuDuringOkFloodWait cpu_pct_of_core)
row "CPU during a 5 s wait flooded with OK, % of one core" "$(printf %.3f "$cpu")" "2 goal" \
    "$(ratio "$cpu" 2)" "<=1" "$(verdict "$cpu" 2)"

for b in BM_ScanAllSilent BM_ScanHalfAnswering; do
    ms=$(csv_field "$scan_csv" "$b" real_time)
    r=$(csv_field "$scan_csv" "$b" vs_timeout)
    row "scan, 32 ports (${b#BM_Scan}), ms" "$(printf %.0f "$ms")" "5000 time-out" \
        "$(printf %.3f "$r")" "about 1" "-"
done
for b in 125/0 125/100000 125/40000 500/0 500/100000; do
    ms=$(csv_field "$scan_csv" "BM_ScanCommand/$b" real_time)
    r=$(csv_field "$scan_csv" "BM_ScanCommand/$b" vs_timeout)
    row "scan command, ports/limit KiB $b, ms" "$(printf %.0f "$ms")" "5000 time-out" \
        "$(printf %.3f "$r")" "about 1" "-"
done

builtin_us=$(csv_field "$rules_csv" BM_BuiltInText real_time)
builtin_kb=$(awk -v m="$(csv_field "$rules_csv" BM_BuiltInText held_MB)" 'BEGIN { printf "%.1f", m * 1024 }')
lines_ms=$(csv_field "$rules_csv" BM_File100kLines real_time)
lines_mb=$(csv_field "$rules_csv" BM_File100kLines held_MB)
lines_peak=$(csv_field "$rules_csv" BM_File100kLines peak_heap_MB)
huge_us=$(csv_field "$rules_csv" BM_RuleOneToMaxInt real_time)
huge_kb=$(awk -v m="$(csv_field "$rules_csv" BM_RuleOneToMaxInt held_MB)" 'BEGIN { printf "%.1f", m * 1024 }')
row "rules: built-in text, load+parse us" "$(printf %.1f "$builtin_us")" "-" "-" "-" "-"
row "rules: built-in text, heap held KiB" "$builtin_kb" "-" "-" "-" "-"
row "rules: 100,000 lines, load+parse ms" "$(printf %.1f "$lines_ms")" "-" "-" "-" "-"
row "rules: 100,000 lines, heap held/peak MiB" "$(printf '%.1f/%.1f' "$lines_mb" "$lines_peak")" "-" "-" "-" "-"
row "rules: X=1..2147483647, load+parse us" "$(printf %.1f "$huge_us")" "$(printf %.1f "$builtin_us") built-in" \
    "$(ratio "$huge_us" "$builtin_us")" "-" "-"
row "rules: X=1..2147483647, heap held KiB" "$huge_kb" "$builtin_kb built-in" "$(ratio "$huge_kb" "$builtin_kb")" "-" "-"
for b in BM_CheckBuiltIn BM_Check100kLines BM_CheckOneToMaxInt; do
    row "rules: one check, ns (${b#BM_Check})" "$(printf %.0f "$(csv_field "$rules_csv" "$b" real_time)")" "-" "-" "-" "-"
done
