#!/usr/bin/env bash
# Fuzz stage: builds the libFuzzer targets with clang-14 (AddressSanitizer
# and UndefinedBehaviorSanitizer on) and runs each for a bounded time,
# starting from the corpus kept in fuzz/corpus/. New inputs go to a scratch
# folder, not into the repository; a crash, leak, time-out or oversized
# allocation fails the stage and leaves its input in the artifacts folder.
#
#   .ci/fuzz-stage.sh                  about a minute in all
#   FUZZ_SECONDS=600 .ci/fuzz-stage.sh longer runs (seconds per target)
#   .ci/fuzz-stage.sh --update-corpus  also merges the inputs that reach new
#                                      code into fuzz/corpus/
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
scratch="${FUZZ_WORK_DIR:-$build/fuzz-work}"
update=0
if [[ "${1:-}" == "--update-corpus" ]]; then
    update=1
fi

mkdir -p "$build"
CC="${CC:-clang-14}" CXX="${CXX:-clang++-14}" \
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDS_WERROR=ON -DDS_SANITIZE=ON -DDS_BUILD_FUZZ=ON -DDS_BUILD_APP=OFF -DDS_BUILD_TESTS=OFF \
    >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j"$(nproc)" --target fuzz_rules fuzz_replies fuzz_exchange fuzz_report

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

# target  seconds  max_len  dictionary
targets=(
    "rules    ${FUZZ_SECONDS:-25} 8192 $root/fuzz/rules.dict"
    "replies  ${FUZZ_SECONDS:-15} 4096 $root/fuzz/replies.dict"
    "exchange ${FUZZ_SECONDS:-20} 3300 $root/fuzz/replies.dict"
    "report   ${FUZZ_SECONDS:-15} 8192 $root/fuzz/report.dict"
)

status=0
for line in "${targets[@]}"; do
    read -r name seconds max_len dict <<<"$line"
    work="$scratch/$name"
    artifacts="$build/fuzz-artifacts/$name/"
    mkdir -p "$work" "$artifacts"
    echo "== fuzz_$name for ${seconds}s"
    if ! "$build/bin/fuzz_$name" "$work" "$root/fuzz/corpus/$name" \
        -dict="$dict" -max_len="$max_len" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1 \
        -artifact_prefix="$artifacts" 2>"$build/fuzz_$name.log"; then
        tail -n 60 "$build/fuzz_$name.log"
        echo "fuzz_$name failed; inputs in $artifacts" >&2
        status=1
        continue
    fi
    grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss_mb)" \
        "$build/fuzz_$name.log" || true
    if ((update)); then
        # Only inputs that reach new code (edges, not hit counts), up to
        # 1 KiB: a handful of files, not thousands.
        "$build/bin/fuzz_$name" -merge=1 -use_counters=0 -max_len=1024 \
            "$root/fuzz/corpus/$name" "$work" 2>>"$build/fuzz_$name.log"
    fi
done
exit "$status"
