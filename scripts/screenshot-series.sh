#!/bin/sh
# Pictures of the series window and its PDF, made on a virtual display
# against the simulated detector, for the README and for checking by eye:
#   series-window.png      the window mid-box: four detectors done (one
#                          refused), the status line on the last one
#   series-saved.png       the window once the PDF is saved: where it went
#   series-report-pdf.png  the first page of the PDF saved from that table
# Usage: scripts/screenshot-series.sh [BUILD_DIR] [OUT_DIR]
#   DISPLAY_NUMBER=N    the virtual display's number (98)
# Needs Xvfb, xdotool, ImageMagick's import and convert, and pdftoppm
# (poppler-utils). The window runs with a home folder of its own, so the
# report and the PDF go to a temporary Documents folder, not the user's.
set -eu

BUILD=${1:-build}
OUT=${2:-screenshots}
BIN=$BUILD/bin
DISPLAY_NUMBER=${DISPLAY_NUMBER:-98}
mkdir -p "$OUT"
WORK=$(mktemp -d "${TMPDIR:-/tmp}/installer.XXXXXX")
DOCUMENTS=$WORK/Documents
mkdir -p "$DOCUMENTS"

PIDS=""
cleanup() {
    for PID in $PIDS; do
        kill "$PID" 2>/dev/null || true
    done
    rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

fail() {
    echo "screenshot-series: $*" >&2
    exit 1
}

Xvfb ":$DISPLAY_NUMBER" -screen 0 1600x1200x24 >/dev/null 2>&1 &
PIDS="$PIDS $!"
export DISPLAY=":$DISPLAY_NUMBER"
sleep 1

# A box of five: the first on the cable at the start, the rest plugged in
# one after another (each answers two "+v", then is pulled). TNX3.001.011
# is not served in normal mode and is refused.
"$BIN/detector-setup-sim" --firmware TQH3.001.007 --loop nc --tamper no --delay 10 \
    --swap TQH3.001.006,TNX3.001.011,TQH3.001.010,TQH3.001.012 \
    </dev/null >"$WORK/sim" 2>/dev/null &
PIDS="$PIDS $!"
sleep 0.5
PORT=$(head -n 1 "$WORK/sim")
[ -n "$PORT" ] || fail "the simulated detector did not start"

# The day's report already holds three detectors from earlier (a window
# closed by mistake): the window shows them in grey before its own.
REPORT=$DOCUMENTS/detector-setup-report-$(date +%F).jsonl
for I in 1 2 3; do
    printf '{"time":"%sT08:0%s:10+03:00","port":"%s","firmware":"TQH3.001.007","result":"ok","loop":"no","tamper":"-","asked_loop":"no"}\n' \
        "$(date +%F)" "$I" "$PORT" >>"$REPORT"
done

# The window at 100 %: the clicks below are at its own coordinates.
env -u QT_SCALE_FACTOR HOME="$WORK" XDG_CONFIG_HOME="$WORK/.config" \
    "$BIN/detector-setup" --series "--port=$PORT" >/dev/null 2>&1 &
PIDS="$PIDS $!"
sleep 2
WIN=$(xdotool search --name 'Настройка серии датчиков' | head -n 1)
[ -n "$WIN" ] || fail "the series window did not open"
eval "$(xdotool getwindowgeometry --shell "$WIN")"

# Clicks at a point of the window (900x660): the loop's «нормально
# разомкнутый» at the top right, then «Начать», «Остановить» and
# «Сохранить отчёт…» in the row of buttons.
click() {
    xdotool mousemove $((X + $1)) $((Y + $2)) click 1
    sleep 0.3
}

# Crops the window out of the screen.
shoot() {
    import -window root "$WORK/screen.png"
    convert "$WORK/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$OUT/$1"
}

click 712 72
click 50 169

# Mid-box: shot as soon as the fourth detector's line is in the report,
# while the status line still tells its result.
TRIES=0
until [ -f "$REPORT" ] && [ "$(wc -l <"$REPORT")" -ge 7 ]; do
    TRIES=$((TRIES + 1))
    [ "$TRIES" -le 300 ] || fail "the series did not set four detectors in 30 s"
    sleep 0.1
done
shoot series-window.png

# The rest of the box, then the PDF: the site, the customer and the
# installer asked for (the whole file), the file dialog's suggestion in the
# documents folder taken; the window then says where it went (shot), and
# the box that offers to open it is closed.
sleep 4
click 136 169
click 829 169
sleep 1
xdotool type --delay 20 'Склад № 3, ул. Заводская, 12'
xdotool key Tab
xdotool type --delay 20 'АО «Охрана-Сервис»'
xdotool key Tab
xdotool type --delay 20 'Иванов И. И.'
xdotool key Return
sleep 1.5
xdotool key Return
sleep 1.5
shoot series-saved.png
xdotool key Escape
TRIES=0
until PDF=$(ls "$DOCUMENTS"/*.pdf 2>/dev/null | head -n 1) && [ -n "$PDF" ]; do
    TRIES=$((TRIES + 1))
    [ "$TRIES" -le 100 ] || fail "no PDF was saved"
    sleep 0.1
done
sleep 0.5
# A4 landscape at 110 dpi: 1287x910.
pdftoppm -png -r 110 -f 1 -l 1 -singlefile "$PDF" "$OUT/series-report-pdf"
echo "pictures in $OUT"
