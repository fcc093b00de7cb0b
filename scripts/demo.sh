#!/usr/bin/env bash
# Starts the window with a simulated detector attached, for trying the tool
# without hardware:   scripts/demo.sh [BIN_DIR] [-- window arguments...]
# The simulated port is listed first and selected; press «Подключить».
set -euo pipefail

bin="${1:-build/bin}"
shift || true
[[ "${1:-}" == "--" ]] && shift

for program in detector-setup-sim detector-setup; do
    if [[ ! -x "$bin/$program" ]]; then
        echo "demo: $bin/$program not found; build first (see README.md)" >&2
        exit 2
    fi
done

# The simulator stops when its standard input (our pipe) closes, so it never
# outlives this script.
coproc SIM { exec "$bin/detector-setup-sim" --firmware TQH3.001.007 --loop nc --tamper no --delay 10; }
trap 'kill "$SIM_PID" 2>/dev/null || true' EXIT
if ! read -r -t 5 port <&"${SIM[0]}"; then
    echo "demo: the simulated detector did not start" >&2
    exit 1
fi
echo "demo: simulated detector on $port (firmware TQH3.001.007)"
"$bin/detector-setup" --port="$port" "$@"
