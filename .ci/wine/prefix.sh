# Sourced by .ci/wine-stage.sh: the Wine prefix (a Russian locale), the X
# display, and the far ends of the serial checks: the simulated detectors and
# a joined pty pair, mapped to COM ports. Sets work, pids, win, sim_pty,
# ctl_line and ends what it started on the way out.

# --- Wine --------------------------------------------------------------------
export WINEPREFIX=$mingw_build/wineprefix
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="   # no Mono or Gecko installer prompts
# Wine takes its locale, and so the ANSI code page, from LANG: a Russian
# Windows (code page 1251), as the detectors' users have. Only Wine's own
# processes get it. The same glibc locale lets Wine give Cyrillic file names
# to the Linux side; where the system lacks it, a private copy is made.
wine_locale=(LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8)
if [[ "$(env "${wine_locale[@]}" locale charmap 2>/dev/null)" != UTF-8 ]]; then
    if [[ ! -d "$mingw_build/locale/ru_RU.UTF-8" ]]; then
        mkdir -p "$mingw_build/locale"
        localedef -i ru_RU -f UTF-8 "$mingw_build/locale/ru_RU.UTF-8" \
            >"$mingw_build/localedef.log" 2>&1 ||
            { cat "$mingw_build/localedef.log"; die "localedef ru_RU.UTF-8 (package locales)"; }
    fi
    wine_locale+=(LOCPATH="$mingw_build/locale")
fi
wine() { env "${wine_locale[@]}" wine "$@"; }
wineboot() { env "${wine_locale[@]}" wineboot "$@"; }
wineserver() { env "${wine_locale[@]}" wineserver "$@"; }
work=$(mktemp -d)
# Processes this stage started, ended on the way out.
pids=()
cleanup() {
    wineserver -k 2>/dev/null
    ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The X display comes first: Wine's desktop process, started with the first
# program, keeps the display it found (none: no window would show).
if [[ -n "${DS_XVFB_DISPLAY:-}" ]]; then
    Xvfb ":$DS_XVFB_DISPLAY" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    display=$DS_XVFB_DISPLAY
else
    exec 9>"$work/xvfb.display"
    Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    exec 9>&-
    display=
fi
for _ in $(seq 100); do
    [[ -z "$display" ]] && display=$(tr -dc 0-9 <"$work/xvfb.display")
    [[ -n "$display" ]] && DISPLAY=:$display xwininfo -root >/dev/null 2>&1 && break
    sleep 0.1
done
export DISPLAY=:$display
if ! xwininfo -root >/dev/null 2>&1; then
    cat "$work/xvfb.log"
    die "Xvfb does not start"
fi

if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; die "wineboot -i"; }
    wineserver -w
fi
# Tahoma is a system font on Windows; Wine's likeness (fonts-wine) goes
# where Windows keeps it, so that the windows platform finds it by name.
tahoma=/usr/share/wine/fonts/tahoma.ttf
[[ -f "$tahoma" ]] || die "no $tahoma (package fonts-wine)"
cp "$tahoma" /usr/share/wine/fonts/tahomabd.ttf "$WINEPREFIX/drive_c/windows/Fonts/" ||
    die "copying Tahoma into the Wine prefix"
wine cmd /c echo ready >"$work/ready.out" 2>&1 && grep -q ready "$work/ready.out" ||
    { cat "$work/ready.out"; die "Wine does not start a program"; }
pass "Wine prefix ready ($((SECONDS - started)) s)"

# Runs a Windows program under Wine; Wine's console output ends lines with CR.
win() { wine "$@" | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# --- the far ends: simulated detector and a joined pty pair ----------------------
"$linux_build/bin/detector-setup-sim" </dev/null >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
socat pty,raw,echo=0,link="$work/a" pty,raw,echo=0,link="$work/b" 2>"$work/socat.err" &
pids+=($!)
# The window's detector, with its control line; it ends with its input.
mkfifo "$work/ctl-sim.in"
"$linux_build/bin/detector-setup-sim" --control <"$work/ctl-sim.in" >"$work/ctl-sim.out" \
    2>"$work/ctl-sim.err" &
pids+=($!)
exec 8>"$work/ctl-sim.in"
for _ in $(seq 100); do
    [[ -s "$work/sim.out" && -e "$work/a" && -e "$work/b" ]] &&
        (($(wc -l <"$work/ctl-sim.out") >= 2)) && break
    sleep 0.05
done
sim_pty=$(head -n1 "$work/sim.out")
[[ -c "$sim_pty" ]] || { cat "$work/sim.err"; die "detector-sim gave no pty"; }
[[ -e "$work/a" && -e "$work/b" ]] || { cat "$work/socat.err"; die "socat gave no pty pair"; }
pair_a=$(readlink -f "$work/a")
pair_b=$(readlink -f "$work/b")
ctl_detector=$(sed -n 1p "$work/ctl-sim.out")
ctl_line=$(sed -n 2p "$work/ctl-sim.out")
[[ -c "$ctl_detector" && -c "$ctl_line" ]] ||
    { cat "$work/ctl-sim.err"; die "detector-sim --control gave no ptys"; }

# COM ports are read from HKLM\Software\Wine\Ports when wineserver starts.
ports_key='HKLM\Software\Wine\Ports'
wine reg delete "$ports_key" /f >/dev/null 2>&1
for mapping in "COM7=$sim_pty" "COM3=$pair_a" "COM12=$pair_b" "COM5=$ctl_detector" \
        "COM6=$ctl_line"; do
    wine reg add "$ports_key" /v "${mapping%%=*}" /t REG_SZ /d "${mapping#*=}" /f >/dev/null 2>&1 ||
        die "wine reg add ${mapping}"
done
# Wine draws the windows' frames itself, as Windows does, instead of leaving
# them to a window manager (Xvfb has none: hiding a managed window would wait
# two seconds for one).
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
    die "wine reg add Managed"
wineserver -k
wineserver -w
# One server for the whole stage: a server that shuts down after its idle
# time while the next program connects fails that program.
wineserver -p >"$work/wineserver.log" 2>&1
echo "wine-stage: COM7=$sim_pty (detector-sim), COM3=$pair_a, COM12=$pair_b (joined pair)," \
     "COM5=$ctl_detector COM6=$ctl_line (detector-sim --control)"
