#!/usr/bin/env bash
# Sanitizer stage: a second, separate Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer (DS_SANITIZE=ON; unoptimised, so that every
# access is the program's own), then the whole test suite,
# the window tests on Qt's offscreen platform included. Any report fails the
# stage: leaks too, except those inside Qt, fontconfig and GLib themselves,
# which .ci/lsan.supp names.
#
#   .ci/sanitize-stage.sh            gcc (the compiler CI builds with)
#   CXX=clang++-14 .ci/sanitize-stage.sh
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"

# The test programs run during the build too (test discovery), so the
# options hold for both.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/.ci/lsan.supp:print_suppressions=0}"
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDS_WERROR=ON \
    -DDS_SANITIZE=ON
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
