#!/bin/sh
# Pictures of the window on a virtual display, for checking its layout by eye:
#   idle.png       normal mode, just started, a simulated detector listed first
#   connected.png  the same after pressing the connect button (needs xdotool)
#   admin.png      administrator mode, connected (needs xdotool)
# Usage: scripts/screenshot-window.sh [BUILD_DIR] [OUT_DIR]
#   DISPLAY_NUMBER=N    the virtual display's number (97)
#   QT_SCALE_FACTOR=2   the window at 200 %
# Needs Xvfb and ImageMagick's import; xdotool for the connected pictures.
set -eu

BUILD=${1:-build}
OUT=${2:-screenshots}
BIN=$BUILD/bin
DISPLAY_NUMBER=${DISPLAY_NUMBER:-97}
mkdir -p "$OUT"
WORK=$(mktemp -d)

PIDS=""
cleanup() {
    for PID in $PIDS; do
        kill "$PID" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

Xvfb ":$DISPLAY_NUMBER" -screen 0 1600x1200x24 >/dev/null 2>&1 &
PIDS="$PIDS $!"
export DISPLAY=":$DISPLAY_NUMBER"
sleep 1

# A simulated detector of its own for each connected picture: a window that
# is killed may leave its line claimed.
sim() {
    "$BIN/detector-setup-sim" --tamper no </dev/null >"$WORK/sim" 2>/dev/null &
    PIDS="$PIDS $!"
    sleep 0.5
    PORT=$(head -n 1 "$WORK/sim")
}
sim

# Crops the window (at its position on the virtual screen) out of the screen.
shoot() {
    WIN=$(xdotool search --name 'Настройка датчика' 2>/dev/null | head -n 1 || true)
    import -window root "$WORK/screen.png"
    if [ -n "$WIN" ]; then
        eval "$(xdotool getwindowgeometry --shell "$WIN")"
        convert "$WORK/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$OUT/$1"
    else
        cp "$WORK/screen.png" "$OUT/$1"
    fi
}

# Presses the connect button: 16,56 in the connection group at 3,3, 150x25,
# times Qt's scale factor when one is set (QT_SCALE_FACTOR=1.5 for 150 %).
connect() {
    WIN=$(xdotool search --name 'Настройка датчика' | head -n 1)
    eval "$(xdotool getwindowgeometry --shell "$WIN")"
    SCALE=${QT_SCALE_FACTOR:-1}
    CX=$(awk -v s="$SCALE" 'BEGIN { printf "%d", (3 + 16 + 75) * s }')
    CY=$(awk -v s="$SCALE" 'BEGIN { printf "%d", (3 + 56 + 12) * s }')
    xdotool mousemove $((X + CX)) $((Y + CY)) click 1
    sleep 1.5
}

run() {
    "$BIN/detector-setup" "--port=$PORT" "$@" >/dev/null 2>&1 &
    APP=$!
    PIDS="$PIDS $APP"
    sleep 2
}

run
shoot idle.png
if command -v xdotool >/dev/null; then
    connect
    shoot connected.png
    kill "$APP"
    sim
    run qurvo
    connect
    shoot admin.png
fi
echo "pictures in $OUT"
