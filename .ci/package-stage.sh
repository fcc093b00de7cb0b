#!/usr/bin/env bash
# The install and the Debian package of a finished Linux build:
#   1. cmake --install into a temporary prefix, checked by tests/install;
#   2. cpack -G DEB, its computed dependencies shown and checked, its copyright
#      file there, the package unpacked with dpkg -x and the same check run on
#      its /usr (which checks the copyright file's format too).
#   .ci/package-stage.sh BUILD_DIR
# Needs dpkg-dev (dpkg-shlibdeps) and desktop-file-utils.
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

rm -rf "$build/_CPack_Packages" "$build"/*.deb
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
    dpkg -x "$deb" "$work/root"
    "$check" "$work/root/usr" || fail "installed tree (dpkg -x)"
else
    cat "$work/cpack.log"
    fail "cpack -G DEB"
fi

echo "package-stage: $failures failed"
((failures == 0))
