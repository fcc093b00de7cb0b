#!/usr/bin/env bash
# Runs a command with two pseudo-terminals joined by socat like a null-modem
# cable; their paths are passed in DS_TEST_PORT_A and DS_TEST_PORT_B.
#   tests/wine/with-pty-pair.sh build/bin/com_pair_tests
set -euo pipefail

command -v socat >/dev/null || { echo "with-pty-pair: socat is not installed" >&2; exit 1; }

dir=$(mktemp -d)
socat_pid=
cleanup() {
    if [[ -n "$socat_pid" ]]; then
        kill "$socat_pid" 2>/dev/null || true
        wait "$socat_pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap cleanup EXIT

socat pty,raw,echo=0,link="$dir/a" pty,raw,echo=0,link="$dir/b" &
socat_pid=$!
for _ in $(seq 100); do
    [[ -e "$dir/a" && -e "$dir/b" ]] && break
    sleep 0.05
done
[[ -e "$dir/a" && -e "$dir/b" ]] || { echo "with-pty-pair: socat made no ptys" >&2; exit 1; }

export DS_TEST_PORT_A DS_TEST_PORT_B
DS_TEST_PORT_A=$(readlink -f "$dir/a")
DS_TEST_PORT_B=$(readlink -f "$dir/b")
"$@"
