#!/bin/sh
# Runs a test program against a detector-sim process with a control line:
#   with-detector-sim.sh DETECTOR_SIM PROGRAM [ARGUMENT...]
# The program finds both pseudo-terminals in DS_TEST_DETECTOR_PORT and
# DS_TEST_DETECTOR_CONTROL. The simulator ends when its input pipe closes.
set -eu
sim=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/in"
"$sim" --control <"$work/in" >"$work/out" &
sim_pid=$!
exec 3>"$work/in"
for _ in $(seq 100); do
    [ "$(wc -l <"$work/out")" -ge 2 ] && break
    sleep 0.05
done
if [ "$(wc -l <"$work/out")" -lt 2 ]; then
    echo "with-detector-sim.sh: $sim gave no ports" >&2
    exit 1
fi
DS_TEST_DETECTOR_PORT=$(sed -n 1p "$work/out")
DS_TEST_DETECTOR_CONTROL=$(sed -n 2p "$work/out")
export DS_TEST_DETECTOR_PORT DS_TEST_DETECTOR_CONTROL
status=0
"$@" || status=$?
exec 3>&-
wait "$sim_pid" || true
exit "$status"
