#!/usr/bin/env bash
# The install and the Debian package of a finished Linux build:
#   1. cmake --install into a temporary prefix, checked by tests/install;
#   2. without a maintainer given, cpack -G DEB refuses; the build is then
#      given one (DEBFULLNAME and DEBEMAIL when set, else a test package's
#      own, at an address that cannot exist) and built again;
#   3. cpack -G DEB, its computed dependencies shown and checked, its copyright
#      file and changelog there, the README of /etc/detector-setup there and
#      marked as a configuration file, no rules file shipped, lintian without
#      errors, the package unpacked with dpkg -x and the same check run on
#      its /usr (which checks the copyright file's format too), and its
#      command line reading /etc/detector-setup/settings.ini (as root).
#   .ci/package-stage.sh BUILD_DIR
# Needs dpkg-dev (dpkg-shlibdeps), desktop-file-utils and lintian.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?usage: package-stage.sh BUILD_DIR}" && pwd)
check=$root/tests/install/check-install.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
pass() { echo "package-stage: PASS $*"; }
fail() { echo "package-stage: FAIL $*"; failures=$((failures + 1)); }

if cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
    pass "cmake --install"
    "$check" "$work/prefix" || fail "installed tree (cmake --install)"
else
    cat "$work/install.log"
    fail "cmake --install"
fi

# An installation outside /usr writes nothing outside its prefix.
if [[ -e "$work/prefix/etc" ]]; then
    fail "cmake --install to a prefix of its own wrote $work/prefix/etc"
fi

rm -rf "$build/_CPack_Packages" "$build"/*.deb
maintainer=$(sed -n 's/^DS_PACKAGE_MAINTAINER:STRING=//p' "$build/CMakeCache.txt")
if [[ -z "$maintainer" ]]; then
    if (cd "$build" && cpack -G DEB) >"$work/refused.log" 2>&1; then
        fail "cpack -G DEB made a package without a maintainer"
    elif grep -q 'DS_PACKAGE_MAINTAINER' "$work/refused.log"; then
        pass "cpack -G DEB without a maintainer refuses and says how to give one"
    else
        cat "$work/refused.log"
        fail "cpack -G DEB without a maintainer failed for another reason"
    fi
    if [[ -n "${DEBFULLNAME:-}" && -n "${DEBEMAIL:-}" ]]; then
        maintainer="$DEBFULLNAME <$DEBEMAIL>"
    else
        maintainer="detector-setup CI <ci@detector-setup.invalid>"
    fi
    if ! cmake -DDS_PACKAGE_MAINTAINER="$maintainer" "$build" >"$work/configure.log" 2>&1 ||
            ! cmake --build "$build" >>"$work/configure.log" 2>&1; then
        cat "$work/configure.log"
        fail "configuring the build with a maintainer"
    fi
    rm -rf "$build/_CPack_Packages"
fi
if (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
    deb=$(ls "$build"/*.deb)
    pass "cpack -G DEB: $(basename "$deb")"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "package-stage: Depends: $depends"
    if [[ "$depends" == *libc6* && "$depends" == *libstdc++6* && "$depends" == *libqt6widgets6* ]]; then
        pass "dependencies computed by dpkg-shlibdeps"
    else
        fail "dependencies: '$depends'"
    fi
    # Debian keeps a package's licence terms in its doc folder, readable by all.
    if dpkg-deb -c "$deb" | grep -qE '^-rw-r--r-- .* \./usr/share/doc/detector-setup/copyright$'; then
        pass "the package holds /usr/share/doc/detector-setup/copyright (0644)"
    else
        fail "no /usr/share/doc/detector-setup/copyright (0644) in the package"
    fi
    for field in Maintainer Section Description; do
        [[ -n "$(dpkg-deb -f "$deb" "$field")" ]] || fail "package has no $field"
    done
    if [[ "$(dpkg-deb -f "$deb" Maintainer)" == "$maintainer" ]]; then
        pass "Maintainer: $maintainer, as the build was given"
    else
        fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer), not $maintainer"
    fi
    contents=$(dpkg-deb -c "$deb")
    if grep -qE '^-rw-r--r-- .* \./usr/share/doc/detector-setup/changelog\.gz$' <<<"$contents"; then
        pass "the package holds /usr/share/doc/detector-setup/changelog.gz"
    else
        fail "no /usr/share/doc/detector-setup/changelog.gz in the package"
    fi
    # The folder for the site's rules, with its README only: the built-in
    # rules stay in force until an administrator puts a settings.ini there.
    dpkg-deb -e "$deb" "$work/control"
    if grep -qE '^-rw-r--r-- .* \./etc/detector-setup/README$' <<<"$contents" &&
            grep -qx '/etc/detector-setup/README' "$work/control/conffiles" &&
            ! grep -q 'settings\.ini' <<<"$contents"; then
        pass "the package holds /etc/detector-setup/README (a configuration file), no settings.ini"
    else
        fail "/etc/detector-setup: $(grep -E 'etc/|settings' <<<"$contents" | paste -sd' ')"
    fi
    if command -v lintian >/dev/null; then
        # Run as root here in CI; lintian only warns of that.
        if lintian_out=$(lintian --fail-on error "$deb" 2>&1); then
            said=$(grep -v 'root privileges' <<<"$lintian_out" | paste -sd';')
            pass "lintian: no errors${said:+ ($said)}"
        else
            echo "$lintian_out"
            fail "lintian"
        fi
    else
        fail "lintian is not installed (package lintian)"
    fi
    dpkg -x "$deb" "$work/root"
    "$check" "$work/root/usr" || fail "installed tree (dpkg -x)"
    # The installed tool reads the site's rules from /etc/detector-setup:
    # seen in a mount namespace of its own, whose /etc is a folder of the
    # stage's (where one may be made: as root), so this machine's /etc is
    # never touched.
    mkdir -p "$work/etc/detector-setup"
    printf '[LOOP]\r\nSITE1.001=1\r\n[TAMPER]\r\n' >"$work/etc/detector-setup/settings.ini"
    if unshare -m true 2>/dev/null; then
        site=$(unshare -m sh -c 'mount --bind "$1" /etc && "$2" rules' sh "$work/etc" \
               "$work/root/usr/bin/detector-setup-cli" 2>&1)
        # A settings.ini beside the program comes first.
        printf '[LOOP]\r\n[TAMPER]\r\nBESIDE1.001=2\r\n' >"$work/root/usr/bin/settings.ini"
        beside=$(unshare -m sh -c 'mount --bind "$1" /etc && "$2" rules' sh "$work/etc" \
                 "$work/root/usr/bin/detector-setup-cli" 2>&1)
        rm -f "$work/root/usr/bin/settings.ini"
        if [[ "$(paste -sd' ' <<<"$site")" == "[LOOP] SITE1.001.001 [TAMPER]" &&
              "$(paste -sd' ' <<<"$beside")" == "[LOOP] [TAMPER] BESIDE1.001.002" ]]; then
            pass "the installed detector-setup-cli reads /etc/detector-setup/settings.ini," \
                 "after a settings.ini beside it"
        else
            fail "the site's rules: detector-setup-cli rules said: $site / beside it: $beside"
        fi
    else
        echo "package-stage: SKIP the site's rules (no mount namespace for this user)"
    fi
else
    cat "$work/cpack.log"
    fail "cpack -G DEB"
fi

echo "package-stage: $failures failed"
((failures == 0))
