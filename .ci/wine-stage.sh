#!/usr/bin/env bash
# The Windows stage, a driver for its pieces in .ci/wine/ (sourced in order,
# each named below): builds (or reuses) the static Qt for Windows
# (.ci/build-qt-windows.sh), cross-builds the window detector-setup.exe,
# detector-setup-cli.exe and the tests with MinGW-w64 against it, checks the
# executables (system DLLs only, resources) (build.sh), makes the Wine
# prefix and the far ends of the serial checks (prefix.sh), then runs under
# Wine:
#   - text_tests.exe, rules_tests.exe, serial_tests.exe, protocol_tests.exe and sim_model_tests.exe
#     (the parts that are not POSIX-only);
#   - com_pair_tests.exe, the Win32 serial backend between two COM ports
#     mapped onto a socat-joined pair of pseudo-terminals;
#   - detector-setup-cli.exe against the Linux simulated detector on a
#     pseudo-terminal registered as COM7: the port list (in number order, and
#     with --long what each port is), the built-in rules (the "SetRules"
#     resource), info, set, info again, info --json, and a scan (cli.sh);
#   - app_tests.exe, the window's tests on Qt's offscreen platform, against a
#     detector-sim with a control line on COM5 (detector) and COM6 (control);
#   - the programs as Windows shows them: version resources, the icon's
#     sizes, the files the window opens (a Wine file trace), the command
#     line on a console and on a pipe whose reader goes away (programs.sh);
#   - on Xvfb with Qt's windows platform: the layout tests under Wine's
#     Tahoma, and the real window driven with mouse clicks (connect, normally
#     open, closed inside a wait; administrator mode), with screenshots kept
#     in MINGW_BUILD_DIR/screenshots (window.sh, with the offscreen tests);
#   - the installer and the ZIP: install, upgrade, uninstall (package.sh),
#     and the installer's own checks in installer-*.sh (failures rolled back,
#     running copies, a second folder, downgrades, old Windows, the licence
#     and notices, its version resource, its pages driven and screenshot),
#     and what deployment relies on (installer-deploy.sh): failed moves that
#     keep the installed copy, the strict command line, /LOG=, /RULES=, the
#     Start-menu entries, the version resources, the blocking
#     QuietUninstallString;
#   - the MSI under msiexec (msi.sh): install, upgrade, INSTALLDIR, RULES,
#     uninstall, refusals;
#   - the signatures of everything the build signed (signing.sh) with a
#     throwaway certificate build.sh makes for the run.
#
#   .ci/wine-stage.sh LINUX_BUILD_DIR [MINGW_BUILD_DIR]
#
# LINUX_BUILD_DIR is a finished Linux build (bin/detector-setup-sim and
# bin/detector-setup-cli are used); MINGW_BUILD_DIR defaults to build-mingw
# in the repository. Needs g++-mingw-w64-x86-64-posix, wine64 (with wine),
# fonts-wine, googletest, socat, xvfb, xdotool, x11-utils and imagemagick,
# for the release nsis, wixl, msitools, osslsigncode, openssl and
# python3-pefile, and what .ci/build-qt-windows.sh needs. DS_XVFB_DISPLAY (a number) picks
# the X display; by default Xvfb takes a free one. Prints PASS/FAIL per check
# and exits non-zero when anything failed, including when Wine is missing or
# will not start.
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

for tool in x86_64-w64-mingw32-g++-posix wine wineserver wineboot socat Xvfb xdotool xwininfo \
        import wixl msiinfo osslsigncode openssl iconv; do
    command -v "$tool" >/dev/null || die "$tool is not installed"
done
[[ -x "$linux_build/bin/detector-setup-sim" ]] || die "no $linux_build/bin/detector-setup-sim (build Linux first)"
[[ -x "$linux_build/bin/detector-setup-cli" ]] || die "no $linux_build/bin/detector-setup-cli"

# The pieces, in order: each uses what the ones before it set.
for piece in build prefix cli window programs package installer-common installer-silent \
        installer-deploy msi installer-pages signing; do
    # shellcheck source=/dev/null
    source "$root/.ci/wine/$piece.sh"
done

echo "wine-stage: screenshots in $shots: $(cd "$shots" && ls | paste -sd' ')"

echo "wine-stage: took $((SECONDS - started)) s"
echo "wine-stage: $passes passed, $failures failed"
((failures == 0))
